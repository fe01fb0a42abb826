/*
 * Tests the easing curves and the function that picks one by its LerpType. One table pairs each
 * kind with its curve, and the tests for end points and for selection run over it. Two lists of
 * pinned values check the formulas with exact equality. The elastic curves are treated apart,
 * because each of them is not a number at one point: at 0, at 1 or at 0.5.
 */
#include "presentation/EasyType.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Curve = float (*)(float);

// Ties an enum value to the function that MatchedLerpType must choose for it; the name only labels
// failures.
struct Kind {
    LerpType type;
    Curve curve;
    const char* name;
};

// Built on the first call and shared by the tests after that. A new kind needs a row here, or the
// tests that loop over the table pass it by.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {LerpType::Liner, EasyType::Liner, "Liner"},
        {LerpType::EaseInQuad, EasyType::EaseInQuad, "EaseInQuad"},
        {LerpType::EaseOutQuad, EasyType::EaseOutQuad, "EaseOutQuad"},
        {LerpType::EaseInOutQuad, EasyType::EaseInOutQuad, "EaseInOutQuad"},
        {LerpType::EaseInCubic, EasyType::EaseInCubic, "EaseInCubic"},
        {LerpType::EaseOutCubic, EasyType::EaseOutCubic, "EaseOutCubic"},
        {LerpType::EaseInOutCubic, EasyType::EaseInOutCubic, "EaseInOutCubic"},
        {LerpType::EaseInQuart, EasyType::EaseInQuart, "EaseInQuart"},
        {LerpType::EaseOutQuart, EasyType::EaseOutQuart, "EaseOutQuart"},
        {LerpType::EaseInOutQuart, EasyType::EaseInOutQuart, "EaseInOutQuart"},
        {LerpType::EaseInQuint, EasyType::EaseInQuint, "EaseInQuint"},
        {LerpType::EaseOutQuint, EasyType::EaseOutQuint, "EaseOutQuint"},
        {LerpType::EaseInOutQuint, EasyType::EaseInOutQuint, "EaseInOutQuint"},
        {LerpType::EaseInElastic, EasyType::EaseInElastic, "EaseInElastic"},
        {LerpType::EaseOutElastic, EasyType::EaseOutElastic, "EaseOutElastic"},
        {LerpType::EaseInOutElastic, EasyType::EaseInOutElastic, "EaseInOutElastic"},
    };
    return kinds;
}

// Relies on the enum's numbering, with the elastic kinds from 13 up; a kind added at the end would
// count as elastic too.
bool IsElastic(LerpType t) { return static_cast<int>(t) >= 13; }

// Exact equality, so that an animation ends on its target and not just near it. The two skipped
// points are where those curves are not a number; EaseInOutElastic has its gap at 0.5 and is
// checked at both ends.
TEST(EasyTypeTest, CurvesRunFromExactlyZeroToExactlyOne) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        if (k.type != LerpType::EaseInElastic) {
            EXPECT_EQ(k.curve(0.0f), 0.0f);
        }
        if (k.type != LerpType::EaseOutElastic) {
            EXPECT_EQ(k.curve(1.0f), 1.0f);
        }
    }
}

// Products of fractions of two are exact in floats, so these pin each formula, including which side of 0.5
// an in-out curve takes.
struct Pinned {
    LerpType type;
    float t;
    float expected;
};

// Worked by hand: EaseOutQuad at 0.25 is 0.25 * 1.75 = 0.4375, and EaseInOutQuad at 0.75 is 1 - 2
// * 0.25 * 0.25 = 0.875. Beyond the range, EaseOutCubic at 1.5 is 0.5 cubed plus 1, so 1.125.
TEST(EasyTypeTest, EachCurveFollowsItsFormula) {
    const Pinned cases[] = {
        {LerpType::EaseInQuad, 0.25f, 0.0625f},
        {LerpType::EaseOutQuad, 0.25f, 0.4375f},
        {LerpType::EaseInOutQuad, 0.25f, 0.125f},
        {LerpType::EaseInOutQuad, 0.75f, 0.875f},
        {LerpType::EaseInCubic, 0.5f, 0.125f},
        {LerpType::EaseOutCubic, 0.5f, 0.875f},
        {LerpType::EaseInOutCubic, 0.25f, 0.0625f},
        {LerpType::EaseInOutCubic, 0.75f, 0.9375f},
        {LerpType::EaseInQuart, 0.5f, 0.0625f},
        {LerpType::EaseOutQuart, 0.5f, 0.9375f},
        {LerpType::EaseInOutQuart, 0.25f, 0.03125f},
        {LerpType::EaseInOutQuart, 0.75f, 0.96875f},
        {LerpType::EaseInQuint, 0.5f, 0.03125f},
        {LerpType::EaseOutQuint, 0.5f, 0.96875f},
        {LerpType::EaseInOutQuint, 0.25f, 0.015625f},
        {LerpType::EaseInOutQuint, 0.75f, 0.984375f},
        {LerpType::EaseInOutQuad, 0.5f, 0.5f},
        {LerpType::EaseInOutQuint, 0.5f, 0.5f},
        // Not clamped: outside 0..1 the same formulas go on.
        {LerpType::EaseOutQuad, -0.5f, -1.25f},
        {LerpType::EaseInCubic, 2.0f, 8.0f},
        {LerpType::EaseOutCubic, 1.5f, 1.125f},
    };
    for (const Pinned& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(c.t));
        EXPECT_EQ(EasyType::MatchedLerpType(c.type, c.t), c.expected);
    }
    // 1.2 * 0.8 = 0.96, but 1.2 has no exact float, so this check allows the few last-place units
    // of EXPECT_FLOAT_EQ.
    EXPECT_FLOAT_EQ(EasyType::EaseOutQuad(1.2f), 0.96f);
}

