#pragma once
#include "content/Content.h"

#include "platform/anim/AnimatorController.h"
#include "platform/core/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <memory>
#include <string>
#include <vector>

namespace content {

/// What the templates share across copies: animation controllers and the looks of the scenery.
struct SharedAssets {
    std::shared_ptr<const platform::AnimatorController> racer;
    std::shared_ptr<const platform::AnimatorController> tree;
    std::vector<std::shared_ptr<const platform::AnimatorController>> logHolders;  // per tree kind
    std::vector<std::shared_ptr<const platform::AnimatorController>> dropSets;  // [0] the player, then AI k+1
    struct TreeLooks {
        std::shared_ptr<platform::Material> trunk, top, seeThrough, cut, none, log;
    };
    std::vector<TreeLooks> trees;
    std::vector<std::shared_ptr<platform::Material>> stairs;  // neutral look of unbuilt steps, per template
    std::shared_ptr<platform::Material> log;
};

/// The templates the level generator copies, built from the checked content.
struct GameTemplates {
    std::vector<platform::Template> trees;
    std::vector<platform::Template> maps;
    std::vector<platform::Template> floor2;
    std::vector<platform::Template> floor3;
    std::vector<platform::Template> enemies;
    std::vector<platform::Template> stairs;
    platform::Template podium;
};

/// Builds the shared assets once per content.
std::shared_ptr<const SharedAssets> MakeAssets(const Content& content);
/// The templates; they keep `content` and `assets` alive.
GameTemplates MakeTemplates(const std::shared_ptr<const Content>& content,
                            const std::shared_ptr<const SharedAssets>& assets);

}  // namespace content
