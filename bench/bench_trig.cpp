/*
 * Compares the platform's trigonometric functions with the standard library's by running each pair
 * through the same loop, over inputs built before timing starts.
 */
#include "platform/core/Trig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Ours against the C library, over angles of the size a race turns through (and values in -1..1 for the
// inverse functions).
namespace {

// Evenly spaced values from lo up to, but not including, hi: -10 to 10 gives steps of 20/4096,
// about 0.005.
std::vector<float> Inputs(float lo, float hi) {
    std::vector<float> v(4096);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = lo + (hi - lo) * static_cast<float>(i) / static_cast<float>(v.size());
    return v;
}

void Unary(benchmark::State& state, float (*F)(float), float lo, float hi) {
    const std::vector<float> in = Inputs(lo, hi);
    for (auto _ : state)
        for (float x : in) benchmark::DoNotOptimize(F(x));
    // One pass makes 4096 calls, so the reported rate counts calls, not passes.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

void Binary(benchmark::State& state, float (*F)(float, float)) {
    const std::vector<float> in = Inputs(-3, 3);
    // The second argument walks the table backwards, from F(-3, 2.9985) to F(2.9985, -3).
    for (auto _ : state)
        for (size_t i = 0; i < in.size(); ++i) benchmark::DoNotOptimize(F(in[i], in[in.size() - 1 - i]));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}

// The std functions are overloaded; these wrappers give each a single float signature to pass as
// F.
float LibSin(float x) { return std::sin(x); }
float LibCos(float x) { return std::cos(x); }
float LibAsin(float x) { return std::asin(x); }
float LibAtan2(float y, float x) { return std::atan2(y, x); }

}  // namespace

BENCHMARK_CAPTURE(Unary, Sin, platform::math::Sin, -10.0f, 10.0f);
BENCHMARK_CAPTURE(Unary, LibSin, LibSin, -10.0f, 10.0f);
BENCHMARK_CAPTURE(Unary, Cos, platform::math::Cos, -10.0f, 10.0f);
BENCHMARK_CAPTURE(Unary, LibCos, LibCos, -10.0f, 10.0f);
BENCHMARK_CAPTURE(Unary, Asin, platform::math::Asin, -1.0f, 1.0f);
BENCHMARK_CAPTURE(Unary, LibAsin, LibAsin, -1.0f, 1.0f);
BENCHMARK_CAPTURE(Binary, Atan2, platform::math::Atan2);
BENCHMARK_CAPTURE(Binary, LibAtan2, LibAtan2);

BENCHMARK_MAIN();
