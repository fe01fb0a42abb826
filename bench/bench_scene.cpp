// Building the whole game scene (three floors, five AI racers) and reloading it many times.
#include "content/GameContent.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"

#include "platform/core/Log.h"
#include "platform/core/Object.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>

namespace {

/// A level whose row has three floors and five AI racers.
int32_t FullLevel(const content::Content& c) {
    for (const auto& r : c.levels)
        if (r.ThirdFloor() && r.EnemyAmount() == 5) return r.MinLevel();
    return 1;
}

struct Setup {
    std::shared_ptr<const content::Content> content;
    int32_t level = 1;
    Setup() {
        platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::SetEcho(false);
        content =
            std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
        level = FullLevel(*content);
        platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
    }
};

Setup& Shared() {
    static Setup s;
    return s;
}

long PeakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

void BM_BuildWholeScene(benchmark::State& state) {
    Setup& s = Shared();
    platform::Scene scene;
    content::RegisterGameScene(scene, s.content);
    for (auto _ : state) {
        scene.LoadScene(content::kGameScene);
        scene.RunStarts();
        benchmark::DoNotOptimize(GameManager::Instance());
    }
    LevelGenerator* gen = GameManager::Instance()->LevelGenerator();
    state.counters["level"] = s.level;
    state.counters["racers"] = static_cast<double>(gen->SpawnedEnemies.size());
    state.counters["floors"] = gen->ThirdFloor ? 3 : 2;
    state.counters["objects"] = static_cast<double>(scene.ObjectCount());
}
BENCHMARK(BM_BuildWholeScene)->Unit(benchmark::kMillisecond);

// What each race of a `--levels` run pays before its start tap: a fresh scene, the game scene registered on
// it and loaded, and its first frame. Whatever is made once per content must not be paid here again.
void BM_FreshSceneForARace(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        platform::Scene scene;
        content::RegisterGameScene(scene, s.content);
        scene.LoadScene(content::kGameScene);
        scene.Frame(0.02f);
        if (!GameManager::Instance() || &GameManager::Instance()->scene() != &scene) {
            state.SkipWithError("the fresh scene has no game manager of its own");
            break;
        }
    }
}
BENCHMARK(BM_FreshSceneForARace)->Unit(benchmark::kMillisecond);

// 1000 reloads: the heap in use and the live object count must come back to where they were after the first
// load; peak memory is reported.
void BM_ThousandReloads(benchmark::State& state) {
    Setup& s = Shared();
    for (auto _ : state) {
        platform::Scene scene;
        content::RegisterGameScene(scene, s.content);
        scene.LoadScene(content::kGameScene);
        scene.Frame(0.02f);
        const size_t heapAfterFirst = HeapInUse();
        const size_t liveAfterFirst = platform::Object::LiveCount();
        const long peakAfterFirst = PeakRssKb();
        // Each run lasts at least one frame, as in the game, where the reload happens at the end of a frame.
        for (int i = 0; i < 1000; ++i) {
            scene.Frame(0.02f);
            scene.LoadScene(content::kGameScene);
        }
        scene.Frame(0.02f);
        state.counters["heap_growth_bytes"] =
            static_cast<double>(HeapInUse()) - static_cast<double>(heapAfterFirst);
        state.counters["live_object_growth"] =
            static_cast<double>(platform::Object::LiveCount()) - static_cast<double>(liveAfterFirst);
        state.counters["peak_rss_first_kb"] = static_cast<double>(peakAfterFirst);
        state.counters["peak_rss_kb"] = static_cast<double>(PeakRssKb());
    }
}
BENCHMARK(BM_ThousandReloads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
