/*
 * Reads and replaces the materials in a renderer's slots. Setting without a slot number can create
 * slot 0, while setting by number never grows the list.
 */
#include "platform/render/MeshRenderer.h"

#include "platform/core/Log.h"

namespace platform {

std::shared_ptr<Material> MeshRenderer::material() const { return GetMaterial(0); }

void MeshRenderer::SetMaterial(std::shared_ptr<Material> material) {
    // The numbered overload would refuse slot 0 of an empty list, hence the push.
    if (m_materials.empty()) {
        m_materials.push_back(std::move(material));
        return;
    }
    m_materials[0] = std::move(material);
}

std::shared_ptr<Material> MeshRenderer::GetMaterial(size_t slot) const {
    return slot < m_materials.size() ? m_materials[slot] : nullptr;
}

void MeshRenderer::SetMaterial(size_t slot, std::shared_ptr<Material> material) {
    if (slot >= m_materials.size()) {
        Log::Error("mesh renderer on '" + gameObject().name + "' has " + std::to_string(m_materials.size()) +
                   " material slots; slot " + std::to_string(slot) + " stays unset");
        return;
    }
    m_materials[slot] = std::move(material);
}

}  // namespace platform
