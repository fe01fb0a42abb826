// The game in its window under a virtual display (Xvfb with Mesa's software GL): the drawn frames are
// checked as PNG files, which stay in the build folder's artifacts for a person to look at.
#include "app/Runner.h"
#include "content/GameContent.h"
#include "presentation/UIManager.h"

#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "platform/ui/UIRect.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

Png ReadPng(const fs::path& path) {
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

class WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
#ifdef STACKWOOD_SANITIZED
        return;
#endif
        // Xvfb picks a free display and writes its number to the pipe.
        int fds[2];
        if (pipe(fds) != 0) return;
        s_server = fork();
        if (s_server == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x1024x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buf[32] = {};
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        if (n > 0) s_display = ":" + std::string(buf, buf + n - (buf[n - 1] == '\n' ? 1 : 0));
    }
    static void TearDownTestSuite() {
        if (s_server > 0) {
            kill(s_server, SIGTERM);
            waitpid(s_server, nullptr, 0);
        }
    }
    void SetUp() override {
#ifdef STACKWOOD_SANITIZED
        // Mesa's GL driver is loaded and unloaded at run time and not built with the sanitizers; the
        // allocations it leaves are reported as leaks at exit (about 1 KB from unknown modules for a
        // ten-frame run), which fails the game there. The window runs in the plain build only.
        GTEST_SKIP() << "the window is tested in the build without sanitizers";
#endif
        ASSERT_FALSE(s_display.empty()) << "Xvfb did not start (scripts/install-deps installs it)";
        m_data =
            fs::temp_directory_path() / ("stackwood-window-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_data);
        fs::create_directories(m_data);
        fs::create_directories(Artifacts());
    }
    void TearDown() override {
        fs::remove_all(m_data);
    }

    static fs::path Artifacts() {
        return fs::path(STACKWOOD_ARTIFACT_DIR) / "window";
    }

    Result Game(const std::string& args, bool window = true) const {
        std::string cmd = (window ? "DISPLAY=" + s_display + " SDL_AUDIODRIVER=dummy " : std::string()) +
                          "timeout 120 '" + STACKWOOD_GAME_BINARY + "' --data-dir '" + m_data.string() +
                          "' " + args + " 2>'" + (m_data / "stderr.txt").string() + "'";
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

/// The backdrop's top colour of the saved level, as --dump-course prints it, in 0..255.
std::array<int, 3> BackdropTop(const nlohmann::json& course) {
    const auto& top = course.at("backdrop").at("top");
    return {static_cast<int>(std::lround(top[0].get<double>() * 255)),
            static_cast<int>(std::lround(top[1].get<double>() * 255)),
            static_cast<int>(std::lround(top[2].get<double>() * 255))};
}

/// Where the season label sits on a 540 x 960 window: PNG rows from the top.
struct Box {
    int x0, y0, x1, y1;
};
Box SeasonLabelBox(const fs::path& data) {
    platform::Store::UseDataDir(data);
    platform::Scene scene;
    content::RegisterGameScene(
        scene, std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir())));
    scene.LoadScene(content::kGameScene);
    app::Runner(scene, 0.02).RunFor(0.04);
    const platform::Label* label = Singleton<UIManager>::Instance()->SeasonTxt.Get();
    platform::PixelRect r = label->gameObject().GetComponent<platform::UIRect>()->ScreenRect(540, 960);
    return {static_cast<int>(r.x), static_cast<int>(960 - r.y - r.height), static_cast<int>(r.x + r.width),
            static_cast<int>(960 - r.y)};
}

TEST_F(WindowTest, StartScreenShowsTheBackdropAndTheLabels) {
    const fs::path shot = Artifacts() / "start.png";
    fs::remove(shot);
    Result r = Game("--level 3 --screenshot '" + shot.string() + "' --frames 20");
    ASSERT_EQ(r.code, 0) << r.err;
    Png png = ReadPng(shot);
    ASSERT_EQ(png.width, 540);
    ASSERT_EQ(png.height, 960);

    Result course = Game("--dump-course", false);
    ASSERT_EQ(course.code, 0);
    auto top = BackdropTop(nlohmann::json::parse(course.out));
    // The top row, away from the badge in the middle, is the backdrop's top colour.
    for (int x : {2, 40, 80, 460, 500, 537}) {
        const uint8_t* p = png.At(x, 0);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], top[c], 8) << "x " << x << " channel " << c;
    }

    // The label's rectangle holds text-coloured (white) pixels, not only the badge behind it.
    Box box = SeasonLabelBox(m_data);
    int white = 0;
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, 960); ++y)
        for (int x = std::max(box.x0, 0); x < std::min(box.x1, 540); ++x) {
            const uint8_t* p = png.At(x, y);
            if (p[0] > 235 && p[1] > 235 && p[2] > 235) ++white;
        }
    EXPECT_GT(white, 150) << "no text drawn in the label's box " << box.x0 << "," << box.y0 << " - " << box.x1
                          << "," << box.y1;
}

TEST_F(WindowTest, RaceFrameDrawsTheCourse) {
    const fs::path shot = Artifacts() / "race.png";
    fs::remove(shot);
    Result r = Game("--level 2 --autoplay --screenshot '" + shot.string() + "' --frames 240 --stats");
    ASSERT_EQ(r.code, 0) << r.err;
    Png png = ReadPng(shot);
    ASSERT_EQ(png.width, 540);
    std::set<int> colours;
    for (size_t i = 0; i < png.rgba.size(); i += 4)
        colours.insert((png.rgba[i] >> 3) << 10 | (png.rgba[i + 1] >> 3) << 5 | (png.rgba[i + 2] >> 3));
    // A gradient and a few flat faces give some dozens; the lit, shadowed course gives hundreds.
    EXPECT_GT(colours.size(), 300u);

    auto stats = nlohmann::json::parse(r.out.substr(r.out.rfind('{')));
    EXPECT_EQ(stats.at("frames").get<int>(), 240);
    EXPECT_GT(stats.at("triangles_median").get<double>(), 500);
    EXPECT_LE(stats.at("draw_calls_max").get<double>(), 30);
}

TEST_F(WindowTest, ReplayInTheWindowGivesTheHeadlessResults) {
    const fs::path script = m_data / "race.txt";
    Result recorded =
        Game("--headless --autoplay --json --level 1 --record '" + script.string() + "'", false);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    Result headless = Game("--headless --json --replay '" + script.string() + "'", false);
    Result window = Game("--json --replay '" + script.string() + "' --frames 100000");
    ASSERT_EQ(headless.code, 0) << headless.err;
    ASSERT_EQ(window.code, 0) << window.err;
    EXPECT_EQ(window.out, headless.out);
    EXPECT_EQ(nlohmann::json::parse(headless.out).at("finished"), true);
}

TEST_F(WindowTest, NoDisplayIsReportedWithExitTwo) {
    std::string cmd = "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= timeout 60 '" +
                      std::string(STACKWOOD_GAME_BINARY) + "' --data-dir '" + m_data.string() + "' 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string out;
    char buf[1024];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
}

}  // namespace
