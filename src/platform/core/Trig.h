#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

// Trigonometry for everything that moves simulated values. The C library picks different code for these by
// CPU (with or without fused multiply-add), which would make a race differ between machines; these use only +
// - * / and sqrt, which IEEE rounds the same everywhere. Each is within 1 ulp of the exact result.
namespace platform::math {

float Sin(float radians);
float Cos(float radians);
/// Sine of a float angle carried on in double, for formulas that go on in double.
double SinWide(float radians);
/// Angle of the point (x, y) from the +x axis, in -pi..pi, with the C library's signed-zero and infinity
/// cases.
float Atan2(float y, float x);
/// -pi/2..pi/2; NaN outside -1..1.
float Asin(float x);
/// 0..pi; NaN outside -1..1.
float Acos(float x);

/// Rotation by radians about a unit axis.
glm::quat AngleAxis(float radians, const glm::vec3& axis);
/// Shortest-arc interpolation of two unit rotations; t = 0 gives a, t = 1 gives b (or -b when that is
/// nearer).
glm::quat Slerp(const glm::quat& a, const glm::quat& b, float t);

}  // namespace platform::math
