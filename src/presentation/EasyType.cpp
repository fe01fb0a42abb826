/*
 * Computes eased progress with plain polynomials and, for the elastic curves, a sine scaled by a
 * factor that changes with t. MatchedLerpType picks a curve by its kind; the functions share no
 * state, so they can be called in any order. From cubic to quint, the easing-out parts work on u =
 * t - 1, which runs from -1 to 0, so the power term vanishes at t = 1 and the result is exactly 1.
 */
#include "presentation/EasyType.h"

#include "platform/core/Trig.h"

#include <cmath>

// The products keep the order in which they are written (innermost first); the build keeps the compiler from
// fusing or reordering them, so every curve gives the same bits on every machine.

float EasyType::Liner(float t) { return t; }

float EasyType::EaseInQuad(float t) { return t * t; }

float EasyType::EaseOutQuad(float t) { return (2.0f - t) * t; }

// The halves meet at 0.5: the first tends to 2 * 0.25 = 0.5, the second gives (4 - 1) * 0.5 - 1 =
// 0.5.
float EasyType::EaseInOutQuad(float t) {
    if (t < 0.5f) return (t + t) * t;
    return (4.0f - (t + t)) * t - 1.0f;
}

float EasyType::EaseInCubic(float t) { return (t * t) * t; }

float EasyType::EaseOutCubic(float t) {
    const float u = t - 1.0f;
    return 1.0f + u * (u * u);
}

float EasyType::EaseInOutCubic(float t) {
    if (t < 0.5f) return ((4.0f * t) * t) * t;
    const float u = t - 1.0f;
    // v is 2u, which makes the product 4 * u^3: t = 0.75 gives u = -0.25, v = -0.5 and 1 - 0.0625
    // = 0.9375.
    const float v = (t + t) - 2.0f;
    return 1.0f + v * (u * v);
}

float EasyType::EaseInQuart(float t) { return ((t * t) * t) * t; }

float EasyType::EaseOutQuart(float t) {
    const float u = t - 1.0f;
    // The fourth power is positive for negative u, so it is subtracted: t = 0.5 gives 1 - 0.0625 =
    // 0.9375.
    return 1.0f - u * (u * (u * u));
}

float EasyType::EaseInOutQuart(float t) {
    if (t < 0.5f) return (((8.0f * t) * t) * t) * t;
    const float u = t - 1.0f;
    return 1.0f + u * (u * (u * (u * -8.0f)));
}

float EasyType::EaseInQuint(float t) { return (((t * t) * t) * t) * t; }

float EasyType::EaseOutQuint(float t) {
    const float u = t - 1.0f;
    // The fifth power keeps the minus sign of u, so it is added: t = 0.5 gives 1 - 0.03125 =
    // 0.96875.
    return 1.0f + u * (u * (u * (u * u)));
}

float EasyType::EaseInOutQuint(float t) {
    if (t < 0.5f) return ((((16.0f * t) * t) * t) * t) * t;
    const float u = t - 1.0f;
    return 1.0f + u * (u * (u * (u * (u * 16.0f))));
}

// In the elastic curves the sine's argument and the bracketed factor are 32-bit values widened to 64 bits.

float EasyType::EaseInElastic(float t) {
    const float angle = 25.0f * t;
    // Zero at t = 1, which ends the curve on 1; close to t = 0 the product nears -25 * 0.04 = -1,
    // so the curve starts near 0.
    const float factor = 0.04f - 0.04f / t;
    return static_cast<float>(1.0 + platform::math::SinWide(angle) * static_cast<double>(factor));
}

float EasyType::EaseOutElastic(float t) {
    const float u = t - 1.0f;
    const float angle = 25.0f * u;
    // Zero at t = 0; towards t = 1 the product nears 25 * 0.04 = 1.
    const float factor = (0.04f * t) / u;
    return static_cast<float>(platform::math::SinWide(angle) * static_cast<double>(factor));
}

float EasyType::EaseInOutElastic(float t) {
    const float w = t - 0.5f;
    const float angle = 50.0f * w;
    if (w < 0.0f) {
        const float factor = 0.01f / w + 0.02f;
        return static_cast<float>(platform::math::SinWide(angle) * static_cast<double>(factor));
    }
    // The sign of 0.01 flips because w is positive here; just past the middle the curve nears 1 -
    // 50 * 0.01 = 0.5, where the first half arrives.
    const float factor = -0.01f / w + 0.02f;
    return static_cast<float>(1.0 + platform::math::SinWide(angle) * static_cast<double>(factor));
}

float EasyType::MatchedLerpType(LerpType lerpType, float t) {
    switch (lerpType) {
        case LerpType::EaseInQuad:
            return EaseInQuad(t);
        case LerpType::EaseOutQuad:
            return EaseOutQuad(t);
        case LerpType::EaseInOutQuad:
            return EaseInOutQuad(t);
        case LerpType::EaseInCubic:
            return EaseInCubic(t);
        case LerpType::EaseOutCubic:
            return EaseOutCubic(t);
        case LerpType::EaseInOutCubic:
            return EaseInOutCubic(t);
        case LerpType::EaseInQuart:
            return EaseInQuart(t);
        case LerpType::EaseOutQuart:
            return EaseOutQuart(t);
        case LerpType::EaseInOutQuart:
            return EaseInOutQuart(t);
        case LerpType::EaseInQuint:
            return EaseInQuint(t);
        case LerpType::EaseOutQuint:
            return EaseOutQuint(t);
        case LerpType::EaseInOutQuint:
            return EaseInOutQuint(t);
        case LerpType::EaseInElastic:
            return EaseInElastic(t);
        case LerpType::EaseOutElastic:
            return EaseOutElastic(t);
        case LerpType::EaseInOutElastic:
            return EaseInOutElastic(t);
        // With no default label, compiler switch warnings can point out a kind that is not handled
        // here.
        case LerpType::Liner:
            break;
    }
    return t;  // Liner and values outside the kinds
}
