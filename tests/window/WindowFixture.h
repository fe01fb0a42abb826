// The window tests' fixture: one Xvfb display for the suite, a fresh data folder per test, the game run as a
// process on it, and the drawn frames read back from their PNG files.
#pragma once
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace windowtest {

namespace fs = std::filesystem;

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

inline Png ReadPng(const fs::path& path) {
    Png p;
    int channels = 0;
    uint8_t* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    if (data) p.rgba.assign(data, data + static_cast<size_t>(p.width) * p.height * 4);
    stbi_image_free(data);
    return p;
}

struct Result {
    int code = -1;
    std::string out, err;
};

/// In a child just forked by the test, before its exec: it ends when the test does, a test that crashed
/// included, and its output goes to `out` and `err` instead of the test's own. CTest waits until every
/// holder of the test's output has closed it: a child left running with it would hold the whole suite.
inline void TieToTheTest(pid_t test, const fs::path& out, const fs::path& err) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != test) _exit(127);  // the test ended before the line above
    const int null = ::open("/dev/null", O_RDWR);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int errFd = out == err ? outFd : ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ::dup2(null, 0);
    ::dup2(outFd >= 0 ? outFd : null, 1);
    ::dup2(errFd >= 0 ? errFd : null, 2);
}

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Xvfb picks a free display and writes its number to the pipe. When several start at once, one can
        // report a number and then lose that display's lock to another and exit: start again then.
        for (int attempt = 0; attempt < 5 && s_display.empty(); ++attempt) {
            std::string number = StartServer();
            if (number.empty()) continue;
            usleep(300000);
            if (waitpid(s_server, nullptr, WNOHANG) != 0) continue;  // it did not keep the display
            s_display = ":" + number;
        }
    }
    /// Starts Xvfb; returns the display number it reports, or empty.
    static std::string StartServer() {
        int fds[2];
        if (pipe(fds) != 0) return {};
        const pid_t test = getpid();
        const fs::path log = Artifacts() / "xvfb.log";
        fs::create_directories(Artifacts());
        s_server = fork();
        if (s_server == 0) {
            close(fds[0]);
            TieToTheTest(test, log, log);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n <= 0) return {};
        return std::string(buf, buf + n - (buf[n - 1] == '\n' ? 1 : 0));
    }
    static void TearDownTestSuite() {
        if (s_server > 0) {
            kill(s_server, SIGTERM);
            waitpid(s_server, nullptr, 0);
        }
    }
    void SetUp() override {
        ASSERT_FALSE(s_display.empty()) << "Xvfb did not start (scripts/install-deps installs it)";
        m_data =
            fs::temp_directory_path() / ("stackwood-window-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_data);
        fs::create_directories(m_data);
        fs::create_directories(Artifacts());
    }
    void TearDown() override { fs::remove_all(m_data); }

    static fs::path Artifacts() { return fs::path(STACKWOOD_ARTIFACT_DIR) / "window"; }

    /// Runs the game on the test's data folder, or on `dataDir` when one is given.
    Result Game(const std::string& args, bool window = true, const fs::path& dataDir = {}) const {
        std::string cmd = (window ? "DISPLAY=" + s_display + " SDL_AUDIODRIVER=dummy " : std::string()) +
                          "timeout 120 '" + STACKWOOD_GAME_BINARY + "' --data-dir '" +
                          (dataDir.empty() ? m_data : dataDir).string() + "' " + args + " 2>'" +
                          (m_data / "stderr.txt").string() + "'";
        Result r;
        FILE* pipe = popen(cmd.c_str(), "r");
        if (!pipe) return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.out.append(buf, n);
        int status = pclose(pipe);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream errors(m_data / "stderr.txt");
        r.err.assign(std::istreambuf_iterator<char>(errors), {});
        return r;
    }

    static inline pid_t s_server = -1;
    static inline std::string s_display;
    fs::path m_data;
};

}  // namespace windowtest
