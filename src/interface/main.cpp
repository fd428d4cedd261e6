#include "interface/game.h"

int main() {
    startup();
    return command_loop();
}
