/*
 * Runs small scenes through app::Runner and checks the order of work inside a frame, how many
 * frames a run takes, when a condition ends it, and that two equal runs end on the same clock.
 */
#include "app/Runner.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
struct Steps : Component {
    std::vector<std::string>* log;
    void FixedUpdate() override { log->push_back("fixed"); }
    void Update() override { log->push_back("update"); }
};
}  // namespace

TEST(Runner, ReadsInputBeforeEachFrameAndRunsExactFrameCounts) {
    Scene scene;
    std::vector<std::string> log;
    scene.CreateObject("o").AddComponent<Steps>().log = &log;
    app::Runner runner(scene, 0.02);
    runner.input = [&](Scene&) { log.push_back("input"); };
    EXPECT_EQ(runner.RunFor(0.06), 3u);
    EXPECT_EQ(log, (std::vector<std::string>{"input", "fixed", "update", "input", "fixed", "update", "input",
                                             "fixed", "update"}));
    EXPECT_NEAR(scene.time(), 0.06, 1e-6);
}

TEST(Runner, StopsWhenAsked) {
    Scene scene;
    app::Runner runner(scene, 1 / 60.0);
    int frames = 0;
    runner.input = [&](Scene&) { ++frames; };
    // 100 s at 1/60 s a frame would be 6000 frames; the condition ends the run after the tenth,
    // which still counts.
    EXPECT_EQ(runner.RunFor(100.0, [&] { return frames == 10; }), 10u);
}

TEST(Runner, SameRunGivesTheSameClock) {
    auto run = [] {
        Scene scene;
        app::Runner runner(scene, 1 / 60.0);
        runner.RunFor(5.0);
        return std::make_pair(scene.time(), scene.fixedStepCount());
    };
    EXPECT_EQ(run(), run());
    // 250 steps in 5 s is 0.02 s a fixed step, though frames last 1/60 s.
    EXPECT_EQ(run().second, 250u);
}
