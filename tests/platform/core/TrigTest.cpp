/*
 * Holds the float trigonometry in platform::math to two standards. Sweeps over large sets of
 * inputs compare it with the C library's double functions and allow a distance of one
 * representable float, or a tiny absolute error for the double result of SinWide. Tables of pinned
 * bits then demand exact equality, which catches changes that the sweeps would let through. The
 * last tests check the quaternion helpers AngleAxis and Slerp by what they do to vectors.
 */
#include "platform/core/Trig.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

using namespace platform;

namespace {

// Distance in representable floats; 0 for two NaNs.
int64_t UlpDistance(float a, float b) {
    if (std::isnan(a) && std::isnan(b)) return 0;
    // A NaN on one side only counts as the largest distance, so it cannot pass a limit on the
    // error.
    if (std::isnan(a) || std::isnan(b)) return std::numeric_limits<int64_t>::max();
    // Turns the bits into integers that rise with the float's value. Negative floats have bits
    // that grow with magnitude, so they are mirrored below zero: -0.0 maps to 0 like +0.0, and the
    // smallest negative float to -1. The 64-bit result keeps the difference of two keys from
    // overflowing.
    auto key = [](float f) {
        const int32_t i = std::bit_cast<int32_t>(f);
        return i < 0 ? static_cast<int64_t>(INT32_MIN) - i : static_cast<int64_t>(i);
    };
    return std::llabs(key(a) - key(b));
}

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Every 997th positive float bit pattern: all binades, both reductions.
template <class Check>
void SweepPositiveFloats(Check check) {
    // 0x7f800000 is the pattern of infinity, so the sweep covers finite values only, about 2.1
    // million of them beginning with zero.
    for (uint64_t i = 0; i < 0x7f800000u; i += 997) check(std::bit_cast<float>(static_cast<uint32_t>(i)));
}

// Keeps the largest error and the first input that gave it, so that a failed limit can name the
// place.
struct Worst {
    int64_t ulps = 0;
    float at = 0;
    void Take(int64_t u, float x) {
        if (u > ulps) ulps = u, at = x;
    }
};

}  // namespace

// The double functions of the C library, rounded to float, are the reference: they are far more precise
// than a float, whichever variant the CPU gets.
TEST(Trig, SinAndCosStayWithinOneUlpOverEveryBinade) {
    Worst sin, cos;
    SweepPositiveFloats([&](float x) {
        // The sweep yields positive values, so the negative half is covered by flipping the sign
        // here.
        for (float v : {x, -x}) {
            sin.Take(UlpDistance(math::Sin(v), static_cast<float>(std::sin(static_cast<double>(v)))), v);
            cos.Take(UlpDistance(math::Cos(v), static_cast<float>(std::cos(static_cast<double>(v)))), v);
        }
    });
    EXPECT_LE(sin.ulps, 1) << "Sin at " << sin.at;
    EXPECT_LE(cos.ulps, 1) << "Cos at " << cos.at;
}

TEST(Trig, SinWideCarriesTheDoubleSineOfTheFloatAngle) {
    double worst = 0;
    SweepPositiveFloats([&](float x) {
        const double ref = std::sin(static_cast<double>(x));
        // An absolute error is measured here, since the result is a double and is not rounded to
        // float first.
        worst = std::max(worst, std::fabs(math::SinWide(x) - ref));
    });
    EXPECT_LT(worst, 1e-15);
}

TEST(Trig, AsinAndAcosStayWithinOneUlpOverTheWholeDomain) {
    Worst asin, acos;
    // Positive float patterns rise with their values, so counting from 0 up to the pattern of 1
    // walks through the interval from 0 to 1.
    for (uint32_t i = 0; i <= Bits(1.0f); i += 997) {
        const float x = std::bit_cast<float>(i);
        for (float v : {x, -x}) {
            asin.Take(UlpDistance(math::Asin(v), static_cast<float>(std::asin(static_cast<double>(v)))), v);
            acos.Take(UlpDistance(math::Acos(v), static_cast<float>(std::acos(static_cast<double>(v)))), v);
        }
    }
    EXPECT_LE(asin.ulps, 1) << "Asin at " << asin.at;
    EXPECT_LE(acos.ulps, 1) << "Acos at " << acos.at;
}

