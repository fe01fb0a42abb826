/*
 * Feeds raw axis values to a Joystick and checks what Horizontal and Vertical read back. SetRaw
 * cleans and limits the pair, the Snap flags then shape each axis as it is read, and Release
 * centres the stick. The last test swaps the process-wide current stick and puts it back.
 */
#include "platform/input/Joystick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::Joystick;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(JoystickTest, RawValuesInsideTheDiscReadAsTheyAre) {
    Joystick stick;
    EXPECT_EQ(stick.Horizontal(), 0);
    EXPECT_EQ(stick.Vertical(), 0);
    stick.SetRaw(0.3f, -0.6f);
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.3f);
    EXPECT_FLOAT_EQ(stick.Vertical(), -0.6f);
    // The length rounds to 1 in float, so nothing is scaled, and without snapping even 0.0001 is
    // not swallowed by a dead zone.
    stick.SetRaw(0.0001f, 1.0f);
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.0001f);
    stick.Release();
    EXPECT_EQ(stick.Horizontal(), 0);
    EXPECT_EQ(stick.Vertical(), 0);
}

TEST(JoystickTest, SetRawHoldsTheStickToTheUnitDiscAndReadsNaNAsZero) {
    struct Case {
        float x, y;
        float expectedX, expectedY;
    };
    const float diagonal = std::sqrt(0.5f);
    // Longer pairs keep their direction: (-3, 4) has length 5 and reads (-0.6, 0.8). NaN becomes 0
    // on its own axis only, an infinite axis outweighs a finite one, and 1e30 is there because its
    // square overflows a float.
    const Case cases[] = {
        {1, 1, diagonal, diagonal},
        {-3, 4, -0.6f, 0.8f},
        {2, 0, 1, 0},
        {0, -5, 0, -1},
        {kNaN, 0.5f, 0, 0.5f},
        {-0.25f, kNaN, -0.25f, 0},
        {kNaN, kNaN, 0, 0},
        {kInf, 0, 1, 0},
        {kInf, 0.5f, 1, 0},
        {1e30f, 1e30f, diagonal, diagonal},
        {-kInf, kInf, -diagonal, diagonal},
        {kNaN, -kInf, 0, -1},
    };
    for (const Case& c : cases) {
        Joystick stick;
        stick.SetRaw(c.x, c.y);
        EXPECT_NEAR(stick.Horizontal(), c.expectedX, 1e-6f) << c.x << ", " << c.y;
        EXPECT_NEAR(stick.Vertical(), c.expectedY, 1e-6f) << c.x << ", " << c.y;
        EXPECT_LE(std::hypot(stick.Horizontal(), stick.Vertical()), 1.0f + 1e-6f);
    }
}

TEST(JoystickTest, SnappingReadsEachAxisAsMinusOneZeroOrOne) {
    struct Case {
        float raw;
        float snapped;
    };
    // The dead zone's edge already counts as pushed: SnapDeadZone itself reads 1, while 0.099
    // still reads 0.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.05f, 0.0f},  {-0.099f, 0.0f}, {Joystick::SnapDeadZone, 1.0f},
        {0.2f, 1.0f}, {-0.2f, -1.0f}, {0.999f, 1.0f},  {-1.0f, -1.0f},
    };
    for (const Case& c : cases) {
        Joystick stick;
        stick.SnapX = true;
        stick.SetRaw(c.raw, 0.0f);
        EXPECT_EQ(stick.Horizontal(), c.snapped) << c.raw;
        EXPECT_EQ(stick.RawX(), c.raw);

        stick.SnapX = false;
        stick.SnapY = true;
        stick.SetRaw(0.0f, c.raw);
        EXPECT_EQ(stick.Vertical(), c.snapped) << c.raw;
    }
}

TEST(JoystickTest, SnappingIsPerAxis) {
    Joystick stick;
    stick.SnapY = true;
    stick.SetRaw(0.3f, 0.3f);
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.3f);
    EXPECT_EQ(stick.Vertical(), 1.0f);
    stick.SnapY = false;
    // No new SetRaw is needed: the raw value survives snapping, which happens on reading.
    EXPECT_FLOAT_EQ(stick.Vertical(), 0.3f);
}

TEST(JoystickTest, TheCurrentJoystickCanBeSwappedAndRestored) {
    Joystick& builtIn = Joystick::Current();
    builtIn.SetRaw(0.5f, 0.5f);
    Joystick replay;
    replay.SetRaw(-1, 0);
    Joystick::SetCurrent(&replay);
    EXPECT_EQ(&Joystick::Current(), &replay);
    EXPECT_EQ(Joystick::Current().Horizontal(), -1);

    Joystick::SetCurrent(nullptr);
    EXPECT_EQ(&Joystick::Current(), &builtIn);
    EXPECT_FLOAT_EQ(Joystick::Current().Horizontal(), 0.5f);
    // The built-in stick outlives this test, so it is centred again for whoever reads it next.
    builtIn.Release();
}

}  // namespace
