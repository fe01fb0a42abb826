#include "app/WindowFront.h"

#include "app/Runner.h"
#include "flow/GameManager.h"
#include "presentation/CameraFollow.h"
#include "presentation/PauseMenu.h"
#include "presentation/SettingsPanel.h"
#include "presentation/UIManager.h"

#include "platform/audio/SdlAudio.h"
#include "platform/core/Scene.h"
#include "platform/haptics/GamepadRumble.h"
#include "platform/input/Joystick.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UIRect.h"
#include "platform/window/FrameClock.h"
#include "platform/window/Window.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

using namespace platform;

namespace app {
namespace {

constexpr double kScreenshotFrame = 1.0 / 60.0;  // the steady clock of a screenshot or a counted run
constexpr double kMaxCatchUp = 0.25;             // seconds of simulation one slow frame may ask for
constexpr uint64_t kUnsavedRetryFrames = 120;    // frames drawn between tries to save what is unsaved
constexpr double kUnsavedLinger = 6.0;           // seconds a closed window still tells what is lost
constexpr size_t kUnsavedChangesShown = 3;       // lost changes named on screen; the rest are counted
constexpr float kPadStickPush = 0.5f;     // of the pad's stick, past its dead zone, that moves the focus
constexpr double kPadRepeatFirst = 0.45;  // seconds the stick is held before the focus moves again
constexpr double kPadRepeat = 0.2;        // seconds between the moves after that
constexpr const char* kClickHint = "Click START or press Enter";

/// The on-screen words for a report of unsaved changes: a headline, where they were to go, and what is lost,
/// one change a line.
std::string UnsavedNotice(const std::string& report) {
    std::vector<std::string> lines;
    // The `<=` makes an empty report yield one empty line, so lines.front() below is valid. For
    // "a\nb" the starts are 0 and 2, and the next one, 4, is past the end.
    for (size_t start = 0; start <= report.size();) {
        size_t end = report.find('\n', start);
        if (end == std::string::npos) end = report.size();
        std::string line = report.substr(start, end - start);
        // On a blank line find_first_not_of gives npos, and the erase then empties the line.
        line.erase(0, line.find_first_not_of(' '));
        lines.push_back(line);
        start = end + 1;
    }
    std::string text = "Progress is not being saved\n";
    // "N change(s) could not be saved to 'file':" on two lines, the file on its own.
    if (size_t to = lines.front().find(" to "); to != std::string::npos)
        text += lines.front().substr(0, to + 3) + "\n" + lines.front().substr(to + 4);
    else
        text += lines.front();
    // The first line is the report's headline, so the changes start at index 1. With five of them,
    // three are listed and "and 2 more" follows.
    const size_t changes = lines.size() - 1;
    for (size_t i = 0; i < changes && i < kUnsavedChangesShown; ++i) text += "\n" + lines[i + 1];
    if (changes > kUnsavedChangesShown)
        text += "\nand " + std::to_string(changes - kUnsavedChangesShown) + " more";
    return text;
}

// Takes a copy, so sorting leaves the caller's samples in drawing order. An even count averages
// the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // Picks an actual sample by rank without interpolating: for 150 samples and p = 0.99, 148.5
    // rounds up to 149, which is index 148. p has to be above 0 for the subtraction to stay in
    // range.
    auto i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

double Round3(double x) { return std::round(x * 1000) / 1000; }

/// Taps the middle of the button through the pointer, as a click there would. Returns whether it ran.
bool TapOn(Pointer& pointer, const Button* b) {
    const Vec2 screen = pointer.screenSize();
    const UIRect* rect = b ? b->gameObject().GetComponent<UIRect>() : nullptr;
    if (!rect) return false;
    PixelRect r = rect->ScreenRect(screen.x, screen.y);
    return pointer.Tap(r.x + r.width / 2, screen.y - (r.y + r.height / 2));  // from the top left
}

/// Taps the reachable button bound to the first of `operations` that has one. Returns whether one ran.
bool TapFirst(Pointer& pointer, std::initializer_list<const char*> operations) {
    const auto buttons = FocusNav::Reachable(pointer);
    for (const char* op : operations)
        for (Button* b : buttons)
            if (std::find(b->bindings.begin(), b->bindings.end(), op) != b->bindings.end())
                return TapOn(pointer, b);
    return false;
}

/// A race is on and not paused: the keys and the pad steer instead of moving the focus.
bool Racing() {
    const UIManager* ui = Singleton<UIManager>::Instance();
    const PauseMenu* pause = Singleton<PauseMenu>::Instance();
    return ui && ui->ifLevelActive && !(pause && pause->paused());
}

}  // namespace

std::unique_ptr<WindowFront> WindowFront::Open(const Options& options, std::string& error) {
    std::unique_ptr<WindowFront> f(new WindowFront());
    f->m_options = options;
    Window::Settings settings;
    const bool counted = !options.screenshotPath.empty() || options.frames;
    settings.vsync = !counted && !options.stats;
    if (options.windowSize)
        settings.width = options.windowSize->first, settings.height = options.windowSize->second;
    f->m_window = Window::Open(settings, error);
    if (!f->m_window) return nullptr;
    f->m_renderer = std::make_unique<GlRenderer>();
    if (!f->m_renderer->Init(error)) return nullptr;
    // A screen that does not move is not drawn again; counted frames and measured ones are all drawn.
    f->m_renderer->SetSkipStill(!counted && !options.stats);
    Display::SetCurrent(f->m_window.get());
    // A size asked for on the command line wins over the remembered full screen.
    if (!options.windowSize) SettingsPanel::ApplyStoredFullscreen();

    std::string audioError;
    f->m_audio = SdlAudio::Open(audioError);
    if (f->m_audio)
        AudioBackend::SetCurrent(f->m_audio.get());
    else
        std::fprintf(stderr, "game: %s; the game plays muted\n", audioError.c_str());
    Window* window = f->m_window.get();
    f->m_rumble = std::make_unique<GamepadRumble>([window] { return window->gamepad(); });
    Haptics::SetBackend(f->m_rumble.get());
    f->m_lastTicks = frameclock::Ticks();
    return f;
}

WindowFront::~WindowFront() {
    Haptics::SetBackend(nullptr);
    AudioBackend::SetCurrent(nullptr);
    Display::SetCurrent(nullptr);
    m_audio.reset();
    m_renderer.reset();
    m_window.reset();
    ShutDownMedia();
}

void WindowFront::DrawFrame(Scene& scene, float alpha) {
    const uint64_t start = frameclock::Ticks();
    const int w = m_window->width(), h = m_window->height();
    StickOverlay stick;
    if (m_stickHeld) {
        stick.shown = true;
        stick.base = {m_stickBase[0], m_stickBase[1]};
        stick.knob = {m_stickKnob[0], m_stickKnob[1]};
        stick.radius = m_stickRadius;
    }
    // The racer the camera follows is kept in sight: what stands between them is faded.
    if (Camera* camera = Camera::Main(scene))
        if (const auto* follow = camera->gameObject().GetComponent<CameraFollow>())
            m_renderer->SetFocus(follow->target);
    ++m_framesDrawn;
    if (!m_renderer->Draw(scene, w, h, alpha, stick)) return;  // the same picture is on screen already
    if (!m_options.screenshotPath.empty()) m_lastPixels = m_window->ReadPixels();
    m_window->Swap();
    const uint64_t end = frameclock::Ticks();
    m_frameMs.push_back(static_cast<double>(end - start) * 1000.0 / frameclock::TicksPerSecond());
    m_drawCalls.push_back(m_renderer->stats().drawCalls);
    m_triangles.push_back(m_renderer->stats().triangles);
}

bool WindowFront::Paused() {
    const PauseMenu* pause = Singleton<PauseMenu>::Instance();
    return pause && pause->paused();
}

bool WindowFront::AfterFrame(Scene& scene) {
    if (m_stopped) return false;
    m_renderer->Capture(scene);
    const bool counted = !m_options.screenshotPath.empty() || m_options.frames;
    const uint64_t frameLimit = m_options.frames ? static_cast<uint64_t>(*m_options.frames) : 60;
    for (bool drawn = false;;) {
        const bool paused = Paused();
        if (!paused && m_accumulator >= m_step) {
            m_accumulator -= m_step;
            return true;
        }
        // In play by hand the caller skips the game's frame while paused; a watched race waits here.
        if (paused && drawn && m_handPlay) return true;
        WindowInput in = m_window->Poll();
        in.enter = in.enter || m_fed.enter;
        in.escape = in.escape || m_fed.escape;
        in.pointer.insert(in.pointer.begin(), m_fed.pointer.begin(), m_fed.pointer.end());
        m_fed = {};
        if (in.quit) {
            m_stopped = true;
            return false;
        }
        if (m_handPlay && in.fullscreenToggled) SettingsPanel::RememberFullscreen();
        if (in.exposed) m_renderer->RedrawNext();
        if (m_handPlay)
            HandInput(scene, in);
        else
            WatchInput(scene, in);
        const uint64_t now = frameclock::Ticks();
        const double elapsed = static_cast<double>(now - m_lastTicks) / frameclock::TicksPerSecond();
        m_lastTicks = now;
        if (!m_window->Active() && !counted) {
            // Lost focus or minimised: the game stands still until it comes back.
            if (!m_paused) scene.SendApplicationPause(true);
            if (m_audio) m_audio->SetPaused(true);
            m_paused = true;
            frameclock::Sleep(30);
            continue;
        }
        if (m_paused) {
            scene.SendApplicationPause(false);
            if (m_audio) m_audio->SetPaused(false);
            m_paused = false;
        }
        ShowUnsaved(scene);
        // The time since the last drawn frame moves both the simulation and the drawing's own fades.
        const double advance = counted ? kScreenshotFrame : std::min(elapsed, kMaxCatchUp);
        m_renderer->SetFrameTime(static_cast<float>(advance));
        DrawFrame(scene, Paused() ? 1.0f : static_cast<float>(m_accumulator / m_step));
        drawn = true;
        if (Paused()) ++m_pausedFrames;
        if (counted && m_framesDrawn >= frameLimit) {
            m_stopped = true;
            return false;
        }
        if (!counted) CapFrameRate();
        // Paused, the game's time stands still: nothing is owed to the simulation.
        if (!Paused()) m_accumulator += advance;
    }
}

void WindowFront::CapFrameRate() {
    const double frequency = frameclock::TicksPerSecond();
    const auto period = static_cast<uint64_t>(frequency / std::max(m_window->RefreshRate(), 1));
    const uint64_t now = frameclock::Ticks();
    // A swap that waited for the display already took its frame; one that came back at once sleeps here.
    if (m_frameDue > now) {
        frameclock::Sleep(static_cast<int>(static_cast<double>(m_frameDue - now) * 1000.0 / frequency));
        m_frameDue += period;
    } else {
        m_frameDue = now + period;
    }
}

// Returns at once when nothing is unsaved and no notice is up. Otherwise the report is renewed at
// the first call, on `retryNow`, or kUnsavedRetryFrames after the last check; in between, the
// previous text stands.
void WindowFront::ShowUnsaved(Scene& scene, bool retryNow) {
    Store& store = Store::Current();
    if (!store.HasUnsavedChanges() && !m_unsavedNotice) return;
    // Saving is tried again now and then; what it still cannot take stays named on screen.
    if (retryNow || !m_unsavedNotice || m_framesDrawn >= m_unsavedChecked + kUnsavedRetryFrames) {
        m_unsavedChecked = m_framesDrawn;
        m_unsavedText = store.HasUnsavedChanges() ? store.UnsavedReport() : std::string();
    }
    // An empty text means that nothing is left unsaved, so the notice is taken down.
    if (m_unsavedText.empty()) {
        if (GameObject* notice = m_unsavedNotice.Get()) scene.Destroy(*notice);
        m_unsavedNotice = nullptr;
        return;
    }
    GameObject* notice = m_unsavedNotice.Get();
    // Built when there is none, which includes a notice that went away with its scene.
    if (!notice) {
        notice = &scene.CreateObject("UnsavedNotice");
        Canvas& canvas = notice->AddComponent<Canvas>();
        canvas.sortingOrder = 1000;  // over every screen of the game
        notice->AddComponent<UIRect>().Stretch();
        GameObject& box = scene.CreateObject("UnsavedNoticeBox", &notice->transform());
        UIRect& rect = box.AddComponent<UIRect>();
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 0};
        rect.pivot = {0.5f, 0};
        rect.anchoredPosition = {0, 8};
        rect.sizeDelta = {-16, 200};
        box.AddComponent<Panel>().backgroundColor = Color{0.55f, 0.08f, 0.06f, 0.92f};
        Label& label = box.AddComponent<Label>();
        label.fontSize = 23;
        label.color = Color{1, 1, 1, 1};
        m_unsavedNotice = notice;
    }
    // The label sits on the child box, not on the canvas object, so it is looked for among the
    // children. A new notice gets its first text here too.
    for (GameObject* child : notice->transform().children())
        if (Label* label = child->GetComponent<Label>()) label->text = UnsavedNotice(m_unsavedText);
}

