#pragma once
#include "presentation/LerpType.h"

/// Easing curves: each maps progress t (0 at the start, 1 at the end) to eased progress. Nothing is clamped,
/// so t outside 0..1 follows the same formulas. Everything is 32-bit float arithmetic in a fixed order,
/// except the sine of the elastic curves and the multiply-add around it, which are 64-bit and then rounded to
/// 32 bits.
class EasyType {
public:
    static float Liner(float t);
    static float EaseInQuad(float t);
    static float EaseOutQuad(float t);
    static float EaseInOutQuad(float t);
    static float EaseInCubic(float t);
    static float EaseOutCubic(float t);
    static float EaseInOutCubic(float t);
    static float EaseInQuart(float t);
    static float EaseOutQuart(float t);
    static float EaseInOutQuart(float t);
    static float EaseInQuint(float t);
    static float EaseOutQuint(float t);
    static float EaseInOutQuint(float t);
    /// Not a number at t = 0 (0.04 / 0 times sin 0).
    static float EaseInElastic(float t);
    /// Not a number at t = 1.
    static float EaseOutElastic(float t);
    /// Not a number at t = 0.5.
    static float EaseInOutElastic(float t);

    /// The curve of that kind at t; Liner and any value outside the kinds return t.
    static float MatchedLerpType(LerpType lerpType, float t);
};