TEST(Trig, Atan2StaysWithinOneUlpInEveryQuadrantAndScale) {
    Worst atan2;
    // The fixed start makes each run test the same pairs.
    uint64_t state = 12345;
    auto next = [&] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper half of the state is used because the low bits of such a generator repeat
        // after short periods.
        return static_cast<uint32_t>(state >> 32);
    };
    for (int i = 0; i < 2'000'000; ++i) {
        const uint32_t a = next(), b = next();
        // Half any finite bit patterns (all scales, both signs), half values of game size.
        float y = std::bit_cast<float>(a), x = std::bit_cast<float>(b);
        // Signed 32-bit values divided by 1e8 lie within about -21.5 to 21.5.
        if (i % 2)
            y = static_cast<float>(static_cast<int32_t>(a)) / 1e8f,
            x = static_cast<float>(static_cast<int32_t>(b)) / 1e8f;
        // Random patterns can be infinite or NaN; such arguments have a test of their own below.
        if (!std::isfinite(x) || !std::isfinite(y)) continue;
        const float ref = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
        atan2.Take(UlpDistance(math::Atan2(y, x), ref), y);
    }
    EXPECT_LE(atan2.ulps, 1) << "Atan2 at y " << atan2.at;
}

TEST(Trig, SpecialValuesFollowTheCLibrary) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float values[] = {0.0f, -0.0f, inf, -inf, 1.0f, -1.0f, nan};
    for (float y : values)
        for (float x : values) {
            const float ref = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
            const float got = math::Atan2(y, x);
            // Any NaN will do, as its bits may vary. Other results are compared by bits, because
            // an ordinary comparison takes -0.0 and 0.0 as equal, and the sign of a zero matters
            // here: Atan2(0, 1) is 0 but Atan2(0, -0.0) is pi.
            if (std::isnan(ref))
                EXPECT_TRUE(std::isnan(got)) << y << ", " << x;
            else
                EXPECT_EQ(Bits(got), Bits(ref)) << "Atan2(" << y << ", " << x << ")";
        }
    for (float x : {inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(math::Sin(x))) << x;
        EXPECT_TRUE(std::isnan(math::Cos(x))) << x;
        EXPECT_TRUE(std::isnan(math::SinWide(x))) << x;
    }
    // The first two are the floats next to 1 and -1 on the outside, so the domain has to end
    // exactly there.
    for (float x : {1.0000001f, -1.0000001f, 2.0f, inf, nan}) {
        EXPECT_TRUE(std::isnan(math::Asin(x))) << x;
        EXPECT_TRUE(std::isnan(math::Acos(x))) << x;
    }
}

