/*
 * Opens an SDL window with an OpenGL 3.3 core context, turns SDL's events into one WindowInput per
 * Poll, and reads drawn frames back for PNG files. Poll also keeps what is held between calls
 * (mouse button, one finger, direction keys, gamepad), and HeldStick and PadStick answer from that
 * state. The mouse and the fingers share a single press: while one holds it, the others are
 * ignored. Points leave here in drawable pixels with the origin at the bottom left. SDL can lose a
 * release, so several places check whether a press is really still down and end it at kNowhere if
 * not.
 */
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
// Where a release that never came is made: off every button, so that it cancels the press, taps nothing.
const Vec2 kNowhere{NAN, NAN};

}  // namespace

// Returns null with `error` filled when a step fails. The SDL error text is copied before anything
// is shut down, as the shutdown may change it.
std::unique_ptr<Window> Window::Open(const Settings& settings, std::string& error) {
    // Both hints are set before SDL_Init, which is when SDL would install its signal handlers.
    // With this one, SIGINT and SIGTERM keep their usual effect instead of arriving as SDL_QUIT.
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
    // SDL uses these attributes when it creates the window and the context, so setting them any
    // later would have no effect on either.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // From here on a failed step just returns: destroying `w` closes whatever was made so far and
    // shuts down the subsystems started above, so these paths need no SDL_Quit.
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
    // Acts on the current context, so it has to follow SDL_GL_CreateContext, which makes the new
    // one current.
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    // Takes the first controller that opens; one that fails leaves m_gamepad null and the loop
    // tries the next. Those plugged in later come through Poll.
    for (int i = 0; i < SDL_NumJoysticks() && !w->m_gamepad; ++i)
        if (SDL_IsGameController(i)) w->m_gamepad = SDL_GameControllerOpen(i);
    return w;
}

// Each handle is checked because Open can give up halfway. The context goes before the window it
// draws to, and only the subsystems Open started are closed, so that sound, for one, can go on
// until ShutDownMedia.
Window::~Window() {
    if (m_gamepad) SDL_GameControllerClose(m_gamepad);
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

// The size in drawable pixels, which on a high-DPI display is larger than the window size SDL uses
// for mouse positions.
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

int Window::RefreshRate() const {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(m_window);
    // SDL gives a rate of 0 when it doesn't know it; that, and a display that cannot be queried,
    // count as 60 so that callers get a positive number.
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return mode.refresh_rate;
}

// Only direct devices count: SDL also lists trackpads as touch devices, and those are not screens.
bool Window::HasTouchScreen() {
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT) return true;
    return false;
}

void Window::ToggleFullscreen() { SetFullscreen(!Fullscreen()); }

