// Drawing a full course (three floors, five AI racers, mid-race) at 540 x 960, against a reference frame of
// 2000 lit cubes in one instanced call measured in the same run. Needs a display (Xvfb works: Mesa's
// software GL). Fails when the course frame takes more than 30 draw calls or more than a third of the
// reference frame's median time, or when the course drew next to nothing.
#include "app/Race.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"
#include "presentation/CameraFollow.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/store/Store.h"
#include "platform/window/Window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kWidth = 540, kHeight = 960;
constexpr int kReferenceCubes = 2000;

struct Setup {
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<platform::GlRenderer> renderer;
    std::unique_ptr<platform::Scene> scene;
    std::vector<double> courseMs, referenceMs;
    std::vector<double> courseSubmitMs, referenceSubmitMs;  // until the draw calls are handed over
    platform::FrameStats course;
};

Setup* g_setup = nullptr;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

/// Times one frame to the end of the GPU's work; `submitMs` gets the part until every call is handed over
/// (a software driver shades vertices and sorts triangles into tiles then, and rasterises after).
template <class F>
double TimedMs(F&& draw, double& submitMs) {
    auto start = std::chrono::steady_clock::now();
    draw();
    submitMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_DrawCourse(benchmark::State& state) {
    Setup& s = *g_setup;
    double submit = 0;
    for (auto _ : state) {
        s.courseMs.push_back(TimedMs([&] { s.renderer->Draw(*s.scene, kWidth, kHeight, 0.5f); }, submit));
        s.course = s.renderer->stats();
    }
    state.counters["draw_calls"] = s.course.drawCalls;
    state.counters["triangles"] = static_cast<double>(s.course.triangles);
}
BENCHMARK(BM_DrawCourse)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_DrawReferenceCubes(benchmark::State& state) {
    Setup& s = *g_setup;
    double submit = 0;
    for (auto _ : state)
        s.referenceMs.push_back(
            TimedMs([&] { s.renderer->DrawReferenceCubes(kReferenceCubes, kWidth, kHeight); }, submit));
    state.counters["triangles"] = static_cast<double>(s.renderer->stats().triangles);
}
BENCHMARK(BM_DrawReferenceCubes)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Setup setup;
    g_setup = &setup;
    std::string error;
    platform::Window::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.vsync = false;
    setup.window = platform::Window::Open(settings, error);
    if (!setup.window) {
        std::fprintf(stderr, "bench_draw: %s (run it under Xvfb: xvfb-run -a bench/bench_draw)\n",
                     error.c_str());
        return 1;
    }
    if (setup.window->width() != kWidth || setup.window->height() != kHeight) {
        std::fprintf(stderr, "bench_draw: the window is %d x %d, not %d x %d\n", setup.window->width(),
                     setup.window->height(), kWidth, kHeight);
        return 1;
    }
    setup.renderer = std::make_unique<platform::GlRenderer>();
    if (!setup.renderer->Init(error)) {
        std::fprintf(stderr, "bench_draw: %s\n", error.c_str());
        return 1;
    }

    // A level with three floors and five AI racers, eight seconds into the race.
    platform::Store::SetCurrent(platform::Store::OpenInMemory());
    platform::Log::SetEcho(false);
    auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    int32_t level = 1;
    for (const auto& r : content->levels)
        if (r.ThirdFloor() && r.EnemyAmount() == 5) {
            level = r.MinLevel();
            break;
        }
    platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
    setup.scene = std::make_unique<platform::Scene>();
    content::RegisterGameScene(*setup.scene, content);
    setup.scene->LoadScene(content::kGameScene);
    app::RaceSetup race;
    int frames = 0;
    race.afterFrame = [&](platform::Scene& scene) {
        setup.renderer->Capture(scene);
        return ++frames < 400;
    };
    app::PlayRace(*setup.scene, race);
    // As in the game's window: the followed racer is kept in sight, so the course frame pays for that test.
    if (platform::Camera* camera = platform::Camera::Main(*setup.scene))
        if (const auto* follow = camera->gameObject().GetComponent<CameraFollow>())
            setup.renderer->SetFocus(follow->target);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // The ratio comes from frames taken in turns, so that both see the same load of a shared machine.
    setup.courseMs.clear();
    setup.referenceMs.clear();
    for (int i = 0; i < 400; ++i) {
        double submit = 0;
        setup.courseMs.push_back(
            TimedMs([&] { setup.renderer->Draw(*setup.scene, kWidth, kHeight, 0.5f); }, submit));
        setup.courseSubmitMs.push_back(submit);
        setup.course = setup.renderer->stats();
        setup.referenceMs.push_back(
            TimedMs([&] { setup.renderer->DrawReferenceCubes(kReferenceCubes, kWidth, kHeight); }, submit));
        setup.referenceSubmitMs.push_back(submit);
    }

    // BENCH_DRAW_SHOTS=DIR keeps both frames as PNG files, to look at what was measured.
    if (const char* dir = std::getenv("BENCH_DRAW_SHOTS")) {
        std::string e;
        setup.renderer->Draw(*setup.scene, kWidth, kHeight, 0.5f);
        platform::WritePng(std::string(dir) + "/course.png", kWidth, kHeight, setup.window->ReadPixels(), e);
        setup.renderer->DrawReferenceCubes(kReferenceCubes, kWidth, kHeight);
        platform::WritePng(std::string(dir) + "/reference.png", kWidth, kHeight, setup.window->ReadPixels(),
                           e);
    }

    const double course = Median(setup.courseMs), reference = Median(setup.referenceMs);
    std::printf(
        "{\"level\": %d, \"course_ms_median\": %.3f, \"reference_ms_median\": %.3f, \"ratio\": %.3f, "
        "\"draw_calls\": %d, \"triangles\": %lld, \"course_submit_ms_median\": %.3f, "
        "\"reference_submit_ms_median\": %.3f}\n",
        level, course, reference, reference > 0 ? course / reference : 0.0, setup.course.drawCalls,
        static_cast<long long>(setup.course.triangles), Median(setup.courseSubmitMs),
        Median(setup.referenceSubmitMs));
    int failed = 0;
    if (setup.course.triangles < 1000) {
        std::fprintf(stderr, "bench_draw: the course drew only %lld triangles: the scene is broken\n",
                     static_cast<long long>(setup.course.triangles));
        failed = 1;
    }
    if (setup.course.drawCalls > 30) {
        std::fprintf(stderr, "bench_draw: %d draw calls for the course, more than 30\n",
                     setup.course.drawCalls);
        failed = 1;
    }
    if (course > reference / 3) {
        std::fprintf(
            stderr,
            "bench_draw: the course frame takes %.3f ms, more than a third of the reference's %.3f ms\n",
            course, reference);
        failed = 1;
    }
    return failed;
}
