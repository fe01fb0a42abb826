#pragma once
#include "platform/core/Component.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <memory>

class TreeSC;

/// The root of a tree: its meshes and materials and its two parts.
class TreeHolder : public platform::Component {
public:
    static constexpr const char* player = "PlCol";

    platform::Ref<TreeSC> treeSC;
    platform::Ref<platform::MeshRenderer> TreeMesh;
    platform::Ref<platform::MeshRenderer> TreeMesh2;  // at least two material slots
    bool FirstCol = false;
    std::shared_ptr<platform::Material> Normal;
    /// The first mesh's own look where it is not the tree's normal look (a bark-coloured trunk under a green
    /// crown); restored to that mesh in place of Normal. Unset, the first mesh takes Normal.
    std::shared_ptr<platform::Material> TrunkNormal;
    std::shared_ptr<platform::Material> Invisible;
    std::shared_ptr<platform::Material> CutColor;
    std::shared_ptr<platform::Material> none;
    platform::Ref<platform::GameObject> treeUpside;
    platform::Ref<platform::GameObject> treeTrunk;

    void OnTriggerEnter(platform::Collider& other) override;
    void OnTriggerExit(platform::Collider& other) override;
    void SetInvisible();
    void SetCutColor();
    /// Drawing only: the tree starts to fade out of sight at scene time `now`.
    void FadeOut(double now);
    void RespawnTree();

private:
    const std::shared_ptr<platform::Material>& FirstMeshNormal() const {
        return TrunkNormal ? TrunkNormal : Normal;
    }
};