bool Window::Fullscreen() const {
    // The desktop flag is made of two bits, one of them shared with SDL_WINDOW_FULLSCREEN, so the
    // masked value is compared with the whole flag; a non-zero test would also accept the other
    // fullscreen mode.
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void Window::SetFullscreen(bool on) {
    if (on != Fullscreen()) SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

namespace {

/// Which held direction a key steers, and whether it is the arrow of it; -1 for other keys.
int HeldDirection(SDL_Scancode code, bool& arrow) {
    // Scancodes name the key's place on the keyboard, so the WASD block stays where it is on other
    // layouts. The number returned is the row of m_keys, which HeldStick reads through kLeft,
    // kRight, kUp and kDown, so the two must agree.
    arrow = code == SDL_SCANCODE_LEFT || code == SDL_SCANCODE_RIGHT || code == SDL_SCANCODE_UP ||
            code == SDL_SCANCODE_DOWN;
    switch (code) {
        case SDL_SCANCODE_A:
        case SDL_SCANCODE_LEFT:
            return 0;
        case SDL_SCANCODE_D:
        case SDL_SCANCODE_RIGHT:
            return 1;
        case SDL_SCANCODE_W:
        case SDL_SCANCODE_UP:
            return 2;
        case SDL_SCANCODE_S:
        case SDL_SCANCODE_DOWN:
            return 3;
        default:
            return -1;
    }
}

/// Whether the touch device still reports the finger as down.
bool FingerStillDown(int64_t touch, int64_t finger) {
    // SDL reports no fingers for a touch device it no longer has, so a finger held on an unplugged
    // screen counts as lifted.
    const int n = SDL_GetNumTouchFingers(touch);
    for (int i = 0; i < n; ++i)
        if (const SDL_Finger* f = SDL_GetTouchFinger(touch, i); f && f->id == finger) return true;
    return false;
}

}  // namespace

// Ends the press and the held keys when the window loses focus or is hidden. NaN fails every
// comparison in a test like PixelRect::Contains, so a release at kNowhere lies in no rectangle.
// Clearing the state also makes Poll drop the real release if it still arrives. The gamepad stick
// needs nothing here, as it is read live.
void Window::LetGoOfEverything(WindowInput& in) {
    if (m_mouseDown) in.pointer.push_back({PointerEvent::Kind::Release, kNowhere});
    if (m_finger >= 0) in.pointer.push_back({PointerEvent::Kind::Release, kNowhere, true});
    m_mouseDown = false;
    m_finger = -1;
    for (auto& keys : m_keys) keys[0] = keys[1] = false;
    in.lostFocus = true;
}

WindowInput Window::Poll() {
    WindowInput in;
    int winW = 0, winH = 0;
    SDL_GetWindowSize(m_window, &winW, &winH);
    // Mouse events use window units, which may be coarser than pixels: a window 800 wide with a
    // drawable 1600 wide gives sx = 2, so x = 100 becomes 200. A window of size 0 gets a factor of
    // 1 instead of a division by zero.
    const float sx = winW > 0 ? static_cast<float>(width()) / static_cast<float>(winW) : 1;
    const float sy = winH > 0 ? static_cast<float>(height()) / static_cast<float>(winH) : 1;
    // SDL's y grows downwards, so it is scaled and then taken from the height: with 1200 pixels
    // and sy = 2, y = 100 becomes 1000.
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
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SHOWN ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    in.exposed = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) m_focused = false;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) m_focused = true;
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    m_minimised = true;
                if (e.window.event == SDL_WINDOWEVENT_RESTORED || e.window.event == SDL_WINDOWEVENT_SHOWN)
                    m_minimised = false;
                // Releases made while the window is away go elsewhere: what is held now is let go.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN)
                    LetGoOfEverything(in);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                bool arrow = false;
                const int dir = HeldDirection(e.key.keysym.scancode, arrow);
                // The letter and the arrow of a direction are kept apart, so letting go of A while
                // the left arrow is down still steers left.
                if (dir >= 0) m_keys[dir][arrow ? 1 : 0] = e.type == SDL_KEYDOWN;
                if (e.type == SDL_KEYUP) break;
                // Keys while the mouse is held: if the system sees its button up, the release was lost
                // (it went to another window), and the keys must not yield to a press that is over.
                if (m_mouseDown && !(SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK)) {
                    m_mouseDown = false;
                    in.pointer.push_back({PointerEvent::Kind::Release, kNowhere});
                }
                // Focus and command keys go by keycode, the key's meaning in the current layout,
                // unlike the steering keys above.
                const SDL_Keycode key = e.key.keysym.sym;
                // Held arrows and Tab repeat the focus move, as in any list.
                if (key == SDLK_UP) in.focus.push_back(FocusMove::Up);
                if (key == SDLK_DOWN) in.focus.push_back(FocusMove::Down);
                if (key == SDLK_LEFT) in.focus.push_back(FocusMove::Left);
                if (key == SDLK_RIGHT) in.focus.push_back(FocusMove::Right);
                if (key == SDLK_TAB)
                    in.focus.push_back(e.key.keysym.mod & KMOD_SHIFT ? FocusMove::Previous : FocusMove::Next);
                // What follows acts once per press; otherwise holding F11 would flip the window in
                // and out of fullscreen.
                if (e.key.repeat) break;
                if (key == SDLK_F11) {
                    ToggleFullscreen();
                    in.fullscreenToggled = true;
                }
                if (key == SDLK_RETURN || key == SDLK_KP_ENTER) in.enter = true;
                if (key == SDLK_ESCAPE) in.escape = true;
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button != SDL_BUTTON_LEFT) break;
                // A held finger the device no longer knows lost its release: the mouse takes over.
                if (m_finger >= 0 && !FingerStillDown(m_touch, m_finger)) {
                    in.pointer.push_back({PointerEvent::Kind::Release, kNowhere, true});
                    m_finger = -1;
                }
                // A finger holds the press, so the click is dropped whole: m_mouseDown stays
                // false, and its motion and release are skipped too.
                if (m_finger >= 0) break;
                m_mouseDown = true;
                in.pointer.push_back({PointerEvent::Kind::Press, fromWindow(e.button.x, e.button.y)});
                break;
            case SDL_MOUSEMOTION:
                if (!m_mouseDown) break;
                if (e.motion.state & SDL_BUTTON_LMASK) {
                    in.pointer.push_back({PointerEvent::Kind::Move, fromWindow(e.motion.x, e.motion.y)});
                } else {
                    // The button is up though its release never came: let go here.
                    m_mouseDown = false;
                    in.pointer.push_back({PointerEvent::Kind::Release, kNowhere});
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // A release without a recorded press is dropped, either because the press was
                // refused or because it has already been ended at kNowhere.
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
                // A held finger the device no longer knows lost its release: the new one takes over.
                if (e.type == SDL_FINGERDOWN && m_finger >= 0 && id != m_finger &&
                    !FingerStillDown(m_touch, m_finger)) {
                    in.pointer.push_back({PointerEvent::Kind::Release, kNowhere, true});
                    m_finger = -1;
                }
                // A further finger is ignored while the press is held: its id differs from
                // m_finger, so its motion and release match no branch below either. The touch
                // device is kept with the id because FingerStillDown needs both.
                if (e.type == SDL_FINGERDOWN && m_finger < 0 && !m_mouseDown) {
                    m_finger = id;
                    m_touch = static_cast<int64_t>(e.tfinger.touchId);
                    in.pointer.push_back({PointerEvent::Kind::Press, p, true});
                } else if (id == m_finger && e.type == SDL_FINGERMOTION) {
                    in.pointer.push_back({PointerEvent::Kind::Move, p, true});
                } else if (id == m_finger && e.type == SDL_FINGERUP) {
                    m_finger = -1;
                    in.pointer.push_back({PointerEvent::Kind::Release, p, true});
                }
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // Here `which` is a device index, as SDL_GameControllerOpen expects; in the
                // removal event below it is an instance id, hence the different comparison there.
                // A second controller is left alone while one is open.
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
                // The buttons set the same fields as Return, Escape and the arrow keys, so menus
                // need no separate path for a gamepad. SDL does not repeat controller buttons, so
                // a held D-pad moves the focus once.
                switch (e.cbutton.button) {
                    case SDL_CONTROLLER_BUTTON_A:
                        in.enter = true;
                        break;
                    case SDL_CONTROLLER_BUTTON_B:
                        in.escape = true;
                        break;
                    case SDL_CONTROLLER_BUTTON_START:
                        in.pause = true;
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_UP:
                        in.focus.push_back(FocusMove::Up);
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
                        in.focus.push_back(FocusMove::Down);
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
                        in.focus.push_back(FocusMove::Left);
                        break;
                    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
                        in.focus.push_back(FocusMove::Right);
                        break;
                    default:
                        break;
                }
                break;
            default:
                break;
        }
    }
    // A held finger the touch device no longer reports has lost its release: let go of it now.
    if (m_finger >= 0 && !FingerStillDown(m_touch, m_finger)) {
        // This waits until the queue is empty because SDL's finger list can be ahead of its
        // events: a finger may be gone from the list while its SDL_FINGERUP is still queued, and
        // that one should end the press at its real point.
        in.pointer.push_back({PointerEvent::Kind::Release, kNowhere, true});
        m_finger = -1;
    }
    return in;
}

