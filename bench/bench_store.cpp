/*
 * Times single integer writes and reads on a store opened in a directory of its own, which each
 * benchmark clears beforehand and deletes afterwards.
 */
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

std::filesystem::path FreshDir() {
    auto dir = std::filesystem::temp_directory_path() / ("stackwood-bench-store-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    return dir;
}

void StoreWrite(benchmark::State& state) {
    auto dir = FreshDir();
    auto store = platform::Store::Open(dir);
    int v = 0;
    // The value changes on each pass, so no write repeats the one before.
    for (auto _ : state) store->SetInt("TOTALCURRENCY", ++v);
    // The store is let go before its directory is deleted.
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(StoreWrite);

void StoreRead(benchmark::State& state) {
    auto dir = FreshDir();
    auto store = platform::Store::Open(dir);
    store->SetInt("Halvarin_SAVED_LEVEL", 7);
    for (auto _ : state) benchmark::DoNotOptimize(store->GetInt("Halvarin_SAVED_LEVEL", 0));
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(StoreRead);

}  // namespace

BENCHMARK_MAIN();
