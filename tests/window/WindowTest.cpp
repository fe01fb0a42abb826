// The game in its window under a virtual display (Xvfb with Mesa's software GL): the drawn frames are
// checked as PNG files, which stay in the build folder's artifacts for a person to look at.
#include "app/Runner.h"
#include "app/WindowFront.h"
#include "content/GameContent.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/services/Display.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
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

/// In a child just forked by the test, before its exec: it ends when the test does, a test that crashed
/// included, and its output goes to `out` and `err` instead of the test's own. CTest waits until every
/// holder of the test's output has closed it: a child left running with it would hold the whole suite.
void TieToTheTest(pid_t test, const fs::path& out, const fs::path& err) {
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

/// The backdrop's top colour of the saved level, as --dump-course prints it, in 0..255.
std::array<int, 3> BackdropTop(const nlohmann::json& course) {
    const auto& top = course.at("backdrop").at("top");
    return {static_cast<int>(std::lround(top[0].get<double>() * 255)),
            static_cast<int>(std::lround(top[1].get<double>() * 255)),
            static_cast<int>(std::lround(top[2].get<double>() * 255))};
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

    // The level label's rectangle, as --dump-ui places it (top-left origin on 540 x 960), holds pixels of
    // its text colour: the text is drawn, not only what lies behind it.
    Result dump = Game("--level 3 --dump-ui", false);
    ASSERT_EQ(dump.code, 0) << dump.err;
    const nlohmann::json ui = nlohmann::json::parse(dump.out);
    nlohmann::json label;
    for (const auto& e : ui.at("elements"))
        if (e.at("name") == "LevelLabel") label = e;
    ASSERT_FALSE(label.is_null()) << "no LevelLabel in --dump-ui: " << dump.out.substr(0, 400);
    EXPECT_EQ(label.at("text"), "Level 3");
    const auto& rect = label.at("rect");
    const int x0 = rect.at("x").get<int>(), y0 = rect.at("y").get<int>();
    const int x1 = x0 + rect.at("width").get<int>(), y1 = y0 + rect.at("height").get<int>();
    std::array<int, 3> ink;
    for (int c = 0; c < 3; ++c)
        ink[c] = static_cast<int>(std::lround(label.at("text_color")[c].get<double>() * 255));
    int inked = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, 960); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, 540); ++x) {
            const uint8_t* p = png.At(x, y);
            if (std::abs(p[0] - ink[0]) <= 12 && std::abs(p[1] - ink[1]) <= 12 &&
                std::abs(p[2] - ink[2]) <= 12)
                ++inked;
        }
    EXPECT_GT(inked, 300) << "no text drawn in the level label's box " << x0 << "," << y0 << " - " << x1
                          << "," << y1;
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

