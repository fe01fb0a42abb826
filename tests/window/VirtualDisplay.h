// The one way the window tests start their Xvfb: it ends with the test process (a crashed one too) and
// writes its output to a log file, so it can never hold the suite.
#pragma once
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace windowtest {

/// In a child just forked by the test, before its exec: it ends when the test does, a test that crashed
/// included, and its output goes to `out` and `err` instead of the test's own. CTest waits until every
/// holder of the test's output has closed it: a child left running with it would hold the whole suite.
inline void TieToTheTest(pid_t test, const std::filesystem::path& out, const std::filesystem::path& err) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != test) _exit(127);  // the test ended before the line above
    const int null = ::open("/dev/null", O_RDWR);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int errFd = out == err ? outFd : ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(null, 0);
    ::dup2(outFd >= 0 ? outFd : null, 1);
    ::dup2(errFd >= 0 ? errFd : null, 2);
}

/// Starts Xvfb on a free display, its output appended to `log`; returns ":N" with the server's pid in
/// `server`, or empty when none would start. When several start at once, one can report a number and then
/// lose that display's lock to another and exit: it is started again then.
inline std::string StartVirtualDisplay(pid_t& server, const std::filesystem::path& log) {
    std::filesystem::create_directories(log.parent_path());
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const pid_t test = getpid();
        server = fork();
        if (server == 0) {
            close(fds[0]);
            TieToTheTest(test, log, log);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        const ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) {
            waitpid(server, nullptr, 0);
            continue;
        }
        usleep(300000);
        if (waitpid(server, nullptr, WNOHANG) != 0) continue;  // it did not keep the display
        return ":" + std::string(buf, buf + n - (buf[n - 1] == '\n' ? 1 : 0));
    }
    server = -1;
    return {};
}

/// Ends a server StartVirtualDisplay started.
inline void StopVirtualDisplay(pid_t& server) {
    if (server > 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    server = -1;
}

}  // namespace windowtest
