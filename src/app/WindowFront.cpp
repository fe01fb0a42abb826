#include "app/WindowFront.h"

#include "app/Runner.h"
#include "flow/GameManager.h"
#include "presentation/UIManager.h"

#include "platform/audio/SdlAudio.h"
#include "platform/core/Scene.h"
#include "platform/haptics/GamepadRumble.h"
#include "platform/input/Joystick.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIRect.h"
#include "platform/window/Window.h"

#include <SDL.h>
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

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    auto i = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

double Round3(double x) {
    return std::round(x * 1000) / 1000;
}

/// The topmost shown, switched-on and interactable button under a pixel.
Button* ButtonAt(const Scene& scene, Vec2 p, float w, float h) {
    Button* hit = nullptr;
    for (Button* b : scene.FindObjectsOfType<Button>()) {
        if (!b->enabled() || !b->interactable) continue;
        const UIRect* r = b->gameObject().GetComponent<UIRect>();
        if (r && r->ScreenRect(w, h).Contains(p)) hit = b;  // later ones draw on top
    }
    return hit;
}

}  // namespace

std::unique_ptr<WindowFront> WindowFront::Open(const Options& options, std::string& error) {
    std::unique_ptr<WindowFront> f(new WindowFront());
    f->m_options = options;
    Window::Settings settings;
    const bool counted = !options.screenshotPath.empty() || options.frames;
    settings.vsync = !counted && !options.stats;
    f->m_window = Window::Open(settings, error);
    if (!f->m_window) return nullptr;
    f->m_renderer = std::make_unique<GlRenderer>();
    if (!f->m_renderer->Init(error)) return nullptr;

    std::string audioError;
    f->m_audio = SdlAudio::Open(audioError);
    if (f->m_audio)
        AudioBackend::SetCurrent(f->m_audio.get());
    else
        std::fprintf(stderr, "game: %s; the game plays muted\n", audioError.c_str());
    Window* window = f->m_window.get();
    f->m_rumble = std::make_unique<GamepadRumble>([window] { return window->gamepad(); });
    Haptics::SetBackend(f->m_rumble.get());
    f->m_lastTicks = SDL_GetPerformanceCounter();
    return f;
}

WindowFront::~WindowFront() {
    Haptics::SetBackend(nullptr);
    AudioBackend::SetCurrent(nullptr);
    m_audio.reset();
    m_renderer.reset();
    m_window.reset();
    SDL_Quit();
}

void WindowFront::DrawFrame(Scene& scene, float alpha) {
    const uint64_t start = SDL_GetPerformanceCounter();
    const int w = m_window->width(), h = m_window->height();
    StickOverlay stick;
    if (m_stickHeld) {
        stick.shown = true;
        stick.base = {m_stickBase[0], m_stickBase[1]};
        stick.knob = {m_stickKnob[0], m_stickKnob[1]};
        stick.radius = 0.11f * static_cast<float>(std::min(w, h));
    }
    m_renderer->Draw(scene, w, h, alpha, stick);
    if (!m_options.screenshotPath.empty()) m_lastPixels = m_window->ReadPixels();
    m_window->Swap();
    const uint64_t end = SDL_GetPerformanceCounter();
    ++m_framesDrawn;
    m_frameMs.push_back(static_cast<double>(end - start) * 1000.0 /
                        static_cast<double>(SDL_GetPerformanceFrequency()));
    m_drawCalls.push_back(m_renderer->stats().drawCalls);
    m_triangles.push_back(m_renderer->stats().triangles);
}