TEST_F(WindowTest, TheShopPreviewDrawsTheSpinsAxeInItsBoxAndLandscapeKeepsTheStartClear) {
    // Coins for one skin; the watched --shop run opens the shop and buys, and the frames end mid-spin.
    ASSERT_EQ(Game("--headless --seconds 0.1", false).code, 0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_data / "save.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO kv VALUES ('TOTALCURRENCY', 500)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const fs::path shot = Artifacts() / "shop-spin.png";
    fs::remove(shot);
    Result r = Game("--autoplay --races 1 --shop --screenshot '" + shot.string() + "' --frames 100");
    ASSERT_EQ(r.code, 0) << r.err;
    Png png = ReadPng(shot);
    ASSERT_EQ(png.width, 540);
    // The preview box (as --dump-ui places it: 120..420 across, 160..420 down) holds the axe's colours, not
    // only its own pale face.
    int axe = 0;
    for (int y = 170; y < 410; ++y)
        for (int x = 130; x < 410; ++x) {
            const uint8_t* p = png.At(x, y);
            if (p[0] + p[1] + p[2] < 3 * 170) ++axe;
        }
    EXPECT_GT(axe, 400) << "no axe drawn in the preview box";

    // A landscape window: the start button's box holds only the button's own colours, nothing above it.
    const fs::path wide = Artifacts() / "start-landscape.png";
    Result w = Game("--window-size 960x540 --screenshot '" + wide.string() + "' --frames 10");
    ASSERT_EQ(w.code, 0) << w.err;
    Png land = ReadPng(wide);
    ASSERT_EQ(land.width, 960);
    ASSERT_EQ(land.height, 540);
    const uint8_t* middle = land.At(392, 439);  // left of the caption, inside the button
    EXPECT_NEAR(middle[0], 0, 12);
    EXPECT_NEAR(middle[1], 158, 12);
    EXPECT_NEAR(middle[2], 115, 12);
}

/// The game in this process, in a window on the test's display, with a person's controls fed in.
struct HandPlay {
    platform::Scene scene;
    std::unique_ptr<app::WindowFront> front;
    std::unique_ptr<app::Runner> runner;

    HandPlay(const std::string& display, const fs::path& data) {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::Store::UseDataDir(data);
        content::RegisterGameScene(scene, std::make_shared<const content::Content>(
                                              content::LoadContent(content::DefaultContentDir())));
        scene.LoadScene(content::kGameScene);
        app::Options options;
        options.frames = 100000;  // the steady clock
        std::string error;
        front = app::WindowFront::Open(options, error);
        if (!front) ADD_FAILURE() << error;
        runner = std::make_unique<app::Runner>(scene, 0.02);
        Frames(2);
        if (front) front->BeginHandPlay(scene);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            runner->Step();
            if (front) front->AfterFrame(scene);
        }
    }
    /// Centre of the shown button bound to `operation`, in window pixels with y up.
    platform::Vec2 ButtonCentre(const std::string& operation) const {
        for (platform::Button* b : scene.FindObjectsOfType<platform::Button>())
            if (std::find(b->bindings.begin(), b->bindings.end(), operation) != b->bindings.end()) {
                platform::PixelRect r =
                    b->gameObject().GetComponent<platform::UIRect>()->ScreenRect(540, 960);
                return {r.x + r.width / 2, r.y + r.height / 2};
            }
        ADD_FAILURE() << "no button for " << operation;
        return {0, 0};
    }
    void Pointer(platform::PointerEvent::Kind kind, platform::Vec2 at) {
        platform::WindowInput in;
        in.pointer.push_back({kind, at});
        front->Feed(in);
        Frames(1);
    }
    bool RaceStarted() const { return Singleton<UIManager>::Instance()->ifLevelActive; }
};

TEST_F(WindowTest, ControlsReachTheScreensAndTheJoystick) {
    using Kind = platform::PointerEvent::Kind;
    HandPlay play(s_display, m_data);
    ASSERT_TRUE(play.front);
    ASSERT_FALSE(play.RaceStarted());

    // A press and a drag off every button steer the floating joystick; the release lets it go.
    play.Pointer(Kind::Press, {270, 560});
    play.Pointer(Kind::Move, {420, 560});
    EXPECT_GT(platform::Joystick::Current().RawX(), 0.9f);
    EXPECT_NEAR(platform::Joystick::Current().RawY(), 0.0f, 0.05f);
    play.Pointer(Kind::Release, {420, 560});
    EXPECT_EQ(platform::Joystick::Current().RawX(), 0.0f);
    EXPECT_FALSE(play.RaceStarted());

    // A press that slides off the start button and is released elsewhere does not start.
    platform::Vec2 start = play.ButtonCentre("UIManager.StartGame");
    play.Pointer(Kind::Press, start);
    play.Pointer(Kind::Release, start + platform::Vec2(0, 300));
    EXPECT_FALSE(play.RaceStarted());

    // A tap on the start button starts the race.
    play.Pointer(Kind::Press, start);
    play.Pointer(Kind::Release, start);
    EXPECT_TRUE(play.RaceStarted());
}

TEST_F(WindowTest, TheFullScreenSwitchFillsTheDisplayAndIsRemembered) {
    using Kind = platform::PointerEvent::Kind;
    HandPlay play(s_display, m_data);
    ASSERT_TRUE(play.front);
    for (const char* op : {"UIManager.SettingsEnable", "SettingsPanel.ToggleFullscreen"}) {
        const platform::Vec2 at = play.ButtonCentre(op);
        play.Pointer(Kind::Press, at);
        play.Pointer(Kind::Release, at);
    }
    play.Frames(10);
    EXPECT_TRUE(platform::Display::Current().Fullscreen());
    EXPECT_EQ(platform::Store::Current().GetInt("FULLSCREEN", -1), 1);
    EXPECT_TRUE(play.scene.Find("FullscreenOn")) << "the switch shows it is on";
    platform::Display::Current().SetFullscreen(false);
    play.Frames(10);
    EXPECT_FALSE(platform::Display::Current().Fullscreen());
}

