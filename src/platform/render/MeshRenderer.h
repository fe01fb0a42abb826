#pragma once
#include "platform/core/Component.h"
#include "platform/render/Material.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

/// The shapes the renderer generates in code.
enum class MeshKind { Box, Cylinder, Cone, Capsule, Sphere, Plane };

/// A generated mesh drawn at its object's transform with one material per slot. Slot 0 paints the body;
/// slot 1, where present, paints the end faces of a cylinder, cone or capsule.
class MeshRenderer : public Component {
public:
    MeshKind mesh = MeshKind::Box;
    /// Local units before the transform's scale: a box's full extents; the x and z diameters and the y height
    /// of a cylinder, cone, capsule or sphere; the x and z sides of a plane, which faces +y.
    Vec3 size{1};
    /// Whether a soft round shadow, sized by the mesh's footprint, lies on the ground under it while it is
    /// not carried (see Carrier). Off unless the template that makes it says so.
    bool castsShadow = false;
    /// Drawing only: the scene time at which the mesh began to fade out of sight (a felled tree); below 0 it
    /// is drawn as its materials say. Nothing simulated reads it.
    double fadeSince = -1;

    /// The material of slot 0 (the shared object itself, never a copy), or null when there is none.
    std::shared_ptr<Material> material() const;
    /// Puts a material in slot 0, making the slot if the renderer has none.
    void SetMaterial(std::shared_ptr<Material> material);
    /// Null for a slot the renderer does not have.
    std::shared_ptr<Material> GetMaterial(size_t slot) const;
    /// Slots must exist already; a slot out of range is reported and nothing changes.
    void SetMaterial(size_t slot, std::shared_ptr<Material> material);

    const std::vector<std::shared_ptr<Material>>& sharedMaterials() const { return m_materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
        m_materials = std::move(materials);
    }

private:
    std::vector<std::shared_ptr<Material>> m_materials;
};

}  // namespace platform