// A race depends on these exact bits: a change of the implementation that moves one must fail here and be
// released as a change of race results.
TEST(Trig, PinnedBitsOfSinCosAndSinWide) {
    struct Case {
        float x;
        uint32_t sin, cos;
        uint64_t sinWide;
    };
    // Inputs are hexadecimal literals, so no decimal rounding comes in. The cosine at
    // 0x1.921fb6p+0 is a small negative number and not zero, because that float lies slightly
    // above half of pi. The two rows around 0x1p+22 are neighbouring floats on either side of the
    // change of reduction.
    const Case cases[] = {
        {0x0p+0, 0x00000000, 0x3f800000, 0x0000000000000000},
        {-0x0p+0, 0x80000000, 0x3f800000, 0x8000000000000000},
        {0x1.4484cp-100, 0x0da24260, 0x3f800000, 0x39b4484c00000000},
        {0x1p-3, 0x3dff5577, 0x3f7e00ab, 0x3fbfeaaeee86ee36},
        {0x1p-1, 0x3ef57744, 0x3f60a940, 0x3fdeaee8744b05f0},
        {0x1.921fb6p-1, 0x3f3504f3, 0x3f3504f3, 0x3fe6a09e6ecb41fe},
        {0x1p+0, 0x3f576aa4, 0x3f0a5140, 0x3feaed548f090cee},
        {0x1.921fb6p+0, 0x3f800000, 0xb33bbd2e, 0x3feffffffffffff7},
        {-0x1.4p+1, 0xbf193578, 0xbf4d17bf, 0xbfe326af0dcfcab0},
        {0x1.921fb6p+1, 0xb3bbbd2e, 0xbf800000, 0xbe7777a5cf72cec6},
        {0x1.921fb6p+2, 0x343bbd2e, 0x3f800000, 0x3e8777a5cf72ceac},
        {0x1.9p+6, 0xbf01a12e, 0x3f5cc0ee, 0xbfe03425b78c4db8},
        {0x1.81cd6cp+13, 0xbf344b08, 0x3f35be20, 0xbfe689610f38680c},
        {0x1.fffffep+21, 0x3f63d5d0, 0x3ee97873, 0x3fec7aba044476c2},  // last of the short reduction
        {0x1p+22, 0x3f79a214, 0x3e62f4a2, 0x3fef34428f9492a2},         // first of the long one
        {0x1.312dp+23, 0x3ed7520a, 0xbf6842df, 0x3fdaea414a8a3351},
        {-0x1.d6f346p+26, 0x3f75dd9c, 0xbe8ea22c, 0x3feebbb379000039},
        {0x1.5af1d8p+66, 0x3f281569, 0x3f411723, 0x3fe502ad17d67516},
        {0x1.fffffep+127, 0xbf0599b3, 0x3f5a5f96, 0xbfe0b33665089575},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bits(math::Sin(c.x)), c.sin) << "Sin(" << c.x << ")";
        EXPECT_EQ(Bits(math::Cos(c.x)), c.cos) << "Cos(" << c.x << ")";
        // Compared as 64 bits: a change too small to alter the rounded Sin still fails here.
        EXPECT_EQ(std::bit_cast<uint64_t>(math::SinWide(c.x)), c.sinWide) << "SinWide(" << c.x << ")";
    }
}

TEST(Trig, PinnedBitsOfAsinAcosAndAtan2) {
    struct Inverse {
        float x;
        uint32_t asin, acos;
    };
    const Inverse inverses[] = {
        {0x0p+0, 0x00000000, 0x3fc90fdb},        {-0x0p+0, 0x80000000, 0x3fc90fdb},
        {0x1.79ca1p-67, 0x1e3ce508, 0x3fc90fdb}, {0x1p-2, 0x3e815f4e, 0x3fa8b807},
        {-0x1p-1, 0xbf060a92, 0x40060a92},       {0x1.6a09e6p-1, 0x3f490fda, 0x3f490fdb},
        {0x1.fffffep-1, 0x3fc9048a, 0x39b504f3}, {0x1p+0, 0x3fc90fdb, 0x00000000},
        {-0x1p+0, 0xbfc90fdb, 0x40490fdb},
    };
    for (const Inverse& c : inverses) {
        EXPECT_EQ(Bits(math::Asin(c.x)), c.asin) << "Asin(" << c.x << ")";
        EXPECT_EQ(Bits(math::Acos(c.x)), c.acos) << "Acos(" << c.x << ")";
    }
    struct Angle {
        float y, x;
        uint32_t atan2;
    };
    // The signs of y and x pick the quadrant: (1, -1) gives three quarters of pi and (-1, -1) its
    // negative. The pairs (3, 4) and (0.6, 0.8) have the same ratio and are pinned to the same
    // bits.
    const Angle angles[] = {
        {0x1p+0, 0x1p+0, 0x3f490fdb},
        {0x1p+0, -0x1p+0, 0x4016cbe4},
        {-0x1p+0, -0x1p+0, 0xc016cbe4},
        {-0x1.333334p-2, 0x1p+1, 0xbe18769c},
        {0x1p+1, -0x1.333334p-2, 0x3fdc1eae},
        {0x1.4484cp-100, 0x1p+0, 0x0da24260},
        {0x1p+0, 0x1.4484cp-100, 0x3fc90fdb},
        {0x1.8p+1, 0x1p+2, 0x3f24bc7d},
        {-0x1.ep+2, 0x1.0624dep-10, 0xbfc90b7c},
        {0x1.333334p-1, 0x1.99999ap-1, 0x3f24bc7d},
    };
    for (const Angle& c : angles)
        EXPECT_EQ(Bits(math::Atan2(c.y, c.x)), c.atan2) << "Atan2(" << c.y << ", " << c.x << ")";
}

