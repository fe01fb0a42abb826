/*
 * Picks the camera a scene is drawn with and builds the two matrices that take a world point to
 * clip space, used as projection times view. ViewMatrix depends on the transform alone,
 * ProjectionMatrix on the public lens fields, which it checks at each call because they can be
 * changed at any time.
 */
#include "platform/render/Camera.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace platform {

Camera* Camera::Main(const Scene& scene) {
    Camera* first = nullptr;
    for (Camera* c : scene.FindObjectsOfType<Camera>()) {
        if (!c->enabled()) continue;
        if (c->gameObject().CompareTag(kMainCameraTag)) return c;
        if (!first) first = c;
    }
    return first;
}

Camera* Camera::main() {
    Scene* scene = Scene::Current();
    return scene ? Main(*scene) : nullptr;
}

glm::mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    Vec3 p = t.position();
    Vec3 r = t.right(), u = t.up(), f = t.forward();
    // Rows: right, up and backward; the camera's position goes to the origin.
    glm::mat4 m(1);
    m[0][0] = r.x, m[1][0] = r.y, m[2][0] = r.z;
    m[0][1] = u.x, m[1][1] = u.y, m[2][1] = u.z;
    // Forward is negated because view space looks down -z: for a camera at z = -5 facing +z, the
    // world origin lands at view z = -5, five units ahead.
    m[0][2] = -f.x, m[1][2] = -f.y, m[2][2] = -f.z;
    m[3][0] = -glm::dot(r, p);
    m[3][1] = -glm::dot(u, p);
    m[3][2] = glm::dot(f, p);
    return m;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    float fov = fieldOfView, nearPlane = nearClipPlane, farPlane = farClipPlane;
    bool fovOk = std::isfinite(fov) && fov > 0 && fov < 180;
    bool planesOk =
        std::isfinite(nearPlane) && std::isfinite(farPlane) && nearPlane > 0 && nearPlane < farPlane;
    if (!fovOk || !planesOk) {
        if (!m_reported) {
            m_reported = true;
            Log::Error("camera on '" + gameObject().name + "': field of view " + std::to_string(fov) +
                       ", near " + std::to_string(nearPlane) + ", far " + std::to_string(farPlane) +
                       " cannot be drawn; the defaults 60, 0.3, 1000 are used");
        }
        // Lens and planes fall back separately: a field of view of 200 with planes 1 and 50
        // becomes 60 and keeps its planes.
        if (!fovOk) fov = 60;
        if (!planesOk) nearPlane = 0.3f, farPlane = 1000;
    }
    if (!std::isfinite(aspect) || aspect <= 0) aspect = 1;
    return glm::perspective(glm::radians(fov), aspect, nearPlane, farPlane);
}

}  // namespace platform
