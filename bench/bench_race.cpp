// A full race: three floors and five AI racers with the autopilot at the player's joystick.
#include "app/Autopilot.h"
#include "app/Race.h"

#include "content/GameContent.h"
#include "presentation/UIManager.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace platform;

namespace {

constexpr int kLevel = 50;  // five AI racers on three floors

std::shared_ptr<const content::Content> Content() {
    static auto c = std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    return c;
}

struct RaceInProgress {
    Scene scene;
    Joystick joystick;
    app::Autopilot pilot{joystick};

    RaceInProgress() {
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", kLevel);
        Joystick::SetCurrent(&joystick);
        content::RegisterGameScene(scene, Content());
        scene.LoadScene(content::kGameScene);
        scene.beforeFixedStep = [this] { pilot.Step(scene); };
        scene.Frame(0.02f);
        Singleton<UIManager>::Instance()->StartGame();
        // Into the race: racers spread out, trees falling, logs flying.
        for (int i = 0; i < 500; ++i) scene.Frame(0.02f);
    }
    ~RaceInProgress() { Joystick::SetCurrent(nullptr); }
};

/// One fixed step of a race in full swing (frame time equal to the fixed step: one physics step per frame).
void FullRaceStep(benchmark::State& state) {
    auto previous = Store::SetCurrent(Store::OpenInMemory());
    auto race = std::make_unique<RaceInProgress>();
    int steps = 0;
    for (auto _ : state) {
        race->scene.Frame(0.02f);
        if (++steps == 1500) {  // keep measuring mid-race rather than a finished course
            state.PauseTiming();
            race = std::make_unique<RaceInProgress>();
            steps = 0;
            state.ResumeTiming();
        }
    }
    race.reset();
    Store::SetCurrent(std::move(previous));
}
BENCHMARK(FullRaceStep)->Unit(benchmark::kMicrosecond);

/// Whole headless races from the start tap to the game over; reports game seconds per wall second.
void HeadlessRaceSpeed(benchmark::State& state) {
    auto previous = Store::SetCurrent(Store::OpenInMemory());
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", kLevel);
        Scene scene;
        content::RegisterGameScene(scene, Content());
        scene.LoadScene(content::kGameScene);
        auto start = std::chrono::steady_clock::now();
        app::RaceResult r = app::PlayRace(scene, app::RaceSetup{});
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += scene.time();
        benchmark::DoNotOptimize(r.finished);
    }
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    Store::SetCurrent(std::move(previous));
}
BENCHMARK(HeadlessRaceSpeed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
