#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

/// What a run of the game binary left: its exit code (-1 when it did not exit by itself) and its standard
/// output.
struct GameBinaryRun {
    int code = -1;
    std::string out;
};

/// Runs build/game with `args` through the shell, with `env` (NAME=value pairs, or empty) in its environment;
/// standard error goes where `args` sends it.
inline GameBinaryRun RunGameBinary(const std::string& args, const std::string& env = "") {
    const std::string cmd =
        (env.empty() ? std::string() : "env " + env + " ") + "'" + STACKWOOD_GAME_BINARY + "' " + args;
    GameBinaryRun r;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return r;
}
