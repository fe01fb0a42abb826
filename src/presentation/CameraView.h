#pragma once
#include "platform/core/Math.h"

namespace platform {
class Camera;
}

/// What a camera of the course shows on a screen of a given shape, worked out with the game's own
/// trigonometry so that a choice made from it is the same on every machine.
struct CameraView {
    platform::Vec3 position{0};
    platform::Vec3 right{1, 0, 0};
    platform::Vec3 up{0, 1, 0};
    platform::Vec3 forward{0, 0, 1};
    float tanHalfHeight = 0.577f;  // tangent of half the vertical field of view
    float aspect = 0.5625f;        // width / height of the screen
    float nearPlane = 0.3f;

    /// The view of `camera` as its object stands now, on a screen of `aspect`.
    static CameraView Of(const platform::Camera& camera, float aspect);

    /// Whether `point` is on screen, within `margin` (0..1) of the half width and half height.
    bool Shows(platform::Vec3 point, float margin = 1) const;
};
