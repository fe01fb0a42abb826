/*
 * Holds the process-wide layer matrix, one 32-bit mask per layer plus a version number, and checks
 * the arguments of scene queries before handing them to the scene's PhysicsWorld. Unusable
 * arguments are logged and give an empty answer.
 */
#include "platform/physics/Physics.h"

#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

#include <array>
#include <cmath>
#include <string>

namespace platform {
namespace {

// Row l: the layers layer l meets.
std::array<uint32_t, Layers::kCount> g_masks = [] {
    std::array<uint32_t, Layers::kCount> m;
    m.fill(Physics::kAllLayers);
    return m;
}();
uint64_t g_matrixVersion = 1;

bool InRange(int layer) { return layer >= 0 && layer < Layers::kCount; }

// An infinite maxDistance passes, since only NaN and negative values are refused. The direction
// needs a usable length but is not normalised here.
bool QueryIsValid(const char* what, const Vec3& origin, const Vec3& direction, float maxDistance) {
    std::string problem;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z))
        problem = "the origin is not finite";
    else if (!std::isfinite(direction.x) || !std::isfinite(direction.y) || !std::isfinite(direction.z) ||
             glm::length(direction) < math::kEpsilon)
        problem = "the direction is zero or not finite";
    else if (std::isnan(maxDistance) || maxDistance < 0)
        problem = "maxDistance must not be negative";
    if (problem.empty()) return true;
    Log::Error(std::string(what) + ": " + problem + "; nothing is hit");
    return false;
}

}  // namespace

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    // This must come before the shifts below, because shifting a 32-bit value by a negative count
    // or by 32 and more is undefined.
    if (!InRange(a) || !InRange(b)) {
        Log::Error("Physics::IgnoreLayerCollision: layers " + std::to_string(a) + " and " +
                   std::to_string(b) + " must both lie in 0..31; the layer matrix is unchanged");
        return;
    }
    // For layers 3 and 5 bitA is 8 and bitB is 32: ignoring clears bit 5 in row 3 and bit 3 in row
    // 5, which keeps the matrix symmetric. With a equal to b both references name the same row and
    // the same bit.
    uint32_t bitA = 1u << a, bitB = 1u << b;
    auto& ra = g_masks[static_cast<size_t>(a)];
    auto& rb = g_masks[static_cast<size_t>(b)];
    uint32_t oldA = ra, oldB = rb;
    if (ignore) {
        ra &= ~bitB;
        rb &= ~bitA;
    } else {
        ra |= bitB;
        rb |= bitA;
    }
    // Repeating a setting leaves the version alone, so worlds are not made to sort their pairs
    // again for nothing.
    if (ra != oldA || rb != oldB) ++g_matrixVersion;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // A layer out of range reads as not ignored here, while CollisionMaskOf gives it a mask that
    // meets nothing.
    if (!InRange(a) || !InRange(b)) return false;
    return !((g_masks[static_cast<size_t>(a)] >> b) & 1u);
}

void Physics::ResetLayerCollisions() {
    g_masks.fill(kAllLayers);
    ++g_matrixVersion;
}

uint32_t Physics::CollisionMaskOf(int layer) {
    return InRange(layer) ? g_masks[static_cast<size_t>(layer)] : 0;
}

uint64_t Physics::LayerMatrixVersion() { return g_matrixVersion; }

uint32_t Physics::LayerMaskOf(std::initializer_list<std::string_view> layerNames) {
    // If no name is known the mask stays 0, which selects no layer.
    uint32_t mask = 0;
    for (std::string_view name : layerNames) {
        int layer = Layers::NameToLayer(name);
        if (layer < 0)
            Log::Error("Physics::LayerMaskOf: no layer is named '" + std::string(name) + "'");
        else
            mask |= 1u << layer;
    }
    return mask;
}

bool Physics::Raycast(Scene& scene, const Vec3& origin, const Vec3& direction, float maxDistance,
                      uint32_t layerMask, RaycastHit& hit, QueryTriggers triggers) {
    if (!QueryIsValid("Physics::Raycast", origin, direction, maxDistance)) return false;
    return scene.System<PhysicsWorld>().Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

std::vector<Collider*> Physics::OverlapBox(Scene& scene, const Vec3& center, const Vec3& halfExtents,
                                           const Quat& rotation, uint32_t layerMask, QueryTriggers triggers) {
    // A NaN in x, y or z of the rotation makes the length NaN, which fails the comparison with
    // zero.
    bool finite = std::isfinite(halfExtents.x) && std::isfinite(halfExtents.y) &&
                  std::isfinite(halfExtents.z) && std::isfinite(rotation.w) &&
                  glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w)) > 0;
    // Only the centre is really tested by this call: the fixed direction and distance always pass.
    // Both checks run when the centre is finite, so either problem gets its own message.
    if (!QueryIsValid("Physics::OverlapBox", center, Vec3(1, 0, 0), 0) || !finite) {
        if (!finite)
            Log::Error(
                "Physics::OverlapBox: the half extents or the rotation are not usable; nothing overlaps");
        return {};
    }
    return scene.System<PhysicsWorld>().OverlapBox(center, halfExtents, rotation, layerMask, triggers);
}

}  // namespace platform
