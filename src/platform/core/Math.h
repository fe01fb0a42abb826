#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

/// Colour: r, g, b, a in 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

namespace math {

inline constexpr float kEpsilon = 0.00001f;

inline Vec3 Forward() { return {0, 0, 1}; }
inline Vec3 Up() { return {0, 1, 0}; }
inline Vec3 Right() { return {1, 0, 0}; }

/// Two vectors closer than 0.00001 count as equal.
inline bool NearlyEqual(const Vec3& a, const Vec3& b) { return glm::length(a - b) < kEpsilon; }

/// A vector shorter than 0.00001 normalises to zero.
inline Vec3 Normalized(const Vec3& v) {
    float len = glm::length(v);
    return len < kEpsilon ? Vec3(0) : v / len;
}

inline float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }

/// Keeps the order "below the minimum, else above the maximum" even when min > max.
inline float Clamp(float v, float min, float max) {
    if (v < min) return min;
    if (v > max) return max;
    return v;
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * Clamp01(t); }

/// Moves from current towards target by at most maxDelta, never past the target.
inline Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
    Vec3 d = target - current;
    float dist = glm::length(d);
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + d / dist * maxDelta;
}

inline float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

/// Rounds halves to the even neighbour.
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }

/// 32-bit addition that saturates instead of wrapping.
inline int32_t SaturatingAdd(int32_t a, int32_t b) {
    int64_t s = static_cast<int64_t>(a) + b;
    if (s > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (s < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(s);
}

/// Rotation from Euler angles in degrees: yaw about +y (0 faces +z, 90 faces +x), then pitch about +x
/// (positive looks down), then roll about +z; applied roll first, then pitch, then yaw.
Quat FromEuler(const Vec3& degrees);
/// Euler angles in degrees (each in 0..360) of a rotation, inverse of FromEuler.
Vec3 ToEuler(const Quat& q);
/// Rotation whose +z points along forward and whose +y leans towards up; identity for a zero forward.
Quat LookRotation(const Vec3& forward, const Vec3& up = Up());

}  // namespace math
}  // namespace platform
