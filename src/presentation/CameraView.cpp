/*
 * Reduces a camera to plain vectors and a half-height tangent, then tests points against them
 * without a projection matrix.
 */
#include "presentation/CameraView.h"

#include "platform/core/Trig.h"
#include "platform/render/Camera.h"

#include <cmath>

using namespace platform;

CameraView CameraView::Of(const Camera& camera, float aspect) {
    CameraView v;
    const Transform& t = camera.transform();
    v.position = t.position();
    v.right = t.right();
    v.up = t.up();
    v.forward = t.forward();
    float fov = camera.fieldOfView;
    // Written as a negation so that a NaN field of view also falls back to 60.
    if (!(fov > 0 && fov < 180)) fov = 60;  // as the camera draws it
    const float half = fov * 3.1415927f / 360.0f;
    v.tanHalfHeight = math::Sin(half) / math::Cos(half);
    v.aspect = aspect > 0 ? aspect : 1;
    v.nearPlane = camera.nearClipPlane;
    return v;
}

bool CameraView::Shows(Vec3 point, float margin) const {
    const Vec3 d = point - position;
    const float depth = glm::dot(d, forward);
    if (!(depth > nearPlane)) return false;
    // At depth 10, with a tangent of 0.577 and margin 1, the limit is 5.77 up or down.
    const float h = depth * tanHalfHeight * margin;
    return std::fabs(glm::dot(d, up)) <= h && std::fabs(glm::dot(d, right)) <= h * aspect;
}
