#include "interface/game.h"

int main() {
    startup();
    command_loop();
}