TEST_F(WindowTest, EnterPressesTheStartButton) {
    HandPlay play(s_display, m_data);
    ASSERT_TRUE(play.front);
    platform::WindowInput enter;
    enter.enter = true;
    play.front->Feed(enter);
    play.Frames(2);
    EXPECT_TRUE(play.RaceStarted());
}

TEST_F(WindowTest, EscapeClosesTheSettingsAndTheShop) {
    struct Case {
        const char* open;
        platform::Ref<platform::GameObject> UIManager::*screen;
    };
    for (const Case& c : {Case{"UIManager.SettingsEnable", &UIManager::Settings},
                          Case{"UIManager.ShopEnable", &UIManager::ShopView}}) {
        SCOPED_TRACE(c.open);
        HandPlay play(s_display, m_data);
        ASSERT_TRUE(play.front);
        const platform::Vec2 at = play.ButtonCentre(c.open);
        play.Pointer(platform::PointerEvent::Kind::Press, at);
        play.Pointer(platform::PointerEvent::Kind::Release, at);
        const platform::GameObject* screen = (Singleton<UIManager>::Instance()->*c.screen).Get();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(screen->activeInHierarchy());
        platform::WindowInput escape;
        escape.escape = true;
        play.front->Feed(escape);
        play.Frames(2);
        EXPECT_FALSE(screen->activeInHierarchy());
        EXPECT_FALSE(play.RaceStarted());
    }
}

