// The generated shapes: the renderer skips the far side of every closed shape and scales each by its
// renderer's size, so a flipped face or a wrong extent shows at once on screen.
#include "platform/render/MeshGen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

using platform::GenerateMesh;
using platform::MeshData;
using platform::MeshKind;
using platform::Vec3;

namespace {

struct Shape {
    const char* name;
    MeshKind kind;
    float capRatio;
    bool hasEnds;  // triangles in slot 1
};

const Shape kShapes[] = {
    {"box", MeshKind::Box, 0.5f, false},
    {"cylinder", MeshKind::Cylinder, 0.5f, true},
    {"cone", MeshKind::Cone, 0.5f, true},
    {"sphere", MeshKind::Sphere, 0.5f, false},
    {"capsule", MeshKind::Capsule, 0.5f, true},
    {"tall capsule", MeshKind::Capsule, 0.2f, true},
    {"flat capsule", MeshKind::Capsule, 0.0f, true},
};

TEST(MeshGenTest, ClosedShapesAreWoundOneWayAndFillTheUnitBox) {
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        MeshData m = GenerateMesh(s.kind, s.capRatio);
        ASSERT_EQ(m.indices.size() % 3, 0u);
        ASSERT_LE(m.bodyIndexCount, m.indices.size());
        EXPECT_GT(m.bodyIndexCount, 0u);
        EXPECT_EQ(m.indices.size() > m.bodyIndexCount, s.hasEnds);

        // Closed and consistently wound: each directed edge once, and its reverse once.
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        int outward = 0, inward = 0;
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            // Points that coincide (a cone's tip, a pole) are one point. A triangle with two corners there
            // would draw nothing and still cost its three corners: there is none, but in the body of a
            // capsule as wide as it is tall, which has no height between its domes.
            auto key = [&](uint32_t i) {
                for (uint32_t j = 0; j < i; ++j)
                    if (glm::length(m.positions[j] - m.positions[i]) < 1e-5f) return j;
                return i;
            };
            uint32_t v[3] = {key(m.indices[t]), key(m.indices[t + 1]), key(m.indices[t + 2])};
            if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
                const bool noBody = s.kind == MeshKind::Capsule && s.capRatio >= 0.5f && t < m.bodyIndexCount;
                ASSERT_TRUE(noBody) << "triangle " << t / 3 << " has no area";
                continue;
            }
            for (int k = 0; k < 3; ++k) ++edges[{v[k], v[(k + 1) % 3]}];
            Vec3 p0 = m.positions[v[0]], p1 = m.positions[v[1]], p2 = m.positions[v[2]];
            Vec3 n = glm::cross(p1 - p0, p2 - p0);
            if (glm::length(n) < 1e-7f) continue;  // a sliver at a pole
            (glm::dot(n, (p0 + p1 + p2) / 3.0f) > 0 ? outward : inward)++;
        }
        for (const auto& [edge, count] : edges) {
            EXPECT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second;
            EXPECT_EQ(edges.count({edge.second, edge.first}), 1u)
                << "open edge " << edge.first << "-" << edge.second;
        }
        EXPECT_TRUE(outward == 0 || inward == 0) << outward << " faces one way, " << inward << " the other";

        Vec3 lo(1e9f), hi(-1e9f);
        for (const Vec3& p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(lo[axis], -0.5f, 1e-5f) << "axis " << axis;
            EXPECT_NEAR(hi[axis], 0.5f, 1e-5f) << "axis " << axis;
        }
    }
}

TEST(MeshGenTest, CapsuleRatioFollowsTheSizeAndStaysInRange) {
    struct Case {
        Vec3 size;
        float ratio;
    };
    for (const Case& c : {Case{{0.6f, 1.8f, 0.6f}, 1.0f / 6}, Case{{1, 1, 1}, 0.5f}, Case{{2, 1, 2}, 0.5f},
                          Case{{1, 0, 1}, 0.5f}, Case{{0, 2, 0}, 0.0f}}) {
        float r = platform::CapsuleRatio(c.size);
        EXPECT_NEAR(r, c.ratio, 0.011f) << c.size.x << " x " << c.size.y;
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 0.5f);
    }
}

}  // namespace
