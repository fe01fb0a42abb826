#include "app/LevelSweep.h"
#include "app/Race.h"
#include "content/GameContent.h"

#include "platform/core/Scene.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

using namespace platform;

namespace {

constexpr int kSamplePerBand = 30;
constexpr int64_t kSampledSpan = 19000;  // an open-ended band is sampled over its first levels only
constexpr double kZ = 2.576;             // two-sided 99%: a band fails only on a clear miss

/// Levels spread evenly over the band (all of them when the band is small).
std::vector<int> SampleOf(const content::BalanceBand& b) {
    // maxLevel is exclusive. A band without levels gives n of zero or less, so the loop that
    // divides by n never runs and the sample is empty.
    const int64_t span = std::min<int64_t>(int64_t(b.maxLevel) - b.minLevel, kSampledSpan);
    const int64_t n = std::min<int64_t>(span, kSamplePerBand);
    std::vector<int> levels;
    // Takes the middle of each of n equal slices. A span of 300 gives offsets 5, 15, ... 295; a
    // span of 5 gives n = 5 and, by integer division, offsets 0 to 4, which is every level.
    for (int64_t i = 0; i < n; ++i)
        levels.push_back(static_cast<int>(b.minLevel + (2 * i + 1) * span / (2 * n)));
    return levels;
}

/// Wilson's interval of a share of `n` races.
std::pair<double, double> WinInterval(int wins, int n) {
    // With 15 wins of 30 the result is about 0.29 to 0.71. With 30 of 30 it is about 0.82 to 1, so
    // a sample without a loss still leaves room for doubt.
    const double p = double(wins) / n, z2 = kZ * kZ;
    const double centre = (p + z2 / (2 * n)) / (1 + z2 / n);
    const double half = kZ * std::sqrt(p * (1 - p) / n + z2 / (4.0 * n * n)) / (1 + z2 / n);
    return {centre - half, centre + half};
}

/// The order statistics around the sample's median that hold the band's median at the same confidence.
std::pair<double, double> MedianInterval(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const double n = static_cast<double>(times.size());
    // For 30 times the reach is about 7.05, which picks indices 7 and 23. For 4 times the indices
    // would be -1 and 5, so they are clamped to 0 and 3. The list must not be empty.
    const double reach = kZ * std::sqrt(n) / 2;
    const auto lo = static_cast<size_t>(std::clamp(std::floor(n / 2 - reach), 0.0, n - 1));
    const auto hi = static_cast<size_t>(std::clamp(std::ceil(n / 2 + reach), 0.0, n - 1));
    return {times[lo], times[hi]};
}

}  // namespace

// Each autopilot meets the curve designed for it: the expert, who knows the whole course, and the newcomer,
// who plays with a person's limits.
class DifficultyCurve : public ::testing::TestWithParam<bool> {};

TEST_P(DifficultyCurve, EveryBandPlaysWithinItsTargetUpToTheNoiseOfItsSample) {
    const auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    const bool newcomer = GetParam();
    const std::vector<content::BalanceBand>& bands = newcomer ? content->newcomer.bands : content->bands;
    app::RaceSetup setup;
    if (newcomer) setup.newcomer = &content->newcomer;
    std::vector<int> levels;
    std::vector<size_t> bandOf;
    for (size_t b = 0; b < bands.size(); ++b)
        for (int level : SampleOf(bands[b])) {
            levels.push_back(level);
            bandOf.push_back(b);
        }

    // Sample k is swept as "level" k + 1; each worker plays it on a fresh save, and counts no analytics.
    AnalyticsClient::Instance().SetDiscarding(true);
    auto play = [&](int k) {
        std::unique_ptr<Store> kept = Store::SetCurrent(Store::OpenInMemory());
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", levels[k - 1]);
        Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);
        app::RaceResult r = app::PlayRace(scene, setup);
        Store::SetCurrent(std::move(kept));
        return app::SweptRace{r.finished, r.won, r.time, r.json.dump() + "\n"};
    };
    std::ostringstream out, err;
    const int jobs = std::min(6, app::LevelSweep::DefaultJobs());
    app::LevelSweep(1, static_cast<int>(levels.size()), jobs).Run(play, out, err);
    AnalyticsClient::Instance().SetDiscarding(false);
    ASSERT_EQ(err.str(), "");

    std::vector<int> wins(bands.size()), races(bands.size());
    std::vector<std::vector<double>> times(bands.size());
    std::istringstream lines(out.str());
    std::string line;
    for (size_t k = 0; k < levels.size(); ++k) {
        ASSERT_TRUE(std::getline(lines, line));
        const auto race = nlohmann::json::parse(line);
        ASSERT_EQ(race["level"], levels[k]);
        ++races[bandOf[k]];
        wins[bandOf[k]] += race["won"].get<bool>();
        if (race["finished"].get<bool>()) times[bandOf[k]].push_back(race["time_s"].get<double>());
    }

    for (size_t b = 0; b < bands.size(); ++b) {
        const content::BalanceBand& band = bands[b];
        auto [winLo, winHi] = WinInterval(wins[b], races[b]);
        ASSERT_FALSE(times[b].empty()) << "no race of levels " << band.minLevel << " up finished";
        auto [timeLo, timeHi] = MedianInterval(times[b]);
        char said[256];
        std::snprintf(
            said, sizeof said,
            "%s, levels %d to %d: %d of %d sampled races won (could be %.0f-%.0f%%, designed %.0f-%.0f%%), "
            "median race %.1f-%.1f s (designed %g-%g s)",
            newcomer ? "newcomer" : "expert", band.minLevel, band.maxLevel - 1, wins[b], races[b],
            100 * winLo, 100 * winHi, 100 * band.minWinRate, 100 * band.maxWinRate, timeLo, timeHi,
            band.minMedianSeconds, band.maxMedianSeconds);
        std::printf("%s\n", said);
        EXPECT_GE(winHi, band.minWinRate) << said;
        EXPECT_LE(winLo, band.maxWinRate) << said;
        EXPECT_GE(timeHi, band.minMedianSeconds) << said;
        EXPECT_LE(timeLo, band.maxMedianSeconds) << said;
    }
}

INSTANTIATE_TEST_SUITE_P(Models, DifficultyCurve, ::testing::Bool(),
                         [](const auto& model) { return model.param ? "Newcomer" : "Expert"; });