void WindowFront::LingerOnUnsaved(Scene& scene) {
    const bool counted = !m_options.screenshotPath.empty() || m_options.frames;
    if (counted || !Store::Current().HasUnsavedChanges()) return;
    ShowUnsaved(scene, true);
    if (!m_unsavedNotice) return;
    const uint64_t start = frameclock::Ticks();
    const double frequency = frameclock::TicksPerSecond();
    while (static_cast<double>(frameclock::Ticks() - start) / frequency < kUnsavedLinger) {
        if (m_window->Poll().quit) break;
        m_renderer->Capture(scene);
        DrawFrame(scene, 1);
        frameclock::Sleep(16);
    }
}

void WindowFront::HandInput(Scene& scene, const WindowInput& in) {
    const float w = static_cast<float>(m_window->width()), h = static_cast<float>(m_window->height());
    m_pointer->SetScreenSize(w, h);
    WindowInput keys = in;
    PauseMenu* pause = Singleton<PauseMenu>::Instance();
    if (!in.pointer.empty()) m_focus.Hide();  // the mouse or a finger took over
    if (pause && in.lostFocus) pause->Pause();
    const bool racing = Racing();
    PadStickMoves(keys, racing);
    if (racing) {
        // Escape, the pad's Start or the HUD's pause button stop the race.
        if (pause && (keys.escape || keys.pause)) pause->Pause();
    } else {
        for (FocusMove move : keys.focus) m_focus.Move(*m_pointer, move);
        // Escape goes back: out of the settings or the shop, or on from the pause; Start resumes too.
        if (keys.escape)
            TapFirst(*m_pointer, {"SettingsPanel.CancelReset", "UIManager.SettingsDisable",
                                  "UIManager.ShopDisable", "PauseMenu.Resume"});
        else if (keys.pause && pause && pause->paused())
            TapFirst(*m_pointer, {"PauseMenu.Resume"});
        else if (keys.enter && m_focus.shown())
            TapOn(*m_pointer, m_focus.Focused(*m_pointer));
        else if (keys.enter)
            // Before the ring shows, Enter is the screen's main button (never BUY, which spends coins).
            TapOn(*m_pointer, FocusNav::MainButton(FocusNav::Reachable(*m_pointer)));
        if (keys.enter || keys.escape) m_focus.Show();
    }
    for (const PointerEvent& e : in.pointer) {
        const float x = e.position.x, y = h - e.position.y;  // the pointer measures from the top left
        if (e.kind == PointerEvent::Kind::Press) {
            m_pointer->Press(x, y);
            m_stickBase[0] = e.position.x, m_stickBase[1] = e.position.y;
        } else if (e.kind == PointerEvent::Kind::Move) {
            m_pointer->Move(x, y);
        } else {
            m_pointer->Release(x, y);
        }
    }
    m_stickHeld = m_pointer->target() == Pointer::Target::PlayArea;
    Joystick& stick = Joystick::Current();
    const Canvas* canvas = scene.FindObjectOfType<Canvas>();
    const float scale = canvas ? canvas->ScaleFactor(w, h) : 1.0f;
    if (m_stickHeld) {
        const float radius = m_pointer->joystickRadius * scale;
        m_stickKnob[0] = m_stickBase[0] + stick.RawX() * radius;
        m_stickKnob[1] = m_stickBase[1] + stick.RawY() * radius;
        m_stickRadius = radius;
    }
    // Keys and the gamepad stick drive the same joystick while no finger or mouse does.
    const Vec2 held = m_window->HeldStick();
    if (!m_stickHeld && (held != Vec2(0) || m_keysHeld)) stick.SetRaw(held.x, held.y);
    m_keysHeld = held != Vec2(0);
    // No ring while racing: the keys steer then.
    if (Racing()) m_focus.Hide();
    m_focus.UpdateRing(scene, *m_pointer, scale);
    ShowStartHint(in);
}

