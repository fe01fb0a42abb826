#include "platform/core/Trig.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform::math {
namespace {

// Floats are worked in double, whose 29 extra bits leave the result correctly rounded in all but the rarest
// ties, and never more than 1 ulp off.
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kPi = 0x1.921fb54442d18p+1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 as 30 + 30 + 53 bits: k * kPiOver2Hi and k * kPiOver2Mid are exact for k below 2^22.
constexpr double kPiOver2Hi = 0x1.921fb54000000p+0;
constexpr double kPiOver2Mid = 0x1.10b4611800000p-30;
constexpr double kPiOver2Lo = 0x1.313198a2e0370p-61;
// Below this the three-part subtraction keeps k small enough to be exact.
constexpr double kShortReduction = 0x1p22;

// The first 256 bits of 2/pi after the binary point, behind one word of zeros (the integer part).
constexpr uint64_t kTwoOverPiBits[5] = {0, 0xa2f9836e4e441529, 0xfc2757d1f534ddc0, 0xdb6295993c439041,
                                        0xfe5163abdebbc561};

struct Reduced {
    double r;    // in -pi/4..pi/4
    unsigned q;  // quarter turns, mod 4
};

double PowerOfTwo(int e) { return std::bit_cast<double>(static_cast<uint64_t>(1023 + e) << 52); }

// x = m * 2^s with a 24-bit m: only the bits of 2/pi from 2^-(s-1) on can reach the fraction of x * 2/pi mod
// 4, so 128 of them multiplied by m (mod 2^128) give the quarter turns and 102 bits of the fraction.
Reduced ReduceLarge(float ax) {
    const uint32_t bits = std::bit_cast<uint32_t>(ax);
    const int s = static_cast<int>(bits >> 23) - 150;  // exponent of the last mantissa bit; >= 0 here
    const uint64_t m = (bits & 0x7fffff) | 0x800000;
    const int j = s + 62;  // bit index of 2^-(s-1) in kTwoOverPiBits
    const int w = j / 64, sh = j % 64;
    uint64_t hi = kTwoOverPiBits[w] << sh, mid = kTwoOverPiBits[w + 1] << sh;
    if (sh != 0) {
        hi |= kTwoOverPiBits[w + 1] >> (64 - sh);
        mid |= kTwoOverPiBits[w + 2] >> (64 - sh);
    }
    using U128 = unsigned __int128;
    const U128 window = (static_cast<U128>(hi) << 64) | mid;
    const U128 p = static_cast<U128>(m) * window;  // x * 2/pi in units of 2^-126, mod 4
    const U128 half = static_cast<U128>(1) << 125;
    const unsigned q = static_cast<unsigned>((p + half) >> 126) & 3;
    U128 f = p - (static_cast<U128>(q) << 126);  // signed fraction of a quarter turn, two's complement
    const bool negative = (f >> 127) != 0;
    if (negative) f = -f;
    if (f == 0) return {0.0, q};
    const uint64_t fHi = static_cast<uint64_t>(f >> 64);
    const int lz = fHi != 0 ? std::countl_zero(fHi) : 64 + std::countl_zero(static_cast<uint64_t>(f));
    const uint64_t top = static_cast<uint64_t>((f << lz) >> 64);
    const double frac = static_cast<double>(top) * PowerOfTwo(-62 - lz);
    return {(negative ? -frac : frac) * kPiOver2, q};
}

Reduced Reduce(float ax) {
    const double x = ax;
    if (x <= kPiOver4) return {x, 0};
    if (x < kShortReduction) {
        const double k = std::nearbyint(x * kTwoOverPi);
        const double r = ((x - k * kPiOver2Hi) - k * kPiOver2Mid) - k * kPiOver2Lo;
        return {r, static_cast<unsigned>(static_cast<int64_t>(k) & 3)};
    }
    return ReduceLarge(ax);
}

// Taylor series on -pi/4..pi/4; the first dropped term is below 2^-60 of the result.
double SinKernel(double r) {
    const double z = r * r;
    const double p = -0x1.5555555555555p-3 +
                     z * (0x1.1111111111111p-7 +
                          z * (-0x1.a01a01a01a01ap-13 +
                               z * (0x1.71de3a556c734p-19 +
                                    z * (-0x1.ae64567f544e4p-26 +
                                         z * (0x1.6124613a86d09p-33 +
                                              z * (-0x1.ae7f3e733b81fp-41 + z * 0x1.952c77030ad4ap-49))))));
    return r + r * z * p;
}

double CosKernel(double r) {
    const double z = r * r;
    const double p = 0x1.5555555555555p-5 +
                     z * (-0x1.6c16c16c16c17p-10 +
                          z * (0x1.a01a01a01a01ap-16 +
                               z * (-0x1.27e4fb7789f5cp-22 +
                                    z * (0x1.1eed8eff8d898p-29 +
                                         z * (-0x1.93974a8c07c9dp-37 +
                                              z * (0x1.ae7f3e733b81fp-45 - z * 0x1.6827863b97d97p-53))))));
    return (1.0 - 0.5 * z) + z * z * p;
}

// sin of the angle q quarter turns past r.
double SinQuadrant(double r, unsigned q) {
    switch (q & 3) {
        case 0:
            return SinKernel(r);
        case 1:
            return CosKernel(r);
        case 2:
            return -SinKernel(r);
        default:
            return -CosKernel(r);
    }
}

// atan on 0..1: two halvings (atan t = 2 atan(t / (1 + sqrt(1 + t^2)))) bring t below tan(pi/16), where the
// series has dropped below 2^-60 after the u^23 term.
double AtanUnit(double t) {
    double u = t / (1.0 + std::sqrt(1.0 + t * t));
    u = u / (1.0 + std::sqrt(1.0 + u * u));
    const double z = u * u;
    const double p = -0x1.5555555555555p-2 +
                     z * (0x1.999999999999ap-3 +
                          z * (-0x1.2492492492492p-3 +
                               z * (0x1.c71c71c71c71cp-4 +
                                    z * (-0x1.745d1745d1746p-4 +
                                         z * (0x1.3b13b13b13b14p-4 +
                                              z * (-0x1.1111111111111p-4 +
                                                   z * (0x1.e1e1e1e1e1e1ep-5 +
                                                        z * (-0x1.af286bca1af28p-5 +
                                                             z * (0x1.8618618618618p-5 +
                                                                  z * (-0x1.642c8590b2164p-5))))))))));
    return 4.0 * (u + u * z * p);
}

// atan2 of finite y >= 0, x >= 0, not both zero: 0..pi/2.
double AtanFirstQuadrant(double y, double x) { return y <= x ? AtanUnit(y / x) : kPiOver2 - AtanUnit(x / y); }

}  // namespace

