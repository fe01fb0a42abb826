// A session's pauses, restarts and replays, its start hint, and the input state after a storm of input, in
// a window on a virtual display (Xvfb, Mesa's software GL).
#include "app/InputScript.h"
#include "app/Race.h"
#include "flow/GameManager.h"
#include "player/Player.h"
#include "presentation/PauseMenu.h"
#include "window/SessionFixture.h"

#include "platform/store/Store.h"
#include "platform/ui/Label.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace sessiontest {
namespace {

TEST_F(SessionTest, ThePausePanelIsDrawnOverTheRace) {
    Game game(m_data);
    ASSERT_TRUE(game.front);
    Keyboard keys(game);
    keys.Confirm();
    keys.Steer(0.7f, 0.7f, 60);
    keys.Pause();
    keys.Move(FocusMove::Down);  // the ring shows on RESUME
    ASSERT_TRUE(app::WindowFront::Paused());
    EXPECT_EQ(FocusedOperation(*game.front), "PauseMenu.Resume");
    // The panel's card covers the middle of the screen in its own colour.
    const std::vector<uint8_t> rgba = game.front->LastFrame();
    ASSERT_EQ(rgba.size(), 540u * 960u * 4u);
    std::string error;
    const fs::path shot = fs::path(STACKWOOD_ARTIFACT_DIR) / "window" / "pause.png";
    fs::create_directories(shot.parent_path());
    platform::WritePng(shot.string(), 540, 960, rgba, error);
    int card = 0;
    for (int y = 300; y < 660; y += 4)
        for (int x = 140; x < 400; x += 4) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * 540 + x) * 4];
            if (p[0] > 235 && p[1] > 230 && p[2] > 220) ++card;
        }
    EXPECT_GT(card, 500) << "no pause card drawn; see " << shot;
}

/// Brings the game from wherever it stands into a running race, as a person at the keyboard would: back out
/// of panels, resume, claim and collect, then START.
bool ReachARace(Game& game, Keyboard& keys) {
    // A race the storm started may be nearly over: it is restarted, for a whole race to steer in.
    if (Racing() && !app::WindowFront::Paused()) keys.Pause();
    if (app::WindowFront::Paused() && !Shown(Ui()->Settings) &&
        keys.MoveTo(FocusMove::Next, "PauseMenu.Restart"))
        keys.Confirm();
    game.Frames(3);
    for (int i = 0; i < 40; ++i) {
        if (Racing() && !app::WindowFront::Paused()) return true;
        UIManager* ui = Ui();
        if (!ui) {
            game.Frames(1);
        } else if (Shown(ui->Settings) || Shown(ui->ShopView)) {
            keys.Back();
        } else if (app::WindowFront::Paused() || Shown(ui->EndGameView)) {
            keys.Back();  // resumes a paused race; nothing on the results
            if (!app::WindowFront::Paused() && Shown(ui->EndGameView)) keys.Confirm();
        } else if (OnStartScreen()) {
            if (keys.MoveTo(FocusMove::Next, "UIManager.StartGame")) keys.Confirm();
        } else {
            game.Frames(5);  // between screens: a race that is over, a reload
        }
    }
    return Racing() && !app::WindowFront::Paused();
}

/// A drag on the play area from `from` by `by` (window pixels, y up), held for `frames` frames.
void Drag(Game& game, platform::Vec2 from, platform::Vec2 by, int frames) {
    int w = 0, h = 0;  // the window's size, as mouse events measure it
    SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
    auto mouse = [&](Uint32 type, platform::Vec2 at, Uint32 state) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = static_cast<Sint32>(at.x), e.motion.y = h - static_cast<Sint32>(at.y);
            e.motion.state = state;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = static_cast<Sint32>(at.x), e.button.y = h - static_cast<Sint32>(at.y);
        }
        SDL_PushEvent(&e);
    };
    mouse(SDL_MOUSEBUTTONDOWN, from, 0);
    game.Frames(1);
    mouse(SDL_MOUSEMOTION, from + by, SDL_BUTTON_LMASK);
    game.Frames(frames);
    mouse(SDL_MOUSEBUTTONUP, from + by, 0);
    game.Frames(1);
}