void WindowFront::WatchInput(Scene& scene, const WindowInput& in) {
    PauseMenu* pause = Singleton<PauseMenu>::Instance();
    if (!pause) return;
    // The pointer reaches the pause button and RESUME alone: the race is not the person's to play.
    bool pauseTapped = false, resumeTapped = false;
    Pointer pointer(scene);
    const float h = static_cast<float>(m_window->height());
    pointer.SetScreenSize(static_cast<float>(m_window->width()), h);
    for (const PointerEvent& e : in.pointer) {
        Button* b = nullptr;
        if (e.kind != PointerEvent::Kind::Release ||
            pointer.HitTest(e.position.x, h - e.position.y, &b) != Pointer::Target::Button || !b)
            continue;
        auto bound = [b](const char* op) {
            return std::find(b->bindings.begin(), b->bindings.end(), op) != b->bindings.end();
        };
        pauseTapped = pauseTapped || bound("PauseMenu.Pause");
        resumeTapped = resumeTapped || bound("PauseMenu.Resume");
    }
    if (pause->paused()) {
        if (in.escape || in.enter || in.pause || resumeTapped) pause->Resume();
    } else if (in.escape || in.pause || in.lostFocus || pauseTapped) {
        pause->Pause(true);
    }
}

void WindowFront::PadStickMoves(WindowInput& in, bool racing) {
    const Vec2 stick = racing ? Vec2(0) : m_window->PadStick();
    int direction = -1;
    if (glm::length(stick) >= kPadStickPush)
        direction = std::fabs(stick.x) > std::fabs(stick.y) ? (stick.x > 0 ? 3 : 2) : (stick.y > 0 ? 0 : 1);
    const uint64_t now = frameclock::Ticks();
    const auto frequency = frameclock::TicksPerSecond();
    const FocusMove moves[] = {FocusMove::Up, FocusMove::Down, FocusMove::Left, FocusMove::Right};
    if (direction >= 0 && direction != m_padDirection) {
        in.focus.push_back(moves[direction]);
        m_padRepeat = now + static_cast<uint64_t>(kPadRepeatFirst * frequency);
    } else if (direction >= 0 && now >= m_padRepeat) {
        in.focus.push_back(moves[direction]);
        m_padRepeat = now + static_cast<uint64_t>(kPadRepeat * frequency);
    }
    m_padDirection = direction;
}

