// The session tests' fixture: one Xvfb display for the binary, the game played by hand in this process with
// its window on it, and the keyboard and gamepad a person would hold.
#pragma once
#include "app/FocusNav.h"
#include "app/Runner.h"
#include "app/WindowFront.h"
#include "content/GameContent.h"
#include "economy/CoinManager.h"
#include "flow/ServicesManager.h"
#include "presentation/UIManager.h"
#include "window/VirtualDisplay.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace sessiontest {

namespace fs = std::filesystem;
using platform::FocusMove;

/// One Xvfb for the whole binary's run of these tests.
class Display {
public:
    static const std::string& Name() {
        static Display d;
        return d.m_name;
    }
    ~Display() { windowtest::StopVirtualDisplay(m_server); }

private:
    Display()
        : m_name(windowtest::StartVirtualDisplay(
              m_server, fs::path(STACKWOOD_ARTIFACT_DIR) / "window" / "xvfb-session.log")) {}
    pid_t m_server = -1;
    std::string m_name;
};

/// The game by hand in this process, its window on the test display, with the steady clock of a counted run.
struct Game {
    platform::Scene scene;
    std::unique_ptr<app::WindowFront> front;
    std::unique_ptr<app::Runner> runner;
    std::function<void()> beforeFrame;  // where a test pushes events that arrive frame by frame