float Sin(float radians) {
    if (!std::isfinite(radians)) return std::numeric_limits<float>::quiet_NaN();
    const Reduced red = Reduce(std::fabs(radians));
    const double s = SinQuadrant(red.r, red.q);
    return static_cast<float>(std::signbit(radians) ? -s : s);
}

double SinWide(float radians) {
    if (!std::isfinite(radians)) return std::numeric_limits<double>::quiet_NaN();
    const Reduced red = Reduce(std::fabs(radians));
    const double s = SinQuadrant(red.r, red.q);
    return std::signbit(radians) ? -s : s;
}

float Cos(float radians) {
    if (!std::isfinite(radians)) return std::numeric_limits<float>::quiet_NaN();
    const Reduced red = Reduce(std::fabs(radians));
    return static_cast<float>(SinQuadrant(red.r, red.q + 1));
}

float Atan2(float y, float x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
    double a;
    if (std::isinf(y)) {
        a = std::isinf(x) ? (x > 0 ? kPiOver4 : 3 * kPiOver4) : kPiOver2;
    } else if (std::isinf(x) || y == 0) {
        a = std::signbit(x) ? kPi : 0.0;  // atan2(+-0, -0) is +-pi, like the C library
    } else if (x == 0) {
        a = kPiOver2;
    } else {
        a = AtanFirstQuadrant(std::fabs(static_cast<double>(y)), std::fabs(static_cast<double>(x)));
        if (x < 0) a = kPi - a;
    }
    return static_cast<float>(std::copysign(a, static_cast<double>(y)));
}

float Asin(float x) {
    if (!(std::fabs(x) <= 1.0f)) return std::numeric_limits<float>::quiet_NaN();
    const double d = std::fabs(static_cast<double>(x));
    const double c = std::sqrt((1.0 - d) * (1.0 + d));
    return static_cast<float>(std::copysign(AtanFirstQuadrant(d, c), static_cast<double>(x)));
}

float Acos(float x) {
    if (!(std::fabs(x) <= 1.0f)) return std::numeric_limits<float>::quiet_NaN();
    const double d = std::fabs(static_cast<double>(x));
    const double c = std::sqrt((1.0 - d) * (1.0 + d));
    const double a = AtanFirstQuadrant(c, d);
    return static_cast<float>(x < 0 ? kPi - a : a);
}

glm::quat AngleAxis(float radians, const glm::vec3& axis) {
    const float half = radians * 0.5f;
    const float s = Sin(half);
    return glm::quat(Cos(half), axis.x * s, axis.y * s, axis.z * s);
}

glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t) {
    glm::quat to = b;
    float cosAngle = glm::dot(a, b);
    if (cosAngle < 0) {
        to = -b;
        cosAngle = -cosAngle;
    }
    // Nearly the same rotation: sin(angle) is too small to divide by, and a straight blend is as good.
    if (cosAngle > 0.9995f) return glm::normalize(a + (to - a) * t);
    const float angle = Acos(cosAngle);
    const float sinAngle = Sin(angle);
    return a * (Sin((1 - t) * angle) / sinAngle) + to * (Sin(t * angle) / sinAngle);
}

}  // namespace platform::math