void WindowFront::ShowStartHint(const WindowInput& in) {
    const UIManager* ui = Singleton<UIManager>::Instance();
    GameObject* hint = ui ? ui->taptostart.Get() : nullptr;
    Label* label = hint ? hint->GetComponent<Label>() : nullptr;
    if (!label) return;
    if (m_touchHint < 0) {
        m_tapHint = label->text;
        m_touchHint = Window::HasTouchScreen() ? 1 : 0;
    }
    // The device last used decides: a finger asks for a tap, the mouse or a key for a click or Enter.
    if (!in.pointer.empty()) m_touchHint = in.pointer.back().finger ? 1 : 0;
    if (!in.focus.empty() || in.enter) m_touchHint = 0;
    label->text = m_touchHint ? m_tapHint : kClickHint;
}

void WindowFront::BeginHandPlay(Scene& scene) {
    m_handPlay = true;
    m_pointer = std::make_unique<Pointer>(scene);
}

// Collects input until the next poll in AfterFrame takes it. Several calls add up: the keys stay
// set and the pointer events keep their order.
void WindowFront::Feed(const WindowInput& in) {
    m_fed.enter = m_fed.enter || in.enter;
    m_fed.escape = m_fed.escape || in.escape;
    m_fed.pointer.insert(m_fed.pointer.end(), in.pointer.begin(), in.pointer.end());
}

