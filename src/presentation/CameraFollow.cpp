#include "presentation/CameraFollow.h"

#include "platform/core/Time.h"

using namespace platform;

void CameraFollow::FixedUpdate() {
    GameObject* t = target.Get();
    if (!t) return;
    float dt = Time::fixedDeltaTime();
    Vec3 p = transform().position();
    Vec3 tp = t->transform().position();
    desiredPosition = Vec3(p.x, tp.y + offset.y, tp.z + offset.z);

    // First pass: height and depth only; the sideways coordinate stays.
    float a = math::Clamp01(dt * SmoothSpeed);
    Vec3 q = p + (desiredPosition - p) * a;
    transform().SetPosition(q);

    // Second pass: towards the target's current x as well.
    float b = math::Clamp01(dt * TurnSmoothSpeed);
    Vec3 aim(t->transform().position().x, desiredPosition.y, desiredPosition.z);
    transform().SetPosition(q + (aim - q) * b);
}
