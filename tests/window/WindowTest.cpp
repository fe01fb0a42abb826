// The game in its window under a virtual display (Xvfb with Mesa's software GL): the drawn frames are
// checked as PNG files, which stay in the build folder's artifacts for a person to look at.
#include "app/Runner.h"
#include "app/WindowFront.h"
#include "content/GameContent.h"
#include "player/Player.h"
#include "presentation/UIManager.h"
#include "window/WindowFixture.h"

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
using windowtest::Png;
using windowtest::ReadPng;
using windowtest::Result;
using windowtest::TieToTheTest;
using windowtest::WindowTest;

namespace {

/// The backdrop's top colour of the saved level, as --dump-course prints it, in 0..255.
std::array<int, 3> BackdropTop(const nlohmann::json& course) {
    // The course holds each channel as 0..1: 0.5 becomes 127.5 and is rounded to 128.
    const auto& top = course.at("backdrop").at("top");
    return {static_cast<int>(std::lround(top[0].get<double>() * 255)),
            static_cast<int>(std::lround(top[1].get<double>() * 255)),
            static_cast<int>(std::lround(top[2].get<double>() * 255))};
}

TEST_F(WindowTest, StartScreenShowsTheBackdropAndTheLabels) {
    const fs::path shot = Artifacts() / "start.png";
    // The artifacts folder outlives the run. Without this, a picture left from an earlier run
    // could pass the checks when the game wrote none.
    fs::remove(shot);
    Result r = Game("--level 3 --screenshot '" + shot.string() + "' --frames 20");
    ASSERT_EQ(r.code, 0) << r.err;
    Png png = ReadPng(shot);
    ASSERT_EQ(png.width, 540);
    ASSERT_EQ(png.height, 960);

    // The expected colour comes from the game itself on the same data folder, so a changed
    // backdrop needs no new numbers here.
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
    // Stays null when no element has the name, which the assertion after the loop reports together
    // with the start of the dump.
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
    // The box is cut to the picture because Png::At checks no bounds: a label starting at y -5 is
    // read from row 0.
    for (int y = std::max(y0, 0); y < std::min(y1, 960); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, 540); ++x) {
            const uint8_t* p = png.At(x, y);
            // Each channel may be off by 12, so an ink value of 200 takes 188 to 212. Pixels
            // blended further into the background are not counted.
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
    // Each channel keeps its top five bits, so shades that differ slightly count as one colour:
    // 200 and 207 both become 25. The three parts are packed into one number; (200, 100, 50) gives
    // 25, 12 and 6, which is 25 * 1024 + 12 * 32 + 6 = 25990.
    std::set<int> colours;
    for (size_t i = 0; i < png.rgba.size(); i += 4)
        colours.insert((png.rgba[i] >> 3) << 10 | (png.rgba[i + 1] >> 3) << 5 | (png.rgba[i + 2] >> 3));
    // A gradient and a few flat faces give some dozens; the lit, shadowed course gives hundreds.
    EXPECT_GT(colours.size(), 300u);

    // Takes the text from the last opening brace on, so the statistics must be the last object
    // printed and must hold no object inside them.
    auto stats = nlohmann::json::parse(r.out.substr(r.out.rfind('{')));
    EXPECT_EQ(stats.at("frames").get<int>(), 240);
    EXPECT_GT(stats.at("triangles_median").get<double>(), 500);
    EXPECT_LE(stats.at("draw_calls_max").get<double>(), 30);
}

TEST_F(WindowTest, ReplayInTheWindowGivesTheHeadlessResults) {
    const fs::path script = m_data / "race.txt";
    // One race is recorded, then the same script is replayed twice, without and with a window, so
    // the window is the difference between the two replays.
    Result recorded =
        Game("--headless --autoplay --json --level 1 --record '" + script.string() + "'", false);
    ASSERT_EQ(recorded.code, 0) << recorded.err;
    Result headless = Game("--headless --json --replay '" + script.string() + "'", false);
    Result window = Game("--json --replay '" + script.string() + "' --frames 100000");
    ASSERT_EQ(headless.code, 0) << headless.err;
    ASSERT_EQ(window.code, 0) << window.err;
    // The whole printed output is compared as text, so a difference in any printed value fails the
    // test.
    EXPECT_EQ(window.out, headless.out);
    // Two replays that both broke off early could also print the same, so the race must have
    // finished as well.
    EXPECT_EQ(nlohmann::json::parse(headless.out).at("finished"), true);
}

TEST_F(WindowTest, TheShopPreviewDrawsTheSpinsAxeInItsBoxAndLandscapeKeepsTheStartClear) {
    // Coins for one skin; the watched --shop run opens the shop and buys, and the frames end mid-spin.
    ASSERT_EQ(Game("--headless --seconds 0.1", false).code, 0);
    // The short headless run above leaves a save with its kv table in place, which the insert
    // below needs.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_data / "save.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "INSERT OR REPLACE INTO kv VALUES ('TOTALCURRENCY', 500)", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // Closed before the next run, so this connection holds nothing on the save when the game opens
    // it. The insert ran outside a transaction and is therefore already committed.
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
    // The scan stays 10 pixels inside the box on each side, so the box's border and what lies
    // around it do not count.
    for (int y = 170; y < 410; ++y)
        for (int x = 130; x < 410; ++x) {
            const uint8_t* p = png.At(x, y);
            // Counts pixels whose three channels add up to less than 510, an average below 170:
            // darker than the pale face.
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
    // The y coordinate counts from the top of the picture here, unlike the pointer positions of
    // HandPlay, which have y up.
    const uint8_t* middle = land.At(392, 439);  // left of the caption, inside the button
    EXPECT_NEAR(middle[0], 0, 12);
    EXPECT_NEAR(middle[1], 158, 12);
    EXPECT_NEAR(middle[2], 115, 12);
}

/// The game in this process, in a window on the test's display, with a person's controls fed in.
struct HandPlay {
    // Declared first and so destroyed last: the runner is built on this scene and must be gone
    // before it.
    platform::Scene scene;
    std::unique_ptr<app::WindowFront> front;
    std::unique_ptr<app::Runner> runner;

    HandPlay(const std::string& display, const fs::path& data) {
        // SDL takes the display and the audio driver from the environment, so both are set before
        // the window opens.
        setenv("DISPLAY", display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The store is pointed at the test's folder before the scene loads, so nothing is read
        // from another save.
        platform::Store::UseDataDir(data);
        content::RegisterGameScene(scene, std::make_shared<const content::Content>(
                                              content::LoadContent(content::DefaultContentDir())));
        scene.LoadScene(content::kGameScene);
        app::Options options;
        options.frames = 100000;  // the steady clock
        std::string error;
        // A constructor cannot use ASSERT, so a window that does not open is only recorded as a
        // failure and `front` stays null. Tests check `front` before they feed any input.
        front = app::WindowFront::Open(options, error);
        if (!front) ADD_FAILURE() << error;
        runner = std::make_unique<app::Runner>(scene, 0.02);
        Frames(2);
        if (front) front->BeginHandPlay(scene);
    }
    // Steps the game first, then hands the scene to the window. With no window the game still
    // steps, which the constructor relies on when opening failed.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            runner->Step();
            if (front) front->AfterFrame(scene);
        }
    }
    /// Centre of the shown button bound to `operation`, in window pixels with y up.
    platform::Vec2 ButtonCentre(const std::string& operation) const {
        // The first button bound to the operation is taken. Its rectangle is worked out for 540 x
        // 960, so the result fits only a window of that size. A rectangle at x 100 with a width of
        // 200 gives a centre at x 200.
        for (platform::Button* b : scene.FindObjectsOfType<platform::Button>())
            if (std::find(b->bindings.begin(), b->bindings.end(), operation) != b->bindings.end()) {
                platform::PixelRect r =
                    b->gameObject().GetComponent<platform::UIRect>()->ScreenRect(540, 960);
                return {r.x + r.width / 2, r.y + r.height / 2};
            }
        // The failure is recorded but the test goes on, so the caller gets the corner (0, 0) and
        // not a button.
        ADD_FAILURE() << "no button for " << operation;
        return {0, 0};
    }
    // Feeds one event and plays one frame, so a press and its release fall into different frames.
    // It uses `front` unchecked, so the window must have opened.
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
    // The drag goes 150 pixels to the right at the same height, so x must come close to full and y
    // stay near zero.
    play.Pointer(Kind::Move, {420, 560});
    EXPECT_GT(platform::Joystick::Current().RawX(), 0.9f);
    EXPECT_NEAR(platform::Joystick::Current().RawY(), 0.0f, 0.05f);
    play.Pointer(Kind::Release, {420, 560});
    EXPECT_EQ(platform::Joystick::Current().RawX(), 0.0f);
    // Still on the start screen: steering off the buttons must not count as a tap on START.
    EXPECT_FALSE(play.RaceStarted());

    // A press that slides off the start button and is released elsewhere does not start.
    platform::Vec2 start = play.ButtonCentre("UIManager.StartGame");
    play.Pointer(Kind::Press, start);
    // With y up, the release lies 300 pixels above the button. The next pair of events differs
    // only in being released on the button.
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
    // The second button belongs to the panel the first one opens, so each position is looked up
    // inside the loop, after the tap before it has been played.
    for (const char* op : {"UIManager.SettingsEnable", "SettingsPanel.ToggleFullscreen"}) {
        const platform::Vec2 at = play.ButtonCentre(op);
        play.Pointer(Kind::Press, at);
        play.Pointer(Kind::Release, at);
    }
    play.Frames(10);
    EXPECT_TRUE(platform::Display::Current().Fullscreen());
    // The default -1 tells a key that was never written from a saved 0.
    EXPECT_EQ(platform::Store::Current().GetInt("FULLSCREEN", -1), 1);
    EXPECT_TRUE(play.scene.Find("FullscreenOn")) << "the switch shows it is on";
    // Switched back through Display and not through the button, which checks the way out of full
    // screen too.
    platform::Display::Current().SetFullscreen(false);
    play.Frames(10);
    EXPECT_FALSE(platform::Display::Current().Fullscreen());
}

TEST_F(WindowTest, EnterPressesTheStartButton) {
    HandPlay play(s_display, m_data);
    ASSERT_TRUE(play.front);
    // Enter is fed with no move of the focus before it, so the start button has to answer without
    // having been picked first.
    platform::WindowInput enter;
    enter.enter = true;
    play.front->Feed(enter);
    play.Frames(2);
    EXPECT_TRUE(play.RaceStarted());
}

TEST_F(WindowTest, EscapeClosesTheSettingsAndTheShop) {
    struct Case {
        const char* open;
        // A pointer to member lets one loop body read either screen from the UIManager of the game
        // just built; an object pointer could not be named before that game exists.
        platform::Ref<platform::GameObject> UIManager::*screen;
    };
    for (const Case& c : {Case{"UIManager.SettingsEnable", &UIManager::Settings},
                          Case{"UIManager.ShopEnable", &UIManager::ShopView}}) {
        SCOPED_TRACE(c.open);
        // Each case gets a game of its own, so the second does not start from what the first left
        // open.
        HandPlay play(s_display, m_data);
        ASSERT_TRUE(play.front);
        const platform::Vec2 at = play.ButtonCentre(c.open);
        play.Pointer(platform::PointerEvent::Kind::Press, at);
        play.Pointer(platform::PointerEvent::Kind::Release, at);
        const platform::GameObject* screen = (Singleton<UIManager>::Instance()->*c.screen).Get();
        ASSERT_TRUE(screen);
        // Without this check the test would also pass when the screen had never opened and Escape
        // had nothing to close.
        ASSERT_TRUE(screen->activeInHierarchy());
        platform::WindowInput escape;
        escape.escape = true;
        play.front->Feed(escape);
        play.Frames(2);
        EXPECT_FALSE(screen->activeInHierarchy());
        // Escape must only close the screen, not start a race behind it.
        EXPECT_FALSE(play.RaceStarted());
    }
}

TEST_F(WindowTest, WatchedRaceStaysOnShowUntilTheWindowCloses) {
    const fs::path out = m_data / "out.txt";
    // Taken before the fork: the child compares its parent with this number to see whether the
    // test has already ended.
    const pid_t test = getpid();
    const pid_t game = fork();
    if (game == 0) {
        setenv("DISPLAY", s_display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        TieToTheTest(test, out, m_data / "stderr.txt");
        // No --frames is given, so nothing on the command line limits how long the window stays.
        execl(STACKWOOD_GAME_BINARY, STACKWOOD_GAME_BINARY, "--data-dir", m_data.c_str(), "--autoplay",
              "--json", "--level", "1", static_cast<char*>(nullptr));
        // Reached only when the game could not be started. `_exit` leaves without running the
        // copied test process's cleanup, and the parent's wait loop ends because the child is
        // gone.
        _exit(127);
    }
    ASSERT_GT(game, 0);
    // Reads the file anew on each call, because the game goes on writing to it.
    auto printed = [&] {
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        return text;
    };
    // The race plays at the display's pace: wait for its line, then the window must still be open.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    // Ends when a full line is there, when 90 seconds have passed or when the game has exited.
    // waitpid comes last, so it is not asked once the line has been seen. If it does collect an
    // exited game, the later waitpid gives -1 and not 0, and that check fails too.
    while (printed().find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline &&
           waitpid(game, nullptr, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::string line = printed();
    EXPECT_NE(line.find("\"finished\":true"), std::string::npos) << line;
    // Leaves time for a window that would close by itself to do so; a check right after the line
    // could come too early.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    int status = 0;
    EXPECT_EQ(waitpid(game, &status, WNOHANG), 0) << "the window closed by itself after the race";
    kill(game, SIGTERM);
    // Waits for the end, so the game no longer writes into the data folder when TearDown removes
    // it.
    waitpid(game, &status, 0);
}

/// Pixels of the bottom strip where the notice of unsaved progress stands that are its deep red.
int NoticeRedPixels(const Png& png) {
    // The strip is the last 100 rows. At 540 x 960 that is 54000 pixels, so the 20000 asked for
    // below is more than a third of it and the 500 allowed without a notice is under one
    // hundredth.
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
        // Each case has its own picture name, so both stay in the artifacts folder.
        const fs::path shot =
            Artifacts() / (std::string("unsaved-") + (c.dataDirIsAFile ? "lost" : "kept") + ".png");
        fs::remove(shot);
        const fs::path file = m_data / "a-file";
        // A plain file stands where the game expects its folder, so no save can be created inside
        // it.
        if (c.dataDirIsAFile) std::ofstream(file) << "not a folder";
        Result r = Game("--level 3 --screenshot '" + shot.string() + "' --frames 20", true,
                        c.dataDirIsAFile ? file : fs::path());
        // Code 4 is expected when progress could not be saved, so the loss shows to a caller of
        // the program as well as on the screen.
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
        // Leaves a save with level 5 in it, so there is a database to lock and the 6 set below is
        // a real change.
        Result saved = Game("--headless --seconds 0 --level 5", false);
        ASSERT_EQ(saved.code, 0) << saved.err;
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_data / "save.sqlite").c_str(), &db), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without any write of its own. Others can
    // still read, so the game starts normally and only its writes are refused.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    HandPlay play(s_display, m_data);
    ASSERT_TRUE(play.front);
    platform::Store::Current().SetInt("Halvarin_SAVED_LEVEL", 6);
    play.Frames(130);  // what is shown is brought up to date whenever saving is tried again
    // A missing, hidden or unlabelled box gives empty text, so "no notice" and "notice hidden"
    // read the same to the checks below.
    auto notice = [&]() -> std::string {
        platform::GameObject* o = play.scene.Find("UnsavedNoticeBox");
        if (!o || !o->activeInHierarchy()) return {};
        const platform::Label* label = o->GetComponent<platform::Label>();
        return label ? label->text : std::string();
    };
    const std::string shown = notice();
    EXPECT_NE(shown.find("Progress is not being saved"), std::string::npos) << shown;
    // The notice must give the key and its new value, and the next check wants the path of the
    // save too, so a player can see what is at stake and where.
    EXPECT_NE(shown.find("\"Halvarin_SAVED_LEVEL\" = 6"), std::string::npos) << shown;
    EXPECT_NE(shown.find((m_data / "save.sqlite").string()), std::string::npos) << shown;

    // The transaction changed nothing; ending it only releases the lock, so the game's next try
    // can write.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    play.Frames(150);  // saving is tried again every couple of seconds
    EXPECT_EQ(notice(), "") << "the notice stays after the save took the changes";
    // Reading the 6 back is not enough, since the store may answer with a value it has not yet
    // written. Both checks together show that it was kept and saved.
    EXPECT_FALSE(platform::Store::Current().HasUnsavedChanges());
    EXPECT_EQ(platform::Store::Current().GetInt("Halvarin_SAVED_LEVEL"), 6);
}

// A plain TEST and not one of the WindowTest fixture: it needs no Xvfb, and the fixture's Game
// would set DISPLAY.
TEST(WindowNoDisplayTest, NoDisplayIsReportedWithExitTwo) {
    const fs::path data = fs::temp_directory_path() / ("stackwood-nodisplay-" + std::to_string(getpid()));
    // The variables are emptied for this one command only, so the game finds no display even when
    // the tests run on a desktop. The error output joins the pipe, because the message is checked
    // below.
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
    // A game that hangs is ended by `timeout` with code 124, so it cannot pass for the expected 2.
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_NE(out.find("--headless"), std::string::npos) << out;
    fs::remove_all(data);
}

}  // namespace