TEST_F(WindowTest, WatchedRaceStaysOnShowUntilTheWindowCloses) {
    const fs::path out = m_data / "out.txt";
    const pid_t test = getpid();
    const pid_t game = fork();
    if (game == 0) {
        setenv("DISPLAY", s_display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        TieToTheTest(test, out, m_data / "stderr.txt");
        execl(STACKWOOD_GAME_BINARY, STACKWOOD_GAME_BINARY, "--data-dir", m_data.c_str(), "--autoplay",
              "--json", "--level", "1", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(game, 0);
    auto printed = [&] {
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text;
    };
    // The race plays at the display's pace: wait for its line, then the window must still be open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (printed().find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           waitpid(game, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string line = printed();
    EXPECT_NE(line.find("\"finished\":true"), std::string::npos) << line;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int status = 0;
    EXPECT_EQ(waitpid(game, &status, WNOHANG), 0) << "the window closed by itself after the race";
    kill(game, SIGTERM);
    waitpid(game, &status, 0);
}

/// Pixels of the bottom strip where the notice of unsaved progress stands that are its deep red.
int NoticeRedPixels(const Png& png) {
    int red = 0;
    for (int y = png.height - 100; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const uint8_t* p = png.At(x, y);
            if (p[0] > 110 && p[0] < 170 && p[1] < 50 && p[2] < 50) ++red;
        }
    return red;
}

TEST_F(WindowTest, ProgressThatCannotBeSavedIsNamedOnScreen) {
    struct Case {
        const char* name;
        bool dataDirIsAFile;
        bool noticeShown;
    };
    for (const Case& c :
         {Case{"healthy data folder", false, false}, Case{"data folder is a file", true, true}}) {
        SCOPED_TRACE(c.name);
        const fs::path shot =
            Artifacts() / (std::string("unsaved-") + (c.dataDirIsAFile ? "lost" : "kept") + ".png");
        fs::remove(shot);
        const fs::path file = m_data / "a-file";
        if (c.dataDirIsAFile) std::ofstream(file) << "not a folder";
        Result r = Game("--level 3 --screenshot '" + shot.string() + "' --frames 20", true,
                        c.dataDirIsAFile ? file : fs::path());
        EXPECT_EQ(r.code, c.noticeShown ? 4 : 0) << r.err;
        Png png = ReadPng(shot);
        ASSERT_EQ(png.width, 540);
        if (c.noticeShown)
            EXPECT_GT(NoticeRedPixels(png), 20000) << "no notice at the bottom of the screen";
        else
            EXPECT_LT(NoticeRedPixels(png), 500) << "a notice while everything is saved";
    }
}

TEST_F(WindowTest, TheNoticeNamesWhatIsLostAndGoesOnceItIsSaved) {
    // A save held locked by another program takes no write until it is let go.
    {
        Result saved = Game("--headless --seconds 0 --level 5", false);
        ASSERT_EQ(saved.code, 0) << saved.err;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_data / "save.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    HandPlay play(s_display, m_data);
    ASSERT_TRUE(play.front);
    platform::Store::Current().SetInt("Halvarin_SAVED_LEVEL", 6);
    play.Frames(130);  // what is shown is brought up to date whenever saving is tried again
    auto notice = [&]() -> std::string {
        platform::GameObject* o = play.scene.Find("UnsavedNoticeBox");
        if (!o || !o->activeInHierarchy()) return {};
        const platform::Label* label = o->GetComponent<platform::Label>();
        return label ? label->text : std::string();
    };
    const std::string shown = notice();
    EXPECT_NE(shown.find("Progress is not being saved"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\"Halvarin_SAVED_LEVEL\" = 6"), std::string::npos) << shown;
    EXPECT_NE(shown.find((m_data / "save.sqlite").string()), std::string::npos) << shown;

    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    play.Frames(150);  // saving is tried again every couple of seconds
    EXPECT_EQ(notice(), "") << "the notice stays after the save took the changes";
    EXPECT_FALSE(platform::Store::Current().HasUnsavedChanges());
    EXPECT_EQ(platform::Store::Current().GetInt("Halvarin_SAVED_LEVEL"), 6);
}

/// Hue in degrees and saturation of a colour in 0..1.
std::pair<float, float> HueSaturation(float r, float g, float b) {
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), span = hi - lo;
    if (span <= 0 || hi <= 0) return {0, 0};
    float h = hi == r ? (g - b) / span : hi == g ? 2 + (b - r) / span : 4 + (r - g) / span;
    h *= 60;
    if (h < 0) h += 360;
    return {h, span / hi};
}

/// The course of a level drawn by the renderer alone in a window on the test's display, one frame run.
struct CourseInWindow {
    platform::Scene scene;
    std::unique_ptr<platform::Window> window;
    platform::GlRenderer renderer;  // after the window: its GL objects go before the context
    platform::GameObject* player = nullptr;
    platform::Camera* camera = nullptr;
    std::string error;
    bool ready = false;

    CourseInWindow(const std::string& display, const fs::path& data, int level) {
        setenv("DISPLAY", display.c_str(), 1);
        platform::Store::UseDataDir(data);
        platform::Store::Current().SetInt("Halvarin_SAVED_LEVEL", level);
        content::RegisterGameScene(scene, std::make_shared<const content::Content>(
                                              content::LoadContent(content::DefaultContentDir())));
        scene.LoadScene(content::kGameScene);
        platform::Window::Settings settings;
        settings.vsync = false;
        window = platform::Window::Open(settings, error);
        if (!window || window->width() != 540 || !renderer.Init(error)) return;
        app::Runner(scene, 0.02).Step();
        auto players = scene.FindObjectsOfType<Player>();
        camera = platform::Camera::Main(scene);
        if (players.size() != 1 || !camera) return;
        player = &players[0]->gameObject();
        ready = true;
    }
    /// Puts the player's feet at `feet` and draws one frame there; returns the triangles it drew.
    int64_t TrianglesWithThePlayerAt(const platform::Vec3& feet) {
        player->transform().SetPosition(feet);
        renderer.Capture(scene);
        renderer.Capture(scene);
        renderer.Draw(scene, 540, 960, 1.0f);
        return renderer.stats().triangles;
    }
};

TEST_F(WindowTest, OnlyWhatLiesWhollyOutsideTheViewIsLeftOut) {
    CourseInWindow course(s_display, m_data, 20);
    ASSERT_TRUE(course.ready) << course.error;
    // The camera where the race starts from, looking down the course.
    const platform::Vec3 eye(0.0f, 2.62f, -4.8f);
    course.camera->transform().SetPosition(eye);
    course.camera->transform().SetEulerAngles({22.0f, 0.0f, 0.0f});
    const platform::Quat turn = course.camera->transform().rotation();
    const platform::Vec3 forward = turn * platform::Vec3(0, 0, 1), right = turn * platform::Vec3(1, 0, 0);
    // Where the left edge of the view runs, 6 units ahead.
    const float halfWide = std::tan(glm::radians(course.camera->fieldOfView / 2)) * 540.0f / 960.0f * 6.0f;
    const platform::Vec3 ahead = eye + forward * 6.0f, leftEdge = ahead - right * halfWide;
    const platform::Vec3 body(0, 0.5f, 0);  // from the feet to the middle of the body

    const int64_t without = course.TrianglesWithThePlayerAt(eye - forward * 20.0f - body);
    const int64_t inView = course.TrianglesWithThePlayerAt(ahead - body) - without;
    ASSERT_GT(inView, 100) << "the player ahead of the camera is not drawn";
    struct Case {
        const char* name;
        platform::Vec3 middle;  // of the player's body
        bool drawn;
    };
    for (const Case& c : {Case{"straddling the left edge", leftEdge, true},
                          Case{"just inside the left edge", leftEdge + right * 0.3f, true},
                          Case{"behind the camera", eye - forward * 3.0f, false},
                          Case{"well past the left edge", leftEdge - right * 3.0f, false}}) {
        SCOPED_TRACE(c.name);
        const int64_t drawn = course.TrianglesWithThePlayerAt(c.middle - body) - without;
        if (c.drawn)
            EXPECT_GT(drawn, inView / 2);
        else
            EXPECT_EQ(drawn, 0);
    }
}

TEST_F(WindowTest, AFloorBetweenTheCameraAndThePlayerFadesOut) {
    // The real course of a level with three floors. The player stands on the second floor and the camera
    // sits under it, so the floor hides the player from the camera.
    CourseInWindow course(s_display, m_data, 20);
    ASSERT_TRUE(course.ready) << course.error;
    platform::Scene& scene = course.scene;
    platform::GameObject& player = *course.player;
    platform::Camera* camera = course.camera;
    platform::Window* window = course.window.get();
    platform::GlRenderer& renderer = course.renderer;
    const platform::Vec3 feet(0.0f, 2.02f, 21.5f), eye(0.0f, 1.2f, 17.0f);
    player.transform().SetPosition(feet);
    const platform::Vec3 look = feet + platform::Vec3(0, 0.6f, 0) - eye;
    camera->transform().SetPosition(eye);
    camera->transform().SetEulerAngles(
        {-glm::degrees(std::atan2(look.y, look.z)), 0.0f, 0.0f});  // +x tips the view down
    platform::Color body{};
    for (platform::MeshRenderer* r : player.GetComponentsInChildren<platform::MeshRenderer>())
        if (r->gameObject().name == "Body") body = r->material()->color();
    const auto [bodyHue, bodySaturation] = HueSaturation(body.r, body.g, body.b);
    ASSERT_GT(bodySaturation, 0.3f);

    // Where the player's body shows on screen: pixels from the top left.
    const glm::vec4 clip = camera->ProjectionMatrix(540.0f / 960.0f) * camera->ViewMatrix() *
                           glm::vec4(feet + platform::Vec3(0, 0.6f, 0), 1.0f);
    ASSERT_GT(clip.w, 0);
    const int cx = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 540);
    const int cy = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * 960);
    ASSERT_TRUE(cx > 40 && cx < 500 && cy > 40 && cy < 920) << cx << "," << cy;

    renderer.Capture(scene);
    renderer.Capture(scene);
    // Draws `frames` frames and counts the pixels of the player's hue around where the player stands.
    auto drawAndCount = [&](int frames, const std::string& shot) {
        for (int frame = 0; frame < frames; ++frame) renderer.Draw(scene, 540, 960, 1.0f);
        const std::vector<uint8_t> rgba = window->ReadPixels();
        std::string e;
        platform::WritePng((Artifacts() / ("occluded-" + shot + ".png")).string(), 540, 960, rgba, e);
        int matching = 0;
        for (int y = cy - 30; y <= cy + 30; ++y)
            for (int x = cx - 30; x <= cx + 30; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * 540 + x) * 4];
                const auto [hue, saturation] = HueSaturation(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
                const float off = std::fabs(hue - bodyHue);
                if (saturation > 0.3f && std::min(off, 360 - off) < 12) ++matching;
            }
        return matching;
    };
    const platform::Ref<platform::GameObject> nobody, thePlayer(&player);
    EXPECT_LT(drawAndCount(12, "solid"), 40) << "the fixture does not hide the player: it tests nothing";
    renderer.SetFocus(thePlayer);
    EXPECT_LT(drawAndCount(1, "fading"), 40) << "the floor vanished at once instead of fading";
    EXPECT_GT(drawAndCount(11, "faded"), 400)
        << "the player is not seen through the floor around " << cx << "," << cy;
    renderer.SetFocus(nobody);
    EXPECT_LT(drawAndCount(12, "back"), 40)
        << "the floor did not come back once nothing was to be kept in sight";
}

