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
};

/// What happened since the last poll.
struct WindowInput {
    bool quit = false;
    bool enter = false;              // Enter, keypad Enter or the gamepad's south button
    bool fullscreenToggled = false;  // F11 switched full screen on or off
    bool escape = false;             // Escape or the gamepad's east button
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
    /// y forward.
    Vec2 HeldStick() const;
    /// False while the window is minimised or has lost the focus: the game pauses.
    bool Active() const { return m_focused && !m_minimised; }
    void ToggleFullscreen();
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
    bool m_mouseDown = false;
    int64_t m_finger = -1;  // the finger that holds the pointer, or -1
};

/// Writes RGBA rows from the top as a PNG file. False with a message when it cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

}  // namespace platform
