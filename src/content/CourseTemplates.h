#pragma once
#include "content/Templates.h"

#include <memory>

namespace content {

/// One tree of `kind`: the holder's volume, trunk and top parts, and its two log holders.
platform::GameObject& BuildTree(platform::Scene& s, const TreeKindDef& kind,
                                const SharedAssets::TreeLooks& looks,
                                const std::shared_ptr<const platform::AnimatorController>& treeAnim,
                                const std::shared_ptr<const platform::AnimatorController>& holderAnim0,
                                const std::shared_ptr<const platform::AnimatorController>& holderAnim1);
/// One stair: its hidden steps with their rails, gates and triggers, start and end volumes, flags and
/// anchors.
platform::GameObject& BuildStair(platform::Scene& s, const StairDef& d,
                                 const std::shared_ptr<platform::Material>& look);
/// The first floor: grounds, rails, coins and the spawn points of trees, AI racers and stairs.
platform::GameObject& BuildMap(platform::Scene& s, const MapDef& d);
/// A floor above the first: grounds, rails and its tree and stair points.
platform::GameObject& BuildFloor(platform::Scene& s, const FloorDef& d);
/// The winners' podium with its three ranks.
platform::GameObject& BuildPodium(platform::Scene& s, const PodiumDef& d);

}  // namespace content