    explicit Game(const fs::path& data) {
        setenv("DISPLAY", Display::Name().c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::Store::UseDataDir(data);
        content::RegisterGameScene(scene, std::make_shared<const content::Content>(
                                              content::LoadContent(content::DefaultContentDir())));
        scene.LoadScene(content::kGameScene);
        app::Options options;
        options.frames = 1000000;
        std::string error;
        front = app::WindowFront::Open(options, error);
        if (!front) ADD_FAILURE() << error;
        runner = std::make_unique<app::Runner>(scene, 0.02);
        if (front) front->BeginHandPlay(scene);
    }
    /// As the window's own loop: no frame of the game while paused, a drawn frame every time.
    void Frames(int n) {
        for (int i = 0; i < n && front; ++i) {
            if (beforeFrame) beforeFrame();
            if (!app::WindowFront::Paused()) runner->Step();
            front->AfterFrame(scene);
        }
    }
    bool Until(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
};

inline UIManager* Ui() { return Singleton<UIManager>::Instance(); }
inline bool Shown(const platform::Ref<platform::GameObject>& o) { return o && o->activeInHierarchy(); }
inline bool Racing() { return Ui() && Ui()->ifLevelActive; }
inline bool OnStartScreen() { return Ui() && Shown(Ui()->Menu) && Shown(Ui()->StartGameBtn) && !Racing(); }
inline int32_t Coins() { return Halvarin::ServicesManager::Instance()->CoinManager()->TotalCurrency(); }

/// The focused button's operation, as the ring shows it; "" while the ring is hidden.
inline std::string FocusedOperation(app::WindowFront& front) {
    const app::FocusNav& focus = front.focus();
    const platform::Button* b = focus.shown() ? focus.current() : nullptr;
    return b && !b->bindings.empty() ? b->bindings.front() : std::string();
}

/// The controls of one device: what a person presses to confirm, go back, pause, move the focus and steer.
class Controls {
public:
    explicit Controls(Game& game) : m_game(game) {}
    virtual ~Controls() = default;
    virtual void Confirm() = 0;
    virtual void Back() = 0;
    virtual void Pause() = 0;
    virtual void Move(FocusMove move) = 0;
    /// Holds the stick at (x, y) for `frames` frames of the game, then lets go.
    virtual void Steer(float x, float y, int frames) = 0;
    /// Moves the focus by `move` until it is on a button bound to `operation` (or on `target`).
    bool MoveTo(FocusMove move, const std::string& operation, const platform::Button* target = nullptr) {
        for (int i = 0; i < 40; ++i) {
            const platform::Button* at =
                m_game.front->focus().shown() ? m_game.front->focus().current() : nullptr;
            if (at && (target ? at == target : !at->bindings.empty() && at->bindings.front() == operation))
                return true;
            Move(move);
        }
        return false;
    }

protected:
    Game& m_game;
};

class Keyboard : public Controls {
public:
    using Controls::Controls;
    void Confirm() override { Tap(SDLK_RETURN, SDL_SCANCODE_RETURN); }
    void Back() override { Tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }
    void Pause() override { Tap(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE); }
    void Move(FocusMove move) override {
        switch (move) {
            case FocusMove::Up:
                return Tap(SDLK_UP, SDL_SCANCODE_UP);
            case FocusMove::Down:
                return Tap(SDLK_DOWN, SDL_SCANCODE_DOWN);
            case FocusMove::Left:
                return Tap(SDLK_LEFT, SDL_SCANCODE_LEFT);
            case FocusMove::Right:
                return Tap(SDLK_RIGHT, SDL_SCANCODE_RIGHT);
            case FocusMove::Next:
                return Tap(SDLK_TAB, SDL_SCANCODE_TAB);
            case FocusMove::Previous:
                return Tap(SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT);
        }
    }
    void Steer(float x, float y, int frames) override {
        const SDL_Scancode h = x > 0 ? SDL_SCANCODE_D : SDL_SCANCODE_A,
                           v = y > 0 ? SDL_SCANCODE_W : SDL_SCANCODE_S;
        Key(SDL_GetKeyFromScancode(h), h, true);
        Key(SDL_GetKeyFromScancode(v), v, true);
        m_game.Frames(frames);
        Key(SDL_GetKeyFromScancode(h), h, false);
        Key(SDL_GetKeyFromScancode(v), v, false);
        m_game.Frames(1);
    }
    static void Key(SDL_Keycode key, SDL_Scancode code, bool down, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = code;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

private:
    void Tap(SDL_Keycode key, SDL_Scancode code, Uint16 mod = 0) {
        Key(key, code, true, mod);
        m_game.Frames(1);
        Key(key, code, false, mod);
        m_game.Frames(1);
    }
};

/// A gamepad as SDL's virtual joystick: its buttons and axes in SDL's game controller order.
class Pad : public Controls {
public:
    explicit Pad(Game& game) : Controls(game) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        if (index < 0) ADD_FAILURE() << SDL_GetError();
        m_index = index;
        m_joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
        m_game.Frames(2);  // the window opens it as its gamepad
    }
    ~Pad() override {
        if (m_joystick) SDL_JoystickClose(m_joystick);
        if (m_index >= 0) SDL_JoystickDetachVirtual(m_index);
    }
    void Confirm() override { Press(SDL_CONTROLLER_BUTTON_A); }
    void Back() override { Press(SDL_CONTROLLER_BUTTON_B); }
    void Pause() override { Press(SDL_CONTROLLER_BUTTON_START); }
    void Move(FocusMove move) override {
        switch (move) {
            case FocusMove::Up:
            case FocusMove::Previous:
                return Press(SDL_CONTROLLER_BUTTON_DPAD_UP);
            case FocusMove::Down:
            case FocusMove::Next:
                return Press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
            case FocusMove::Left:
                return Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
            case FocusMove::Right:
                return Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        }
    }
    void Steer(float x, float y, int frames) override {
        Axes(x, y);
        m_game.Frames(frames);
        Axes(0, 0);
        m_game.Frames(1);
    }
    /// A push of the left stick and its release.
    void Flick(float x, float y) {
        Axes(x, y);
        m_game.Frames(1);
        Axes(0, 0);
        m_game.Frames(1);
    }

private:
    void Press(SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(m_joystick, b, SDL_PRESSED);
        m_game.Frames(1);
        SDL_JoystickSetVirtualButton(m_joystick, b, SDL_RELEASED);
        m_game.Frames(1);
    }
    void Axes(float x, float y) {
        SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x * 32767));
        SDL_JoystickSetVirtualAxis(m_joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(-y * 32767));
    }
    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(Display::Name().empty()) << "Xvfb did not start (scripts/install-deps installs it)";
        m_data =
            fs::temp_directory_path() / ("stackwood-session-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_data);
        fs::create_directories(m_data);
    }
    void TearDown() override { fs::remove_all(m_data); }
    fs::path m_data;
};

}  // namespace sessiontest
