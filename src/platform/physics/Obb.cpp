#include "platform/physics/Obb.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace platform {

Obb Obb::FromPose(const Vec3& center, const Quat& rotation, const Vec3& halfExtents) {
    Obb box;
    box.center = center;
    glm::mat3 m = glm::mat3_cast(rotation);
    for (int i = 0; i < 3; ++i) box.axes[i] = m[i];
    box.halfExtents = glm::abs(halfExtents);
    return box;
}

void Obb::Bounds(Vec3& min, Vec3& max) const {
    Vec3 reach{0};
    for (int i = 0; i < 3; ++i) reach += glm::abs(axes[i]) * halfExtents[i];
    min = center - reach;
    max = center + reach;
}

bool Obb::Contains(const Vec3& point) const {
    Vec3 d = point - center;
    for (int i = 0; i < 3; ++i)
        if (std::fabs(glm::dot(d, axes[i])) > halfExtents[i]) return false;
    return true;
}

namespace {

bool Upright(const Obb& box) {
    return box.axes[1] == Vec3(0, 1, 0) && box.axes[0].y == 0 && box.axes[2].y == 0;
}

// Boxes turned about y only are prisms along y: their four side axes and y decide. 1 overlapping, 0 apart,
// -1 when the case lies so near the tolerance that the full test's padding and rounding could say otherwise.
int UprightOverlap(const Obb& a, const Obb& b, float tolerance) {
    const Vec3& ea = a.halfExtents;
    const Vec3& eb = b.halfExtents;
    Vec3 d = b.center - a.center;
    float r00 = glm::dot(a.axes[0], b.axes[0]), r02 = glm::dot(a.axes[0], b.axes[2]);
    float r20 = glm::dot(a.axes[2], b.axes[0]), r22 = glm::dot(a.axes[2], b.axes[2]);
    float ta0 = glm::dot(d, a.axes[0]), ta2 = glm::dot(d, a.axes[2]);
    float tb0 = glm::dot(d, b.axes[0]), tb2 = glm::dot(d, b.axes[2]);
    float depthY = ea.y + eb.y - std::fabs(d.y);
    float depth = ea.x + eb.x * std::fabs(r00) + eb.z * std::fabs(r02) - std::fabs(ta0);
    depth = std::min(depth, ea.z + eb.x * std::fabs(r20) + eb.z * std::fabs(r22) - std::fabs(ta2));
    depth = std::min(depth, eb.x + ea.x * std::fabs(r00) + ea.z * std::fabs(r20) - std::fabs(tb0));
    depth = std::min(depth, eb.z + ea.x * std::fabs(r02) + ea.z * std::fabs(r22) - std::fabs(tb2));
    float scale = ea.x + ea.y + ea.z + eb.x + eb.y + eb.z + std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
    float slack = 2e-5f * scale + 1e-6f;
    // A face axis of the full test separates them too.
    if (depth < tolerance - slack || depthY < tolerance - slack) return 0;
    // The full test also tries y as the cross of two side edges, scaled by the sine between them; for nearly
    // parallel edges its rounding grows as that sine shrinks.
    float sine = 1;
    for (float r : {r00, r02, r20, r22}) {
        float s = std::sqrt(std::max(0.0f, 1.0f - r * r));
        if (s >= 5e-5f) sine = std::min(sine, s);
    }
    float slackY = slack + tolerance + 1e-6f * scale / sine;
    if (depth > tolerance + slack && depthY > tolerance + slackY) return 1;
    return -1;
}

}  // namespace

bool ObbOverlap(const Obb& a, const Obb& b, float tolerance) {
    if (Upright(a) && Upright(b)) {
        int fast = UprightOverlap(a, b, tolerance);
        if (fast >= 0) return fast == 1;
    }
    return ObbOverlapSat(a, b, tolerance);
}

bool ObbOverlapSat(const Obb& a, const Obb& b, float tolerance) {
    // Rotation of b in a's frame and the centre offset in a's frame.
    float r[3][3], absR[3][3];
    constexpr float kParallel = 1e-6f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(a.axes[i], b.axes[j]);
            absR[i][j] = std::fabs(r[i][j]) + kParallel;
        }
    Vec3 d = b.center - a.center;
    float t[3] = {glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2])};
    const Vec3& ea = a.halfExtents;
    const Vec3& eb = b.halfExtents;

    for (int i = 0; i < 3; ++i) {
        float ra = ea[i];
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        if (std::fabs(t[i]) > ra + rb - tolerance) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float rb = eb[j];
        float tj = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        if (std::fabs(tj) > ra + rb - tolerance) return false;
    }
    // Cross products of edge directions; the axis a_i x b_j has length sin(angle), so the tolerance scales
    // with it.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float length = std::sqrt(std::max(0.0f, 1.0f - r[i][j] * r[i][j]));
            if (length < 1e-4f) continue;  // parallel edges: the face axes already decided
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            float proj = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            if (std::fabs(proj) > ra + rb - tolerance * length) return false;
        }
    }
    return true;
}

bool ObbRaycast(const Obb& box, const Vec3& origin, const Vec3& direction, float maxDistance, float& distance,
                Vec3& normal) {
    // Slabs along each box axis.
    Vec3 p = box.center - origin;
    float tEnter = -std::numeric_limits<float>::infinity();
    float tExit = std::numeric_limits<float>::infinity();
    int enterAxis = -1;
    float enterSign = 1;
    for (int i = 0; i < 3; ++i) {
        float e = glm::dot(box.axes[i], p);
        float f = glm::dot(box.axes[i], direction);
        float h = box.halfExtents[i];
        if (std::fabs(f) > 1e-9f) {
            float t1 = (e + h) / f;
            float t2 = (e - h) / f;
            float sign = 1;  // moving against the axis enters through its + face
            if (t1 > t2) {
                std::swap(t1, t2);
                sign = -1;
            }
            if (t1 > tEnter) {
                tEnter = t1;
                enterAxis = i;
                enterSign = sign;
            }
            tExit = std::min(tExit, t2);
            if (tEnter > tExit || tExit < 0) return false;
        } else if (-e - h > 0 || -e + h < 0) {
            return false;  // parallel to the slab and outside it
        }
    }
    if (enterAxis < 0 || tEnter < 0 || tEnter > maxDistance) return false;
    distance = tEnter;
    normal = box.axes[enterAxis] * enterSign;
    return true;
}

}  // namespace platform
