#include "platform/window/Window.h"

#include "platform/window/WindowIcon.h"

#include <SDL.h>
#include <epoxy/gl.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr float kStickDeadZone = 0.15f;  // of a gamepad axis

}  // namespace

std::unique_ptr<Window> Window::Open(const Settings& settings, std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // fingers come as touches only, not twice
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("no display can be opened: ") + SDL_GetError();
        SDL_Quit();
        return nullptr;
    }
    // Without a display SDL falls back to drawing off screen, where nobody would see the game: that counts
    // as no display unless asked for by name (SDL_VIDEODRIVER=offscreen).
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (!asked || !*asked) &&
        (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
        const char* display = SDL_getenv("DISPLAY");
        error = display && *display
                    ? std::string("the display ") + display + " cannot be opened"
                    : std::string("no display can be opened (no X11 or Wayland display is set)");
        SDL_Quit();
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    std::unique_ptr<Window> w(new Window());
    w->m_window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   settings.width, settings.height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->m_window) {
        error = std::string("the window cannot be opened: ") + SDL_GetError();
        return nullptr;
    }
    SetWindowIcon(w->m_window);
    w->m_context = SDL_GL_CreateContext(w->m_window);
    if (!w->m_context) {
        error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    for (int i = 0; i < SDL_NumJoysticks() && !w->m_gamepad; ++i)
        if (SDL_IsGameController(i)) w->m_gamepad = SDL_GameControllerOpen(i);
    return w;
}

Window::~Window() {
    if (m_gamepad) SDL_GameControllerClose(m_gamepad);
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return h;
}

void Window::ToggleFullscreen() { SetFullscreen(!Fullscreen()); }

bool Window::Fullscreen() const {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::SetFullscreen(bool on) {
    if (on != Fullscreen()) SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

WindowInput Window::Poll() {
    WindowInput in;
    int winW = 0, winH = 0;
    SDL_GetWindowSize(m_window, &winW, &winH);
    const float sx = winW > 0 ? static_cast<float>(width()) / static_cast<float>(winW) : 1;
    const float sy = winH > 0 ? static_cast<float>(height()) / static_cast<float>(winH) : 1;
    auto fromWindow = [&](int x, int y) {
        return Vec2(static_cast<float>(x) * sx, static_cast<float>(height()) - static_cast<float>(y) * sy);
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                in.quit = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m_focused = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) m_focused = true;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED) m_minimised = true;
                if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                    m_minimised = false;
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat) break;
                if (e.key.keysym.sym == SDLK_F11) {
                    ToggleFullscreen();
                    in.fullscreenToggled = true;
                }
                if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) in.enter = true;
                if (e.key.keysym.sym == SDLK_ESCAPE) in.escape = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT || m_finger >= 0) break;
                m_mouseDown = true;
                in.pointer.push_back({PointerEvent::Kind::Press, fromWindow(e.button.x, e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (m_mouseDown)
                    in.pointer.push_back({PointerEvent::Kind::Move, fromWindow(e.motion.x, e.motion.y)});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button != SDL_BUTTON_LEFT || !m_mouseDown) break;
                m_mouseDown = false;
                in.pointer.push_back({PointerEvent::Kind::Release, fromWindow(e.button.x, e.button.y)});
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Touch positions are fractions of the window; the first finger down holds the pointer.
                Vec2 p(e.tfinger.x * static_cast<float>(width()),
                       (1 - e.tfinger.y) * static_cast<float>(height()));
                auto id = static_cast<int64_t>(e.tfinger.fingerId);
                if (e.type == SDL_FINGERDOWN && m_finger < 0 && !m_mouseDown) {
                    m_finger = id;
                    in.pointer.push_back({PointerEvent::Kind::Press, p});
                } else if (id == m_finger && e.type == SDL_FINGERMOTION) {
                    in.pointer.push_back({PointerEvent::Kind::Move, p});
                } else if (id == m_finger && e.type == SDL_FINGERUP) {
                    m_finger = -1;
                    in.pointer.push_back({PointerEvent::Kind::Release, p});
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                if (!m_gamepad) m_gamepad = SDL_GameControllerOpen(e.cdevice.which);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                if (m_gamepad &&
                    SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(m_gamepad)) == e.cdevice.which) {
                    SDL_GameControllerClose(m_gamepad);
                    m_gamepad = nullptr;
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A) in.enter = true;
                if (e.cbutton.button == SDL_CONTROLLER_BUTTON_B) in.escape = true;
                break;
            default:
                break;
        }
    }
    return in;
}

Vec2 Window::HeldStick() const {
    const Uint8* k = SDL_GetKeyboardState(nullptr);
    Vec2 s(0);
    if (k[SDL_SCANCODE_A] || k[SDL_SCANCODE_LEFT]) s.x -= 1;
    if (k[SDL_SCANCODE_D] || k[SDL_SCANCODE_RIGHT]) s.x += 1;
    if (k[SDL_SCANCODE_W] || k[SDL_SCANCODE_UP]) s.y += 1;
    if (k[SDL_SCANCODE_S] || k[SDL_SCANCODE_DOWN]) s.y -= 1;
    if (s != Vec2(0)) return glm::normalize(s);
    if (m_gamepad) {
        Vec2 g(
            static_cast<float>(SDL_GameControllerGetAxis(m_gamepad, SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f,
            -static_cast<float>(SDL_GameControllerGetAxis(m_gamepad, SDL_CONTROLLER_AXIS_LEFTY)) / 32767.0f);
        float len = glm::length(g);
        if (len < kStickDeadZone) return Vec2(0);
        return g * (std::min(len, 1.0f) - kStickDeadZone) / ((1 - kStickDeadZone) * len);
    }
    return s;
}

void Window::Swap() { SDL_GL_SwapWindow(m_window); }

std::vector<uint8_t> Window::ReadPixels() const {
    const int w = width(), h = height();
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads from the bottom row up; PNG rows go from the top.
    std::vector<uint8_t> out(rows.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(&rows[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4,
                    &out[static_cast<size_t>(y) * w * 4]);
    // The window shows no transparency, whatever blending left in the alpha channel.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        error = "nothing was drawn";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot be written";
        return false;
    }
    return true;
}

}  // namespace platform
