#pragma once
#include "platform/core/Math.h"
#include "platform/services/Display.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
// NOLINTNEXTLINE(bugprone-reserved-identifier): SDL's own name for the type, declared ahead
struct _SDL_GameController;

namespace platform {

/// One press, drag or release of the mouse or a finger; pixels from the bottom left of the drawable, y up.
struct PointerEvent {
    enum class Kind { Press, Move, Release } kind;
    Vec2 position;
    bool finger = false;  // a touch, not the mouse
};

/// A move of the keyboard or gamepad focus over the screen buttons.
enum class FocusMove { Up, Down, Left, Right, Next, Previous };

/// What happened since the last poll.
struct WindowInput {
    bool quit = false;
    bool enter = false;              // Enter, keypad Enter or the gamepad's south button
    bool fullscreenToggled = false;  // F11 switched full screen on or off
    bool escape = false;             // Escape or the gamepad's east button
    bool pause = false;              // the gamepad's Start button
    bool exposed = false;            // the window's contents were lost, uncovered or resized: draw them again
    bool lostFocus = false;  // the window lost the focus or was minimised or hidden: every press was let go
    std::vector<FocusMove> focus;  // arrow keys, Tab and Shift+Tab, the gamepad's d-pad, in order
    std::vector<PointerEvent> pointer;
};

/// The game's window: SDL2 with an OpenGL 3.3 core context (functions through libepoxy), resizable, F11
/// toggles full screen. Reads the keyboard, mouse, touch and the first gamepad.
class Window : public Display {
public:
    struct Settings {
        int width = 540;
        int height = 960;
        std::string title = "Stackwood";
        bool vsync = true;
    };

    /// Opens the window; null with a message in `error` when no display or GL context can be had.
    static std::unique_ptr<Window> Open(const Settings& settings, std::string& error);
    ~Window() override;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Handles the pending events; F11 and focus are dealt with here.
    WindowInput Poll();
    /// The stick the keyboard (WASD, arrows) or the gamepad's left stick hold now, in the unit disc; x right,
    /// y forward. Keys count as held from their press to their release as the events report them; a lost
    /// focus lets go of every key.
    Vec2 HeldStick() const;
    /// The gamepad's left stick alone, past its dead zone; zero without a gamepad.
    Vec2 PadStick() const;
    /// False while the window is minimised or has lost the focus: the game pauses.
    bool Active() const { return m_focused && !m_minimised; }
    void ToggleFullscreen();
    /// Frames a second the window's display shows; 60 when the display does not say.
    int RefreshRate() const;
    /// Whether a touch screen is attached.
    static bool HasTouchScreen();
    /// Whether the window fills the display (SDL's full-screen desktop mode).
    bool Fullscreen() const override;
    void SetFullscreen(bool on) override;
    /// Size of the drawable in pixels.
    int width() const;
    int height() const;
    void Swap();
    /// The drawn frame as RGBA rows from the top.
    std::vector<uint8_t> ReadPixels() const;
    /// The first connected gamepad, or null.
    _SDL_GameController* gamepad() const { return m_gamepad; }

private:
    Window() = default;

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    _SDL_GameController* m_gamepad = nullptr;
    bool m_focused = true;
    bool m_minimised = false;
    /// Lets go of the mouse, the finger and every key, as when the window loses the focus: the releases
    /// that will not come are sent as pointer releases now, off every button (they cancel, tap nothing).
    void LetGoOfEverything(WindowInput& in);

    bool m_mouseDown = false;
    int64_t m_finger = -1;  // the finger that holds the pointer, or -1
    int64_t m_touch = 0;    // the touch device of that finger
    enum Held { kLeft, kRight, kUp, kDown, kHeldKeys };
    bool m_keys[kHeldKeys][2] = {};  // per direction: the letter key, the arrow key
};

/// Writes RGBA rows from the top as a PNG file. False with a message when it cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace platform
