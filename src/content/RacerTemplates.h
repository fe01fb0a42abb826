#pragma once
#include "content/Templates.h"

#include <memory>
#include <optional>
#include <string>

namespace content {

/// One AI racer of template `d`, with its contact and detector volumes, stack, drop set, axe and name tag.
platform::GameObject& BuildEnemy(platform::Scene& s, const Content& c, const RacerDef& d,
                                 const SharedAssets& assets,
                                 const std::shared_ptr<const platform::AnimatorController>& drop);
/// The player's racer, built into the scene (it is not copied).
platform::GameObject& BuildPlayer(platform::Scene& scene, const Content& content, const SharedAssets& assets);

/// The mesh of an axe head as shop.json names it; none for a name that is not one of the heads.
std::optional<platform::MeshKind> AxeHeadMesh(const std::string& name);
/// One skin's axe model, hidden: a wooden handle and a head of the slot's mesh and colour. Scale 1 is the
/// size in the racer's hand; the shop's preview shows a bigger copy.
platform::GameObject& BuildAxeModel(platform::Scene& scene, const ShopSlotDef& slot,
                                    platform::Transform* parent, float scale = 1);

}  // namespace content