TEST_F(WindowTest, AStillFrameIsLeftOutAndAnyChangeIsDrawn) {
    CourseInWindow course(s_display, m_data, 1);
    ASSERT_TRUE(course.ready) << course.error;
    platform::GlRenderer& renderer = course.renderer;
    platform::Scene& scene = course.scene;
    renderer.Capture(scene);
    renderer.Capture(scene);
    // Left alone, the renderer draws every frame, still or not (screenshots and counted frames).
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    renderer.SetSkipStill(true);
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f)) << "the first frame asked to skip is not drawn";
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.3f)) << "a still frame at another blend is drawn again";
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.7f));

    // A move between two captures is drawn at every blend between them, then once more where it stops.
    const platform::Vec3 feet = course.player->transform().position();
    course.player->transform().SetPosition(feet + platform::Vec3(0.2f, 0, 0));
    renderer.Capture(scene);
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.25f));
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.5f)) << "the same blend of the same captures";
    renderer.Capture(scene);
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.5f));

    // So is a changed text, a window of another size, and a frame asked for.
    platform::Label* shown = nullptr;
    for (platform::Label* label : scene.FindObjectsOfType<platform::Label>())
        if (!shown && label->enabled() && label->gameObject().activeInHierarchy() && !label->text.empty())
            shown = label;
    ASSERT_NE(shown, nullptr) << "no text on the screen";
    shown->text += "!";
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f)) << "the text '" << shown->text << "' was not drawn";
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_TRUE(renderer.Draw(scene, 540, 900, 0.5f));
    renderer.RedrawNext();
    EXPECT_TRUE(renderer.Draw(scene, 540, 900, 0.5f));
    EXPECT_FALSE(renderer.Draw(scene, 540, 900, 0.5f));
}