// The elastic curves take the sine and the multiply-add around it in 64 bits: a curve kept in 32 bits
// throughout differs in the last bit at these points (the values were worked out independently).
TEST(EasyTypeTest, ElasticCurvesWidenTheSineTo64Bits) {
    // Hexadecimal literals spell out the float's bits, so no decimal rounding blurs the last one.
    // The first, 0x1.d32d16p-1, is about 0.912.
    const Pinned cases[] = {
        {LerpType::EaseInElastic, 0.3f, 0x1.d32d16p-1f},
        {LerpType::EaseInElastic, 0.1f, 0x1.91b08ap-1f},
        {LerpType::EaseInElastic, 0.45f, 0x1.0c1cd6p+0f},
        {LerpType::EaseInElastic, 0.7f, 0x1.044818p+0f},
        {LerpType::EaseOutElastic, 0.3f, -0x1.1205d0p-6f},
        {LerpType::EaseOutElastic, 0.9f, 0x1.b93dbap-3f},
        {LerpType::EaseInOutElastic, 0.3f, -0x1.0b659ap-6f},
        {LerpType::EaseInOutElastic, 0.7f, 0x1.042d96p+0f},
        {LerpType::EaseInOutElastic, 0.1f, 0x1.2b2762p-8f},
        {LerpType::EaseInOutElastic, 0.55f, 0x1.c8d848p-1f},
    };
    for (const Pinned& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.type)) + " at " + std::to_string(c.t));
        EXPECT_EQ(EasyType::MatchedLerpType(c.type, c.t), c.expected);
    }
}

// Needs isnan, because a value that is not a number compares unequal even to itself.
TEST(EasyTypeTest, ElasticCurvesAreNotANumberWhereTheyDivideByZero) {
    EXPECT_TRUE(std::isnan(EasyType::EaseInElastic(0.0f)));
    EXPECT_TRUE(std::isnan(EasyType::EaseOutElastic(1.0f)));
    EXPECT_TRUE(std::isnan(EasyType::EaseInOutElastic(0.5f)));
}

// Inputs below 0 and above 1 are included, so the selection must not clamp t either.
TEST(EasyTypeTest, MatchedLerpTypePicksTheCurveOfItsKindAndOtherwiseReturnsT) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        for (float t : {-0.75f, 0.0f, 0.1f, 0.33f, 0.5f, 0.61f, 0.99f, 1.0f, 1.3f}) {
            const float direct = k.curve(t);
            const float matched = EasyType::MatchedLerpType(k.type, t);
            // EXPECT_EQ would fail on two results that are both not a number, so these points are
            // compared by kind.
            if (std::isnan(direct)) {
                EXPECT_TRUE(std::isnan(matched));
            } else {
                EXPECT_EQ(matched, direct) << t;
            }
            // Guards against a kind wired to the straight line. The ends are left out because
            // curves meet the line there, and 0.5 because in-out curves cross it, as the pinned
            // 0.5 values show.
            if (!IsElastic(k.type) && k.type != LerpType::Liner && t > 0.0f && t < 1.0f && t != 0.5f) {
                EXPECT_NE(direct, t) << "a curve other than the line bends between its ends";
            }
        }
    }
    // Values such as -1, 16 and 1000 have no curve in the table; t must come back bit for bit.
    for (int value : {16, -1, 0, 1000}) {
        EXPECT_EQ(EasyType::MatchedLerpType(static_cast<LerpType>(value), 0.37f), 0.37f) << value;
    }
}

}  // namespace
