#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <vector>

class StairHolder;

/// Keeps the main camera behind and above the followed racer in two damped passes per physics step.
class CameraFollow : public platform::Component {
public:
    platform::Ref<platform::GameObject> target;  // the followed racer
    platform::Vec3 offset{0};                    // only y and z are used
    float SmoothSpeed = 3;                       // per second, first pass
    float TurnSmoothSpeed = 3;                   // per second, second pass
    platform::Vec3 desiredPosition{0};

    // Look-ahead: while the followed racer is the player, the camera also keeps the stair it needs next on
    // screen, sliding sideways towards it and, when that is not enough, back along its view. Set by the
    // content; a margin of 0 switches it off.
    float LookAheadMargin = 0;   // share of the half view the player and the stair are kept within, 0..1
    float LookAheadMaxPull = 0;  // world units the camera may go back along its view at most
    float LookAheadAspect = 1;   // width / height of the narrowest screen it keeps them on

    void FixedUpdate() override;

    /// The move from the resting place (the racer plus offset) that keeps `racer` and `stair` on screen:
    /// x along the camera's right, y back along its view. Zero when both are on screen already.
    platform::Vec2 LookAheadShift(platform::Vec3 rest, platform::Vec3 racer, platform::Vec3 stair) const;

private:
    /// The foot of the stair the followed player needs next, if the camera follows the player.
    bool NextStairFoot(const platform::GameObject& followed, platform::Vec3& foot);

    std::vector<platform::Ref<StairHolder>> m_stairs;  // of m_stairsFloor
    int m_stairsFloor = 0;
};