// A fade follows drawn time, not the count of drawn frames: at every display rate it is as far along after
// the same time, fully out after 8/60 s and back in as long. Needs no GL.
TEST(OcclusionFadeTest, TakesTheSameTimeAtEveryDisplayRate) {
    struct Case {
        int hertz;
    };
    for (const Case c : {Case{30}, Case{60}, Case{120}, Case{144}}) {
        const float frame = 1.0f / static_cast<float>(c.hertz);
        auto run = [&](float fade, bool hiding, float seconds) {
            for (int i = 0; i < static_cast<int>(std::lround(seconds * static_cast<float>(c.hertz))); ++i)
                fade = platform::GlRenderer::FadeAfter(fade, hiding, frame);
            return fade;
        };
        SCOPED_TRACE(c.hertz);
        const float half = run(0, true, 1.0f / 15);
        EXPECT_NEAR(half, 0.5f, 0.05f) << "halfway after 4/60 s";
        const float out = run(half, true, 1.0f / 15);
        EXPECT_FLOAT_EQ(out, 1.0f);
        EXPECT_FLOAT_EQ(run(out, true, 1.0f), 1.0f) << "a fade goes no further than all the way";
        EXPECT_NEAR(run(out, false, 1.0f / 15), 0.5f, 0.05f);
        EXPECT_FLOAT_EQ(run(out, false, 0.2f), 0.0f) << "a fade comes back all the way";
    }
}

// Needs no display and no GL, so it runs in the sanitizer build too.
TEST(WindowNoDisplayTest, NoDisplayIsReportedWithExitTwo) {
    const fs::path data = fs::temp_directory_path() / ("stackwood-nodisplay-" + std::to_string(getpid()));
    std::string cmd = "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= timeout 60 '" +
                      std::string(STACKWOOD_GAME_BINARY) + "' --data-dir '" + data.string() + "' 2>&1";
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
    fs::remove_all(data);
}

}  // namespace
