#pragma once
#include "platform/core/Component.h"

#include <glm/mat4x4.hpp>

namespace platform {

class Scene;

/// A perspective camera looking along its object's +z with +y up.
class Camera : public Component {
public:
    static constexpr const char* kMainCameraTag = "MainCamera";

    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;  // world units
    float farClipPlane = 1000;   // world units
    Color backgroundColor{0.2f, 0.22f, 0.28f, 1};
    /// Width / height of the view it was last drawn in (the renderer keeps it up to date), for what is placed
    /// on the screen over the course; the 540 x 960 portrait screen until a frame is drawn.
    float viewAspect = 540.0f / 960.0f;

    /// The camera the scene is drawn with: the first shown, switched-on camera tagged "MainCamera", else the
    /// first shown, switched-on camera; null when there is none.
    static Camera* Main(const Scene& scene);
    /// Main of the current scene.
    static Camera* main();

    /// World to view space in OpenGL's convention (right-handed, looking down -z).
    glm::mat4 ViewMatrix() const;
    /// View to clip space for a width / height aspect. Settings out of range (a field of view outside
    /// 0..180, near not below far, near not above 0) are reported once and drawn with the defaults.
    glm::mat4 ProjectionMatrix(float aspect) const;

private:
    mutable bool m_reported = false;
};

}  // namespace platform