TEST_F(SessionTest, AfterAStormOfInputTheRacerSteers) {
    Game game(m_data);
    ASSERT_TRUE(game.front);
    Keyboard keys(game);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_TRUE(window);
    // A minute of game time of clicks, drags, touches, keys, resizes, focus changes and minimising, of which
    // some releases never come, as when a window loses them.
    std::mt19937 rng(20270102);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const SDL_Scancode codes[] = {
        SDL_SCANCODE_W,    SDL_SCANCODE_A,      SDL_SCANCODE_S,      SDL_SCANCODE_D,   SDL_SCANCODE_UP,
        SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE, SDL_SCANCODE_TAB, SDL_SCANCODE_DOWN};
    bool mouseDown = false;
    for (int frame = 0; frame < 3000; ++frame) {
        for (int n = pick(4); n > 0; --n) {
            SDL_Event e{};
            const int kind = pick(100);
            const int x = pick(540), y = pick(960);
            if (kind < 30) {
                e.type = mouseDown ? (pick(5) ? SDL_MOUSEBUTTONUP : SDL_MOUSEMOTION) : SDL_MOUSEBUTTONDOWN;
                if (e.type == SDL_MOUSEMOTION) {
                    e.motion.x = x, e.motion.y = y;
                    e.motion.state = pick(8) ? SDL_BUTTON_LMASK : 0;  // now and then the button is up unseen
                } else {
                    e.button.button = SDL_BUTTON_LEFT;
                    e.button.x = x, e.button.y = y;
                    mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
                    if (!mouseDown && !pick(6)) continue;  // a release lost
                }
            } else if (kind < 50) {
                e.type = pick(3) == 0 ? SDL_FINGERDOWN : pick(2) ? SDL_FINGERMOTION : SDL_FINGERUP;
                e.tfinger.touchId = 77;
                e.tfinger.fingerId = 1 + pick(3);
                e.tfinger.x = static_cast<float>(x) / 540, e.tfinger.y = static_cast<float>(y) / 960;
            } else if (kind < 85) {
                const SDL_Scancode code = codes[pick(10)];
                e.type = pick(2) ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.keysym.scancode = code;
                e.key.keysym.sym = SDL_GetKeyFromScancode(code);
            } else if (kind < 95) {
                const Uint8 events[] = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED,
                                        SDL_WINDOWEVENT_MINIMIZED,  SDL_WINDOWEVENT_RESTORED,
                                        SDL_WINDOWEVENT_HIDDEN,     SDL_WINDOWEVENT_SHOWN};
                e.type = SDL_WINDOWEVENT;
                e.window.event = events[pick(6)];
            } else {
                const int sizes[][2] = {{1, 1},     {16000, 100}, {300, 533},
                                        {960, 540}, {540, 960},   {1080, 2400}};
                const auto& size = sizes[pick(6)];
                SDL_SetWindowSize(window, size[0], size[1]);
                continue;
            }
            SDL_PushEvent(&e);
        }
        game.Frames(1);
    }
    // The person lets go of the keys; a finger's release never comes; the window is back and shown.
    for (SDL_Scancode code : codes) Keyboard::Key(SDL_GetKeyFromScancode(code), code, false);
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.touchId = 77;
    finger.tfinger.fingerId = 9;
    finger.tfinger.x = 0.5f, finger.tfinger.y = 0.8f;
    SDL_PushEvent(&finger);
    SDL_SetWindowSize(window, 540, 960);
    for (Uint8 back : {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_SHOWN, SDL_WINDOWEVENT_FOCUS_GAINED}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = back;
        SDL_PushEvent(&e);
    }
    game.Frames(10);
    ASSERT_TRUE(ReachARace(game, keys)) << "the keys cannot bring the game into a race after the storm";

    // The keys steer, and so does a drag of the mouse: the stick follows them, and the racer runs (in one
    // of the four diagonals at least: the storm may have left it against a rail).
    Player* player = Ui()->Player();
    const platform::Joystick& stick = platform::Joystick::Current();
    auto runs = [&](const std::function<void(float, float)>& steer) {
        float farthest = 0;
        for (const auto& [x, y] : {std::pair{0.7f, 0.7f}, {-0.7f, 0.7f}, {-0.7f, -0.7f}, {0.7f, -0.7f}}) {
            const platform::Vec3 from = player->transform().position();
            steer(x, y);
            farthest = std::max(farthest, glm::length(player->transform().position() - from));
        }
        return farthest;
    };
    EXPECT_GT(runs([&](float x, float y) {
                  Keyboard::Key(x > 0 ? SDLK_d : SDLK_a, x > 0 ? SDL_SCANCODE_D : SDL_SCANCODE_A, true);
                  Keyboard::Key(y > 0 ? SDLK_w : SDLK_s, y > 0 ? SDL_SCANCODE_W : SDL_SCANCODE_S, true);
                  game.Frames(2);
                  EXPECT_NEAR(stick.RawX(), x > 0 ? 0.7071f : -0.7071f, 1e-3f);
                  EXPECT_NEAR(stick.RawY(), y > 0 ? 0.7071f : -0.7071f, 1e-3f);
                  game.Frames(40);
                  Keyboard::Key(x > 0 ? SDLK_d : SDLK_a, x > 0 ? SDL_SCANCODE_D : SDL_SCANCODE_A, false);
                  Keyboard::Key(y > 0 ? SDLK_w : SDLK_s, y > 0 ? SDL_SCANCODE_W : SDL_SCANCODE_S, false);
                  game.Frames(2);
                  EXPECT_EQ(stick.RawX(), 0.0f);
                  EXPECT_EQ(stick.RawY(), 0.0f);
              }),
              1.0f)
        << "the keys do not steer";
    EXPECT_GT(
        runs([&](float x, float y) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window, &w, &h);
            Drag(game, {static_cast<float>(w) / 2, static_cast<float>(h) * 0.4f}, {x * 150, y * 150}, 40);
        }),
        1.0f)
        << "the mouse does not steer";
}