bool WindowFront::AfterFrame(Scene& scene) {
    if (m_stopped) return false;
    m_renderer->Capture(scene);
    const bool counted = !m_options.screenshotPath.empty() || m_options.frames;
    const uint64_t frameLimit = m_options.frames ? static_cast<uint64_t>(*m_options.frames) : 60;
    for (;;) {
        if (m_accumulator >= m_step) {
            m_accumulator -= m_step;
            return true;
        }
        WindowInput in = m_window->Poll();
        if (in.quit) {
            m_stopped = true;
            return false;
        }
        if (m_handPlay) {
            const float w = static_cast<float>(m_window->width()), h = static_cast<float>(m_window->height());
            GameManager* gm = GameManager::Instance();
            UIManager* ui = Singleton<UIManager>::Instance();
            const bool onStartMenu = ui && !ui->ifLevelActive;
            // The visible screen's main button: the start tap on the start menu, the next race after one.
            auto mainButton = [&] {
                if (gm && gm->isGameOver)
                    gm->Reload();
                else if (onStartMenu)
                    ui->StartGame();
            };
            if (in.enter) mainButton();
            const float radius = 0.11f * std::min(w, h);
            for (const PointerEvent& e : in.pointer) {
                if (e.kind == PointerEvent::Kind::Press) {
                    m_pressed = ButtonAt(scene, e.position, w, h);
                    if (m_pressed) continue;
                    if (onStartMenu || (gm && gm->isGameOver)) mainButton();
                    m_stickHeld = true;
                    m_stickBase[0] = m_stickKnob[0] = e.position.x;
                    m_stickBase[1] = m_stickKnob[1] = e.position.y;
                } else if (e.kind == PointerEvent::Kind::Move && m_stickHeld) {
                    Vec2 base(m_stickBase[0], m_stickBase[1]);
                    Vec2 d = e.position - base;
                    if (glm::length(d) > radius) d *= radius / glm::length(d);
                    m_stickKnob[0] = base.x + d.x;
                    m_stickKnob[1] = base.y + d.y;
                } else if (e.kind == PointerEvent::Kind::Release) {
                    if (Button* b = m_pressed.Get()) {
                        const UIRect* r = b->gameObject().GetComponent<UIRect>();
                        if (r && r->ScreenRect(w, h).Contains(e.position)) b->Click();
                    }
                    m_pressed = nullptr;
                    m_stickHeld = false;
                }
            }
            Vec2 held = m_window->HeldStick();
            if (held == Vec2(0) && m_stickHeld)
                held = (Vec2(m_stickKnob[0], m_stickKnob[1]) - Vec2(m_stickBase[0], m_stickBase[1])) / radius;
            Joystick::Current().SetRaw(held.x, held.y);
        }
        const uint64_t now = SDL_GetPerformanceCounter();
        const double elapsed =
            static_cast<double>(now - m_lastTicks) / static_cast<double>(SDL_GetPerformanceFrequency());
        m_lastTicks = now;
        if (!m_window->Active() && !counted) {
            // Lost focus or minimised: the game stands still until it comes back.
            if (!m_paused) scene.SendApplicationPause(true);
            m_paused = true;
            SDL_Delay(30);
            continue;
        }
        if (m_paused) {
            scene.SendApplicationPause(false);
            m_paused = false;
        }
        DrawFrame(scene, static_cast<float>(m_accumulator / m_step));
        if (counted && m_framesDrawn >= frameLimit) {
            m_stopped = true;
            return false;
        }
        m_accumulator += counted ? kScreenshotFrame : std::min(elapsed, kMaxCatchUp);
    }
}

void WindowFront::Play(Scene& scene) {
    m_handPlay = true;
    m_step = 0.02;
    Runner runner(scene, m_step);
    while (!m_stopped) {
        runner.Step();
        if (!AfterFrame(scene)) break;
    }
}

int WindowFront::Finish(std::ostream& out, std::ostream& err) {
    int code = 0;
    if (!m_options.screenshotPath.empty()) {
        std::string error;
        if (!WritePng(m_options.screenshotPath, m_window->width(), m_window->height(), m_lastPixels, error)) {
            err << "game: --screenshot " << m_options.screenshotPath << ": " << error << '\n';
            code = kExitBadCommandLine;
        }
    }
    if (m_options.stats) {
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
