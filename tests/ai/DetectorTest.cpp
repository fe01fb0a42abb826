#include "AiFixture.h"
#include "common/CaseName.h"

namespace ai_test {
namespace {

const Vec3 kFleeTree{-6, 0, 0};
const Vec3 kAhead{0, 0, 10};

class DetectorTest : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        Tree(kFleeTree);
        Tree({-8, 0, 0});
    }
    /// A racer released at the origin and walking to +z.
    Enemy& Walker(int logs) {
        Enemy& en = Racer({0, 0, 0}, "Walker");
        Frames(1);
        Release(en);
        Carry(en, logs);
        en.TargetPosition = kAhead;
        return en;
    }
};

struct FleeCase {
    const char* name;
    int own;
    int other;
    bool otherIsPlayer;
    bool flees;
};
using testcases::PrintTo;

class FleeTest : public DetectorTest, public testing::WithParamInterface<FleeCase> {};

TEST_P(FleeTest, FleesFromRacersWithAtLeastAsManyLogs) {
    const FleeCase& c = GetParam();
    if (c.otherIsPlayer)
        Carry(ThePlayer({0, 0, 3}), c.other);
    else
        Carry(Racer({0, 0, 3}, "Other"), c.other);
    Enemy& en = Walker(c.own);
    Run(0.5f);  // its detector reaches the other at 1.2 units
    EXPECT_EQ(en.TargetPosition, c.flees ? kFleeTree : kAhead);
    EXPECT_EQ(en.CollectedAm, c.own - 1);
}

INSTANTIATE_TEST_SUITE_P(Counts, FleeTest,
                         testing::Values(FleeCase{"EqualRacer", 2, 2, false, true},
                                         FleeCase{"RacerWithMore", 1, 3, false, true},
                                         FleeCase{"RacerWithFewer", 3, 2, false, false},
                                         FleeCase{"NoLogsEither", 0, 0, false, true},
                                         FleeCase{"EqualPlayer", 2, 2, true, true},
                                         FleeCase{"PlayerWithFewer", 2, 1, true, false},
                                         FleeCase{"PlayerWithMore", 0, 4, true, true}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(DetectorTest, InBridgeModeItNeverFleesButTakesALooseLogAsItsTarget) {
    Carry(Racer({0.3f, 0, 3}, "Other"), 9);
    auto& log = scene->CreateObject("Loose");
    log.tag = Detector::Logs;
    log.transform().SetPosition({-0.8f, 0.05f, 2});
    Volume(log, {0.32f, 0.1f, 0.1f}, Vec3(0), true);
    auto& stairFoot = scene->CreateObject("Foot");
    stairFoot.transform().SetPosition(kAhead);

    Enemy& en = Walker(2);
    en.BuildABridge = true;
    en.BridgePos = stairFoot;
    Run(0.3f);
    EXPECT_EQ(en.TargetPosition, Vec3(-0.8f, 0.05f, 2));
    // It keeps walking to its stair; the log waits until it goes back to the trees.
    const float z = en.transform().position().z;
    Run(0.2f);
    EXPECT_GT(en.transform().position().z, z + 0.5f);
    EXPECT_NEAR(en.transform().position().x, 0, 1e-4f);

    en.BuildABridge = false;
    Run(0.5f);
    EXPECT_LT(Flat(en.transform().position(), log.transform().position()), 0.1f);
}

TEST_F(DetectorTest, ALooseLogBecomesTheTargetOfASeekingRacer) {
    auto& log = scene->CreateObject("Loose");
    log.tag = Detector::Logs;
    log.transform().SetPosition({1, 0.05f, 2});
    Volume(log, {0.32f, 0.1f, 0.1f}, Vec3(0), true);
    Enemy& en = Walker(0);
    Run(0.3f);
    EXPECT_EQ(en.TargetPosition, Vec3(1, 0.05f, 2));
}

struct LooseLogCase {
    const char* name;
    Vec3 walkTo;  // where the racer walks, coming within the detector's reach of the log
    Vec3 log;
    float minMovZ, maxMovZ;  // the racer's z range
    bool railBetween;        // a rail across its way, between it and the log
    bool taken;
};

void PrintTo(const LooseLogCase& c, std::ostream* os) { *os << c.name; }

class LooseLogReach : public DetectorTest, public testing::WithParamInterface<LooseLogCase> {};

// A loose log the detector reaches but beyond the racer's z range (behind the top step of the stair it came
// up, or beyond the stair it has not built yet) or on the far side of a rail (spilled out over a floor's
// edge) is no target: it would stand at its limit or against the rail for good.
TEST_P(LooseLogReach, OnlyALogWithinItsRangeBecomesItsTarget) {
    const LooseLogCase& c = GetParam();
    auto& log = scene->CreateObject("Loose");
    log.tag = Detector::Logs;
    log.transform().SetPosition(c.log);
    Volume(log, {0.32f, 0.1f, 0.1f}, Vec3(0), true);
    if (c.railBetween) Ground({0, 1, 1.4f}, {4, 0.2f});
    Enemy& en = Walker(0);
    en.TargetPosition = c.walkTo;
    en.MinMovZ = c.minMovZ;
    en.MaxMovZ = c.maxMovZ;
    Run(1);
    EXPECT_EQ(en.TargetPosition, c.taken ? c.log : c.walkTo);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LooseLogReach,
    testing::Values(LooseLogCase{"AheadWithinItsRange", kAhead, {0.5f, 0.05f, 2}, -2, 11.57f, false, true},
                    LooseLogCase{"BehindWithinItsRange", -kAhead, {0.5f, 0.05f, -2}, -3, 11.57f, false, true},
                    LooseLogCase{"BeyondItsRange", kAhead, {0.5f, 0.05f, 2}, -2, 1.5f, false, false},
                    LooseLogCase{"BehindItsRange", -kAhead, {0.5f, 0.05f, -2}, -1.5f, 11.57f, false, false},
                    LooseLogCase{"BeyondARail", kAhead, {0.3f, 0.05f, 1.7f}, -2, 11.57f, true, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DetectorTest, GainingALogMakesTheFleeDecisionAfresh) {
    Carry(Racer({1.2f, 0, 0}, "Other"), 4);  // inside the detector, clear of the contact volume
    Enemy& en = Racer({0, 0, 0}, "Standing");
    Carry(en, 1);
    Frames(2);
    EXPECT_EQ(en.TargetPosition, kFleeTree);

    const Vec3 elsewhere{9, 0, 9};
    struct Gain {
        int logsAfter;
        bool flees;
    };
    for (Gain g : {Gain{2, true}, Gain{4, true}, Gain{5, false}}) {
        en.TargetPosition = elsewhere;
        while (en.CollectedAm + 1 < g.logsAfter) en.AddTreeLog();
        Frames(1);
        EXPECT_EQ(en.TargetPosition, g.flees ? kFleeTree : elsewhere) << g.logsAfter << " logs";
    }
}

}  // namespace
}  // namespace ai_test
