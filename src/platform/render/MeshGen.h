#pragma once
#include "platform/core/Math.h"
#include "platform/render/MeshRenderer.h"

#include <cstdint>
#include <vector>

namespace platform {

/// A generated mesh in local units: positions only (faces are shaded flat from their screen slopes), with the
/// triangles of slot 0 first and those of slot 1 (the end faces) after them. Every closed shape winds its
/// triangles the same way (counter-clockwise seen from outside once drawn), so the
/// renderer can skip the far side.
struct MeshData {
    std::vector<Vec3> positions;
    std::vector<uint32_t> indices;
    uint32_t bodyIndexCount = 0;  // indices [0, bodyIndexCount) are slot 0, the rest slot 1
};

/// The low-poly shapes of the renderer, sized so that scaling by a MeshRenderer's `size` gives the shape it
/// describes. `capRatio` is the capsule's hemisphere radius over its height (clamped to 0..0.5); other
/// shapes ignore it.
MeshData GenerateMesh(MeshKind kind, float capRatio = 0.5f);

/// The capsule ratio of a size, rounded so that renderers of one proportion share a mesh.
float CapsuleRatio(const Vec3& size);

}  // namespace platform
