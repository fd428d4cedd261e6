// Helpers shared by the benchmarks: processor clocks and a reference engine
// spoken to over pipes with the UCI protocol.
#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "position/variants.h"

// The reference engine's name of a rule set: Kolvo's, but "chess" for normal.
inline const char* reference_variant_name(Variant v, int giveaway = 0) {
    return v == NORMAL ? "chess" : variant_name(v, giveaway);
}

// Processor time of this process, less disturbed than wall time on a shared machine.
inline double cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Processor time used so far by another process, from /proc.
inline double cpu_seconds_of(pid_t pid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // Fields 14 and 15 (user, system ticks) follow the command name in parentheses.
    const char* p = std::strrchr(buf, ')');
    if (!p) return 0;
    unsigned long long utime = 0, stime = 0;
    int field = 2;
    for (p++; *p && field < 15; p++) {
        if (*p != ' ') continue;
        field++;
        if (field == 14) utime = std::strtoull(p + 1, nullptr, 10);
        if (field == 15) stime = std::strtoull(p + 1, nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The position in the reference engines' form: hands ("[..] [..]", white's
// first) in brackets after the board field.
inline std::string reference_fen(const char* fen_text, const char* hands) {
    std::string fen = fen_text;
    if (!hands) return fen;
    std::string white, black;
    int side = -1;
    for (const char* p = hands; *p; p++) {
        if (*p == '[') side++;
        else if (*p != ']' && *p != ' ' && side == 0) white += static_cast<char>(*p & ~0x20);
        else if (*p != ']' && *p != ' ' && side == 1) black += static_cast<char>(*p | 0x20);
    }
    size_t blank = fen.find(' ');
    return fen.substr(0, blank) + "[" + white + black + "]" + fen.substr(blank);
}

// Full path of an installed program, or "" when none is found.
inline std::string find_exe(const char* name) {
    for (const char* dir : {"/usr/games/", "/usr/bin/", "/usr/local/bin/"}) {
        std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "";
}

struct UciEngine {
    pid_t pid = -1;
    FILE* to = nullptr;
    FILE* from = nullptr;
    std::string name;  // from "id name", so a report shows which program answered

    // Starts the program and waits for "uciok"; 1 on success.
    int start(const std::string& exe) {
        int in[2], out[2];
        if (pipe(in) || pipe(out)) return 0;
        pid = fork();
        if (pid < 0) return 0;
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        to = fdopen(in[1], "w");
        from = fdopen(out[0], "r");
        send("uci");
        std::string id;
        if (!wait_for("id name ", &id)) return 0;
        name = id.substr(8, id.find_first_of("\r\n") - 8);
        return wait_for("uciok");
    }
    void send(const std::string& line) {
        std::fprintf(to, "%s\n", line.c_str());
        std::fflush(to);
    }
    // Reads lines until one starts with prefix and copies it to found; keeps
    // the last " nodes " figure seen on the way in nodes.
    int wait_for(const char* prefix, std::string* found = nullptr, long* nodes = nullptr) {
        char buf[8192];
        while (std::fgets(buf, sizeof buf, from)) {
            if (nodes) {
                const char* p = std::strstr(buf, " nodes ");
                if (p) *nodes = std::strtol(p + 7, nullptr, 10);
            }
            if (std::strncmp(buf, prefix, std::strlen(prefix)) == 0) {
                if (found) *found = buf;
                return 1;
            }
        }
        return 0;
    }
    void stop() {
        if (pid <= 0) return;
        send("quit");
        std::fclose(to);
        std::fclose(from);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};
