#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

/// Keeps the main camera behind and above the followed racer in two damped passes per physics step.
class CameraFollow : public platform::Component {
public:
    platform::Ref<platform::GameObject> target;  // the followed racer
    platform::Vec3 offset{0};                    // only y and z are used
    float SmoothSpeed = 3;                       // per second, first pass
    float TurnSmoothSpeed = 3;                   // per second, second pass
    platform::Vec3 desiredPosition{0};

    void FixedUpdate() override;
};