/// Lines of the analytics log that report `event`.
int Reported(const fs::path& data, const std::string& event) {
    std::ifstream in(data / "analytics.jsonl");
    int n = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"" + event + "\"") != std::string::npos) ++n;
    return n;
}

TEST_F(SessionTest, EveryWayToPauseStopsTheRaceAndRestartLeavesNoTrace) {
    struct Case {
        const char* name;
        std::function<void(Game&)> pause;
    };
    auto windowEvent = [](Uint8 event) {
        return [event](Game& g) {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = event;
            SDL_PushEvent(&e);
            g.Frames(1);
        };
    };
    const Case cases[] = {
        {"Escape", [](Game& g) { Keyboard(g).Pause(); }},
        {"the HUD's pause button",
         [](Game& g) {
             platform::Pointer pointer(g.scene);
             for (platform::Button* b : app::FocusNav::Reachable(pointer))
                 if (b->bindings.front() == "PauseMenu.Pause") {
                     const platform::PixelRect r =
                         b->gameObject().GetComponent<platform::UIRect>()->ScreenRect(540, 960);
                     platform::WindowInput in;
                     const platform::Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
                     in.pointer = {{platform::PointerEvent::Kind::Press, at},
                                   {platform::PointerEvent::Kind::Release, at}};
                     g.front->Feed(in);
                 }
             g.Frames(1);
         }},
        {"the focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
        {"minimised", windowEvent(SDL_WINDOWEVENT_MINIMIZED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(m_data);
        platform::Store::UseDataDir(m_data).SetInt("TOTALCURRENCY", 40);
        platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, 3);
        Game game(m_data);
        ASSERT_TRUE(game.front);
        Keyboard keys(game);
        keys.Confirm();
        ASSERT_TRUE(Racing());
        // The racer runs when the pause comes.
        Keyboard::Key(SDLK_d, SDL_SCANCODE_D, true);
        Keyboard::Key(SDLK_w, SDL_SCANCODE_W, true);
        game.Frames(30);
        c.pause(game);
        ASSERT_TRUE(app::WindowFront::Paused());
        EXPECT_TRUE(Shown(Singleton<PauseMenu>::Instance()->Panel));
        const double time = game.scene.time();
        const platform::Vec3 at = Ui()->Player()->transform().position();
        game.Frames(20);
        EXPECT_EQ(game.scene.time(), time);
        EXPECT_EQ(Ui()->Player()->transform().position(), at);
        // RESTART: the level again from its start screen, and nothing booked or reported.
        const uint64_t loads = game.scene.loadCount();
        ASSERT_TRUE(keys.MoveTo(FocusMove::Next, "PauseMenu.Restart"));
        keys.Confirm();
        game.Frames(3);
        EXPECT_GT(game.scene.loadCount(), loads);
        EXPECT_FALSE(app::WindowFront::Paused());
        EXPECT_TRUE(OnStartScreen());
        EXPECT_EQ(Coins(), 40);
        EXPECT_EQ(platform::Store::Current().GetInt(GameManager::SAVED_LEVEL, 0), 3);
        EXPECT_EQ(Reported(m_data, "level_finish"), 0);
        EXPECT_EQ(Reported(m_data, "level_start"), 1);
        Keyboard::Key(SDLK_d, SDL_SCANCODE_D, false);
        Keyboard::Key(SDLK_w, SDL_SCANCODE_W, false);
    }
}

TEST_F(SessionTest, ARecordedRaceReplaysTheSameWhetherOrNotItWasPaused) {
    setenv("DISPLAY", Display::Name().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    platform::Store::UseDataDir(m_data);
    const auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    auto race = [&](app::RaceSetup setup) {
        platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, 1);  // as the script was recorded
        platform::Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);
        app::RaceResult r = app::PlayRace(scene, setup);
        return r.json.dump();
    };
    // Recorded headless, replayed headless.
    app::InputScript script;
    app::RaceSetup record;
    record.record = &script;
    const std::string recorded = race(record);
    app::RaceSetup replay;
    replay.replay = &script;
    ASSERT_EQ(race(replay), recorded);
    ASSERT_NE(recorded.find("\"finished\":true"), std::string::npos) << recorded;

    // Replayed in the window, paused twice on the way: by Escape, and by the focus lost (resumed by Escape
    // and Enter, sent by a timer while the window waits).
    app::Options options;
    options.frames = 1000000;
    std::string error;
    auto front = app::WindowFront::Open(options, error);
    ASSERT_TRUE(front) << error;
    auto push = [](Uint32, void* what) -> Uint32 {
        SDL_Event e{};
        const auto kind = reinterpret_cast<intptr_t>(what);
        if (kind == 1) {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        } else {
            e.type = SDL_KEYDOWN;
            e.key.keysym.sym = kind == 2 ? SDLK_RETURN : SDLK_ESCAPE;
            e.key.keysym.scancode = kind == 2 ? SDL_SCANCODE_RETURN : SDL_SCANCODE_ESCAPE;
        }
        SDL_PushEvent(&e);
        return 0;
    };
    int frames = 0;
    app::RaceSetup watched;
    watched.replay = &script;
    watched.afterFrame = [&](platform::Scene& s) {
        ++frames;
        if (frames == 200) {
            push(0, reinterpret_cast<void*>(0));                  // Escape: pause
            SDL_AddTimer(400, push, reinterpret_cast<void*>(0));  // Escape: resume
        }
        if (frames == 450) {
            push(0, reinterpret_cast<void*>(1));                  // the focus lost: pause
            SDL_AddTimer(400, push, reinterpret_cast<void*>(2));  // Enter: resume
        }
        return front->AfterFrame(s);
    };
    EXPECT_EQ(race(watched), recorded);
    EXPECT_GT(front->pausedFrames(), 10u) << "the replay was never paused";
}

TEST_F(SessionTest, TheStartHintNamesTheDeviceInUse) {
    Game game(m_data);
    ASSERT_TRUE(game.front);
    game.Frames(2);
    const platform::Label* hint = Ui()->taptostart->GetComponent<platform::Label>();
    ASSERT_TRUE(hint);
    // The virtual display has no touch screen: a desktop.
    EXPECT_EQ(hint->text, "Click START or press Enter");
    // A finger on the screen asks for a tap; a key again for a click or Enter.
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 5;
    e.tfinger.fingerId = 1;
    e.tfinger.x = 0.5f, e.tfinger.y = 0.5f;
    SDL_PushEvent(&e);
    game.Frames(2);
    EXPECT_EQ(hint->text, "Tap START to race");
    Keyboard(game).Move(FocusMove::Next);
    EXPECT_EQ(hint->text, "Click START or press Enter");
    // The key showed the focus ring; the mouse hides it again.
    EXPECT_TRUE(game.front->focus().shown());
    EXPECT_TRUE(game.scene.Find("FocusRing"));
    Drag(game, {270, 500}, {10, 0}, 1);
    EXPECT_FALSE(game.front->focus().shown());
    EXPECT_FALSE(game.scene.Find("FocusRing")) << "the ring is still drawn";
}
}  // namespace
}  // namespace sessiontest
