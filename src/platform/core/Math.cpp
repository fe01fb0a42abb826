#include "platform/core/Math.h"

#include "platform/core/Trig.h"

namespace platform::math {

Quat FromEuler(const Vec3& degrees) {
    Vec3 r = glm::radians(degrees);
    return AngleAxis(r.y, Up()) * AngleAxis(r.x, Right()) * AngleAxis(r.z, Forward());
}

static float Wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0) w += 360.0f;
    if (w >= 360.0f - 1e-4f) w = 0;
    return w;
}

Vec3 ToEuler(const Quat& q) {
    // R = Ry(yaw) * Rx(pitch) * Rz(roll); read the angles off the rotation matrix.
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // m[col][row]; the forward axis is column 2, the up axis column 1.
    float sinPitch = -m[2][1];
    sinPitch = Clamp(sinPitch, -1.0f, 1.0f);
    float pitch = Asin(sinPitch);
    float yaw, roll;
    if (std::fabs(sinPitch) < 0.9999f) {
        yaw = Atan2(m[2][0], m[2][2]);
        roll = Atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: fold roll into yaw.
        yaw = Atan2(-m[0][2], m[0][0]);
        roll = 0;
    }
    return {Wrap360(glm::degrees(pitch)), Wrap360(glm::degrees(yaw)), Wrap360(glm::degrees(roll))};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = Normalized(forward);
    if (f == Vec3(0)) return Quat(1, 0, 0, 0);
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < kEpsilon) {
        // Up is parallel to forward: pick any perpendicular right axis.
        r = glm::cross(std::fabs(f.y) < 0.9f ? Up() : Forward(), f);
    }
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace platform::math