// Opposite keys cancel out, and a sum of zero hands over to the gamepad; any other sum outranks
// it. Normalising keeps diagonals from being faster: up and right give about (0.71, 0.71), not (1,
// 1). The zero test also keeps normalize from dividing by zero.
Vec2 Window::HeldStick() const {
    auto held = [&](int dir) { return m_keys[dir][0] || m_keys[dir][1]; };
    Vec2 s(0);
    if (held(kLeft)) s.x -= 1;
    if (held(kRight)) s.x += 1;
    if (held(kUp)) s.y += 1;
    if (held(kDown)) s.y -= 1;
    if (s != Vec2(0)) return glm::normalize(s);
    return PadStick();
}

Vec2 Window::PadStick() const {
    if (!m_gamepad) return Vec2(0);
    // SDL's stick y is positive downwards, so it is negated to match the y-up direction of the
    // keys.
    Vec2 g(static_cast<float>(SDL_GameControllerGetAxis(m_gamepad, SDL_CONTROLLER_AXIS_LEFTX)) / 32767.0f,
           -static_cast<float>(SDL_GameControllerGetAxis(m_gamepad, SDL_CONTROLLER_AXIS_LEFTY)) / 32767.0f);
    float len = glm::length(g);
    if (len < kStickDeadZone) return Vec2(0);
    // Rescales the length so the stick starts from 0 at the edge of the dead zone instead of
    // jumping to 0.15: a length of 0.575 gives (0.575 - 0.15) / 0.85 = 0.5, and 1 gives 1. Corners
    // longer than 1 are capped, and dividing by len keeps the direction.
    return g * (std::min(len, 1.0f) - kStickDeadZone) / ((1 - kStickDeadZone) * len);
}

void Window::Swap() { SDL_GL_SwapWindow(m_window); }

// Returns the frame as RGBA bytes, top row first, the layout WritePng takes. It reads the back
// buffer of the current context, so it belongs after drawing and before Swap, which leaves that
// buffer's contents undefined.
std::vector<uint8_t> Window::ReadPixels() const {
    const int w = width(), h = height();
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * 4);
    // Rows must be packed without gaps to fit `rows`: with an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12 and GL would write past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads from the bottom row up; PNG rows go from the top.
    std::vector<uint8_t> out(rows.size());
    // With h = 3, output row 0 is copied from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < h; ++y)
        std::copy_n(&rows[static_cast<size_t>(h - 1 - y) * w * 4], static_cast<size_t>(w) * 4,
                    &out[static_cast<size_t>(y) * w * 4]);
    // The window shows no transparency, whatever blending left in the alpha channel.
    for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;
    return out;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    // The encoder reads width * height * 4 bytes without knowing the buffer's size, so a short
    // buffer is turned away here, as is the empty one ReadPixels gives for a window of size 0. The
    // messages leave out the path, so a caller that wants it shown adds it.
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