void WindowFront::Play(Scene& scene) {
    BeginHandPlay(scene);
    m_step = 0.02;
    Runner runner(scene, m_step);
    while (!m_stopped) {
        if (!Paused()) runner.Step();
        if (!AfterFrame(scene)) break;
    }
    LingerOnUnsaved(scene);
}

void WindowFront::ShowUntilClosed(Scene& scene) {
    const bool counted = !m_options.screenshotPath.empty() || m_options.frames;
    // A counted run draws nothing more here, so its pixels and statistics stay as they were.
    if (!counted) {
        Runner runner(scene, m_step);
        while (!m_stopped) {
            runner.Step();
            if (!AfterFrame(scene)) break;
        }
    }
    LingerOnUnsaved(scene);
}

int WindowFront::Finish(std::ostream& out, std::ostream& err) {
    int code = 0;
    if (!m_options.screenshotPath.empty()) {
        std::string error;
        // A failed write is reported and sets the exit code, but the statistics below are still
        // printed.
        if (!WritePng(m_options.screenshotPath, m_window->width(), m_window->height(), m_lastPixels, error)) {
            err << "game: --screenshot " << m_options.screenshotPath << ": " << error << '\n';
            code = kExitBadCommandLine;
        }
    }
    if (m_options.stats) {
        // Converted to double because Median works on doubles. With no frames drawn, the figures
        // come out as 0.
        std::vector<double> calls(m_drawCalls.begin(), m_drawCalls.end());
        std::vector<double> tris(m_triangles.begin(), m_triangles.end());
        nlohmann::ordered_json j = {
            {"frames", m_framesDrawn},
            {"frame_ms_median", Round3(Median(m_frameMs))},
            {"frame_ms_p99", Round3(Percentile(m_frameMs, 0.99))},
            {"draw_calls_median", Median(calls)},
            {"draw_calls_max", calls.empty() ? 0 : *std::max_element(calls.begin(), calls.end())},
            {"triangles_median", Median(tris)}};
        out << j.dump() << '\n';
    }
    return code;
}

}  // namespace app
