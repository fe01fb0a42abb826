// The window tests' fixture: one Xvfb display for the suite, a fresh data folder per test, the game run as a
// process on it, and the drawn frames read back from their PNG files.
#pragma once
#include "window/VirtualDisplay.h"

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

// A decoded picture with four bytes a pixel and row 0 at the top. It stays at width 0 without
// pixels when there was no file to read.
struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // Checks no bounds, so callers keep x and y inside the picture. In one 540 wide, pixel (2, 1)
    // starts at byte (1 * 540 + 2) * 4 = 2168.
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

inline Png ReadPng(const fs::path& path) {
    Png p;
    int channels = 0;
    // The last argument asks for four channels whatever the file has, which At relies on.
    // `channels` receives the file's own count and is not used.
    uint8_t* data = stbi_load(path.c_str(), &p.width, &p.height, &channels, 4);
    if (data) p.rgba.assign(data, data + static_cast<size_t>(p.width) * p.height * 4);
    stbi_image_free(data);
    return p;
}

struct Result {
    int code = -1;
    std::string out, err;
};

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_display = StartVirtualDisplay(s_server, Artifacts() / "xvfb.log"); }
    static void TearDownTestSuite() { StopVirtualDisplay(s_server); }
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test goes on without a
        // display.
        ASSERT_FALSE(s_display.empty()) << "Xvfb did not start (scripts/install-deps installs it)";
        m_data =
            fs::temp_directory_path() / ("stackwood-window-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and its process number can come round
        // again, so an old folder of the same name is cleared first.
        fs::remove_all(m_data);
        fs::create_directories(m_data);
        fs::create_directories(Artifacts());
    }
    void TearDown() override { fs::remove_all(m_data); }

    static fs::path Artifacts() { return fs::path(STACKWOOD_ARTIFACT_DIR) / "window"; }

    /// Runs the game on the test's data folder, or on `dataDir` when one is given.
    Result Game(const std::string& args, bool window = true, const fs::path& dataDir = {}) const {
        // `args` goes to the shell as it is, so callers quote the paths in it themselves. After
        // 120 seconds `timeout` ends the game and gives exit code 124. The error output goes to
        // the test's own folder even when `dataDir` points elsewhere.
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
        // A command ended by a signal gives -1, the same as one that could not be started.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream errors(m_data / "stderr.txt");
        r.err.assign(std::istreambuf_iterator<char>(errors), {});
        return r;
    }

    // Static because all tests of the suite share one server. At -1 there is none, and
    // StopVirtualDisplay sends no signal.
    static inline pid_t s_server = -1;
    static inline std::string s_display;
    fs::path m_data;
};

}  // namespace windowtest