TEST(Trig, AngleAxisTurnsVectorsTheRightWay) {
    struct Case {
        float degrees;
        glm::vec3 axis, v, expected;
    };
    const Case cases[] = {
        {90, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},   // yaw 90 faces +x
        {90, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},  // pitch 90 looks down
        {180, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}},
        {-45, {0, 1, 0}, {0, 0, 1}, {-0.70710678f, 0, 0.70710678f}},
        {0, {0, 1, 0}, {0.3f, 0.4f, 0.5f}, {0.3f, 0.4f, 0.5f}},
    };
    for (const Case& c : cases) {
        // The table is in degrees, while AngleAxis takes radians.
        const glm::quat q = math::AngleAxis(c.degrees * std::numbers::pi_v<float> / 180, c.axis);
        // Turning a vector this way presumes a unit quaternion; another length would distort the
        // result.
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f) << c.degrees;
        const glm::vec3 got = q * c.v;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.expected[i], 1e-6f) << c.degrees << " axis " << i;
    }
}

TEST(Trig, SlerpKeepsEndsTurnsEvenlyAndTakesTheShortArc) {
    const glm::vec3 up(0, 1, 0);
    const float rad = std::numbers::pi_v<float> / 180;
    const glm::quat from = math::AngleAxis(10 * rad, up);
    const glm::quat to = math::AngleAxis(130 * rad, up);
    struct Case {
        glm::quat a, b;
        float t, expectedYawDegrees;
    };
    // The ends are 120 degrees apart, so a quarter of the way is 10 + 30 = 40. A quaternion and
    // its negative are the same rotation, but blending towards the negative as it stands would go
    // the long way round, to -110 instead of 70. From -170 to 170 the short arc is 20 degrees and
    // its middle is 180, not 0.
    const Case cases[] = {
        {from, to, 0, 10},
        {from, to, 1, 130},
        {from, to, 0.25f, 40},
        {from, to, 0.5f, 70},
        {from, -to, 0.5f, 70},  // the same rotation written with the other sign
        {math::AngleAxis(-170 * rad, up), math::AngleAxis(170 * rad, up), 0.5f, 180},  // across the back
        {from, math::AngleAxis(10.01f * rad, up), 0.5f, 10.005f},  // nearly equal: no division by ~0
    };
    for (const Case& c : cases) {
        const glm::quat q = math::Slerp(c.a, c.b, c.t);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f) << c.t;
        const glm::vec3 f = q * glm::vec3(0, 0, 1);
        // x comes first because yaw is measured from +z towards +x.
        const float yaw = std::atan2(f.x, f.z) / rad;
        // The remainder folds whole turns away, so a yaw of -180 matches an expected 180. The
        // tolerance of 0.002 degrees is still fine enough to tell 10.005 from either of its ends.
        EXPECT_NEAR(std::remainder(yaw - c.expectedYawDegrees, 360.0f), 0, 2e-3f)
            << "t " << c.t << " yaw " << yaw;
    }
}
