#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

/// What a shell command left: its exit code (128 + the signal when a signal ended it, as a shell reports it;
/// -1 when it could not be started) and its standard output.
struct CommandRun {
    int code = -1;
    std::string out;
};

/// Runs `cmd` through the shell and collects its standard output; standard error goes where `cmd` sends it.
inline CommandRun RunCommand(const std::string& cmd) {
    CommandRun r;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
        const int status = ::pclose(p);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
    }
    return r;
}

using GameBinaryRun = CommandRun;

/// Runs build/game with `args`, with `env` (NAME=value pairs, or empty) in its environment.
inline GameBinaryRun RunGameProcess(const std::string& args, const std::string& env = "") {
    return RunCommand((env.empty() ? std::string() : "env " + env + " ") + "'" + STACKWOOD_GAME_BINARY +
                      "' " + args);
}
