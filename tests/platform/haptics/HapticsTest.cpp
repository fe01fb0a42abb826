/*
 * Plays haptic patterns through the static Haptics front and checks who receives them. With no
 * backend set, plays land in a built-in record that Recorded reads and ClearRecorded empties; a
 * plugged backend takes them instead. That state is shared by the whole process, so the fixture
 * clears it around the tests.
 */
#include "platform/haptics/Haptics.h"
#include "platform/haptics/HapticsRecorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::HapticPattern;
using platform::Haptics;

class HapticsTest : public testing::Test {
protected:
    void SetUp() override { Haptics::ClearRecorded(); }
    void TearDown() override {
        // The backend is held by address and the one plugged below is a local of its test, so it
        // must be unplugged before another test plays anything.
        Haptics::SetBackend(nullptr);
        Haptics::ClearRecorded();
    }
};

TEST_F(HapticsTest, TheRecorderKeepsEveryPlayInOrderRepeatsIncluded) {
    const std::vector<HapticPattern> played = {
        HapticPattern::RigidImpact, HapticPattern::RigidImpact, HapticPattern::SoftImpact,
        HapticPattern::Selection,   HapticPattern::Success,     HapticPattern::Failure,
    };
    for (HapticPattern pattern : played) Haptics::Play(pattern);
    EXPECT_EQ(Haptics::Recorded(), played);

    Haptics::ClearRecorded();
    EXPECT_TRUE(Haptics::Recorded().empty());
    Haptics::Play(HapticPattern::Selection);
    EXPECT_EQ(Haptics::Recorded(), std::vector<HapticPattern>{HapticPattern::Selection});
}

TEST_F(HapticsTest, APluggedBackendTakesThePlaysUntilItIsUnplugged) {
    platform::HapticsRecorder rumble;
    Haptics::SetBackend(&rumble);
    EXPECT_EQ(&Haptics::Backend(), &rumble);
    Haptics::Play(HapticPattern::Success);
    Haptics::Play(HapticPattern::Failure);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(rumble.Played(), (std::vector<HapticPattern>{HapticPattern::Success, HapticPattern::Failure}));
    EXPECT_TRUE(Haptics::Recorded().empty());

    Haptics::SetBackend(nullptr);
    // Lands in the built-in record again, while the unplugged recorder stays at its two plays.
    Haptics::Play(HapticPattern::SoftImpact);
    EXPECT_EQ(rumble.Played().size(), 2u);
    EXPECT_EQ(Haptics::Recorded(), std::vector<HapticPattern>{HapticPattern::SoftImpact});
}

TEST_F(HapticsTest, EveryPatternHasItsOwnName) {
    struct Case {
        HapticPattern pattern;
        const char* name;
    };
    const Case cases[] = {
        {HapticPattern::RigidImpact, "RigidImpact"}, {HapticPattern::SoftImpact, "SoftImpact"},
        {HapticPattern::Selection, "Selection"},     {HapticPattern::Success, "Success"},
        {HapticPattern::Failure, "Failure"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::HapticPatternName(c.pattern), c.name);
}

}  // namespace
