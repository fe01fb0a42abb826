/*
 * Swaps the materials of a tree's two meshes as the player passes through, and as TreeSC fells and
 * regrows it. FirstCol, set by TreeSC when a racer claims the tree, stops the player's contact
 * from changing its look until RespawnTree clears it.
 */
#include "course/TreeHolder.h"

#include "platform/physics/Collider.h"

void TreeHolder::OnTriggerEnter(platform::Collider& other) {
    if (!other.gameObject().CompareTag(player) || FirstCol) return;
    TreeMesh->SetMaterial(Invisible);
    TreeMesh2->SetMaterial(Invisible);
    TreeMesh2->SetMaterial(1, none);
}

void TreeHolder::OnTriggerExit(platform::Collider& other) {
    if (!other.gameObject().CompareTag(player) || FirstCol) return;
    TreeMesh->SetMaterial(FirstMeshNormal());
    TreeMesh2->SetMaterial(Normal);
    TreeMesh2->SetMaterial(1, Normal);
}

void TreeHolder::SetInvisible() {
    TreeMesh->SetMaterial(Invisible);
    TreeMesh2->SetMaterial(Invisible);
}

void TreeHolder::SetCutColor() { TreeMesh2->SetMaterial(1, CutColor); }

void TreeHolder::FadeOut(double now) {
    for (platform::MeshRenderer* mesh : {TreeMesh.Get(), TreeMesh2.Get()})
        if (mesh) mesh->fadeSince = now;
}

void TreeHolder::RespawnTree() {
    TreeMesh->SetMaterial(FirstMeshNormal());
    TreeMesh2->SetMaterial(Normal);
    TreeMesh->fadeSince = TreeMesh2->fadeSince = -1;
    const platform::Vec3 partOrigin(0, -0.246f, 0);
    treeUpside->transform().SetLocalPosition(partOrigin);
    treeUpside->transform().SetLocalRotation(platform::Quat(1, 0, 0, 0));
    treeTrunk->transform().SetLocalPosition(partOrigin);
    // TreeSC hides this part at the end of the felling, so it has to be shown again here.
    treeUpside->SetActive(true);
    // TreeSC re-triggers its volume after this call, and a racer inside can claim the tree only
    // once this is false.
    FirstCol = false;
}
