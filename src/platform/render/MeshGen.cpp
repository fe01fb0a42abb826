#include "platform/render/MeshGen.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr int kSides = 12;  // around a cylinder, cone, capsule or sphere: a multiple of 4 reaches both axes
constexpr float kTau = 6.2831853f;

uint32_t Add(MeshData& m, Vec3 p) {
    m.positions.push_back(p);
    return static_cast<uint32_t>(m.positions.size() - 1);
}

void Tri(std::vector<uint32_t>& out, uint32_t a, uint32_t b, uint32_t c) { out.insert(out.end(), {a, b, c}); }

Vec3 Ring(float angle, float radius, float y) {
    return {std::cos(angle) * radius, y, std::sin(angle) * radius};
}

/// Rings from bottom to top joined side by side; each ring has kSides points, `radius` and `y` per ring. A
/// ring of no radius (a pole, a cone's tip) is a point: the triangles with two corners there would have no
/// area, and are left out.
void Lathe(MeshData& m, const std::vector<Vec2>& profile, std::vector<uint32_t>& out) {
    uint32_t base = static_cast<uint32_t>(m.positions.size());
    for (const Vec2& rp : profile)
        for (int i = 0; i < kSides; ++i) Add(m, Ring(kTau * static_cast<float>(i) / kSides, rp.x, rp.y));
    auto point = [&](size_t r) { return std::fabs(profile[r].x) < 1e-6f; };
    for (size_t r = 0; r + 1 < profile.size(); ++r)
        for (int i = 0; i < kSides; ++i) {
            uint32_t a = base + static_cast<uint32_t>(r * kSides + i);
            uint32_t b = base + static_cast<uint32_t>(r * kSides + (i + 1) % kSides);
            uint32_t c = a + kSides, d = b + kSides;
            if (!point(r)) Tri(out, a, b, d);
            if (!point(r + 1)) Tri(out, a, d, c);
        }
}

/// A flat disc at height y, the cap on top of a shape (`top`) or under it, wound like the sides.
void Disc(MeshData& m, float radius, float y, bool top, std::vector<uint32_t>& out) {
    uint32_t centre = Add(m, {0, y, 0});
    uint32_t first = static_cast<uint32_t>(m.positions.size());
    for (int i = 0; i < kSides; ++i) Add(m, Ring(kTau * static_cast<float>(i) / kSides, radius, y));
    for (int i = 0; i < kSides; ++i) {
        uint32_t a = first + i, b = first + (i + 1) % kSides;
        if (top)
            Tri(out, centre, a, b);
        else
            Tri(out, centre, b, a);
    }
}

MeshData Box() {
    MeshData m;
    for (int i = 0; i < 8; ++i)
        Add(m, {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (auto& f : faces) {
        Tri(m.indices, f[0], f[1], f[2]);
        Tri(m.indices, f[0], f[2], f[3]);
    }
    m.bodyIndexCount = static_cast<uint32_t>(m.indices.size());
    return m;
}

MeshData Plane() {
    MeshData m;
    Add(m, {-0.5f, 0, -0.5f});
    Add(m, {0.5f, 0, -0.5f});
    Add(m, {0.5f, 0, 0.5f});
    Add(m, {-0.5f, 0, 0.5f});
    m.indices = {0, 1, 2, 0, 2, 3};
    m.bodyIndexCount = 6;
    return m;
}

MeshData Cylinder() {
    MeshData m;
    Lathe(m, {{0.5f, -0.5f}, {0.5f, 0.5f}}, m.indices);
    m.bodyIndexCount = static_cast<uint32_t>(m.indices.size());
    Disc(m, 0.5f, 0.5f, true, m.indices);
    Disc(m, 0.5f, -0.5f, false, m.indices);
    return m;
}

MeshData Cone() {
    MeshData m;
    Lathe(m, {{0.5f, -0.5f}, {0.0f, 0.5f}}, m.indices);
    m.bodyIndexCount = static_cast<uint32_t>(m.indices.size());
    Disc(m, 0.5f, -0.5f, false, m.indices);
    return m;
}

/// Hemisphere rings from the equator towards a pole: `sign` +1 for the top, -1 for the bottom.
std::vector<Vec2> Dome(float centreY, float radiusY, float sign, int rings) {
    std::vector<Vec2> p;
    for (int r = 0; r <= rings; ++r) {
        float a = (kTau / 4) * static_cast<float>(r) / static_cast<float>(rings);
        p.push_back({0.5f * std::cos(a), centreY + sign * radiusY * std::sin(a)});
    }
    return p;
}

MeshData Capsule(float ratio) {
    MeshData m;
    float ry = std::clamp(ratio, 0.0f, 0.5f);
    float top = 0.5f - ry;
    Lathe(m, {{0.5f, -top}, {0.5f, top}}, m.indices);
    m.bodyIndexCount = static_cast<uint32_t>(m.indices.size());
    Lathe(m, Dome(top, ry, 1, 3), m.indices);
    std::vector<Vec2> bottom = Dome(-top, ry, -1, 3);
    std::reverse(bottom.begin(), bottom.end());
    Lathe(m, bottom, m.indices);
    return m;
}

MeshData Sphere() {
    MeshData m;
    std::vector<Vec2> p;
    const int rings = 6;
    for (int r = 0; r <= rings; ++r) {
        float a = -kTau / 4 + (kTau / 2) * static_cast<float>(r) / rings;
        p.push_back({0.5f * std::cos(a), 0.5f * std::sin(a)});
    }
    Lathe(m, p, m.indices);
    m.bodyIndexCount = static_cast<uint32_t>(m.indices.size());
    return m;
}

}  // namespace

MeshData GenerateMesh(MeshKind kind, float capRatio) {
    switch (kind) {
        case MeshKind::Box:
            return Box();
        case MeshKind::Cylinder:
            return Cylinder();
        case MeshKind::Cone:
            return Cone();
        case MeshKind::Capsule:
            return Capsule(capRatio);
        case MeshKind::Sphere:
            return Sphere();
        case MeshKind::Plane:
            return Plane();
    }
    return Box();
}

float CapsuleRatio(const Vec3& size) {
    if (!(size.y > 0)) return 0.5f;
    float r = std::clamp(0.25f * (std::fabs(size.x) + std::fabs(size.z)) / size.y, 0.0f, 0.5f);
    return std::round(r * 50) / 50;
}

}  // namespace platform
