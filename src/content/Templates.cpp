/*
 * Builds the level's templates in two steps. MakeAssets creates the controllers and materials
 * once; MakeTemplates then wraps each content entry in a function that builds a fresh copy in a
 * given scene, using those shared assets. The two are tied by position in their lists, so the
 * assets must come from the same content as the templates.
 */
#include "content/Templates.h"

#include "content/AnimationControllers.h"
#include "content/CourseTemplates.h"
#include "content/RacerTemplates.h"
#include "content/TemplateParts.h"

namespace content {

using platform::GameObject;
using platform::Scene;

std::shared_ptr<const SharedAssets> MakeAssets(const Content& c) {
    auto a = std::make_shared<SharedAssets>();
    a->racer = std::make_shared<const platform::AnimatorController>(RacerController());
    a->tree = std::make_shared<const platform::AnimatorController>(TreeController());
    a->log = Look("Log", {0.62f, 0.42f, 0.22f, 1});
    for (const TreeKindDef& k : c.trees) {
        SharedAssets::TreeLooks looks;
        looks.trunk = Look(k.name + " trunk", k.trunk.color);
        looks.top = Look(k.name, k.top.color);
        looks.seeThrough = Look(k.name + " see-through", k.seeThrough, "Transparent");
        looks.cut = Look(k.name + " cut", k.cutColor);
        looks.none = Look(k.name + " none", {0, 0, 0, 0}, "Transparent");
        // All tree kinds point at the one log material, so a change to it shows on each of them.
        looks.log = a->log;
        a->trees.push_back(looks);
        // Each tree kind adds two holders in a row, so kind k owns entries 2k and 2k + 1; kind 1
        // has entries 2 and 3. MakeTemplates relies on this layout.
        for (size_t h = 0; h < 2; ++h)
            a->logHolders.push_back(
                std::make_shared<const platform::AnimatorController>(HolderController(k, h)));
    }
    // The player's set must go in first: it takes index 0 and moves enemy k to k + 1.
    a->dropSets.push_back(
        std::make_shared<const platform::AnimatorController>(DropController(c.player, c.player.name)));
    for (const RacerDef& e : c.enemies)
        a->dropSets.push_back(
            std::make_shared<const platform::AnimatorController>(DropController(e, e.name)));
    for (const StairDef& st : c.stairs) a->stairs.push_back(Look(st.name, st.color));
    return a;
}

GameTemplates MakeTemplates(const std::shared_ptr<const Content>& content,
                            const std::shared_ptr<const SharedAssets>& assets) {
    GameTemplates t;
    const Content& c = *content;
    for (size_t k = 0; k < c.trees.size(); ++k)
        t.trees.push_back([content, assets, k](Scene& s) -> GameObject& {
            return BuildTree(s, content->trees[k], assets->trees[k], assets->tree, assets->logHolders[2 * k],
                             assets->logHolders[2 * k + 1]);
        });
    for (size_t k = 0; k < c.maps.size(); ++k)
        t.maps.push_back([content, k](Scene& s) -> GameObject& { return BuildMap(s, content->maps[k]); });
    for (size_t k = 0; k < c.floor2.size(); ++k)
        t.floor2.push_back(
            [content, k](Scene& s) -> GameObject& { return BuildFloor(s, content->floor2[k]); });
    for (size_t k = 0; k < c.floor3.size(); ++k)
        t.floor3.push_back(
            [content, k](Scene& s) -> GameObject& { return BuildFloor(s, content->floor3[k]); });
    for (size_t k = 0; k < c.enemies.size(); ++k)
        t.enemies.push_back([content, assets, k](Scene& s) -> GameObject& {
            // Skips the player's entry at 0: enemy 0 takes drop set 1.
            return BuildEnemy(s, *content, content->enemies[k], *assets, assets->dropSets[k + 1]);
        });
    for (size_t k = 0; k < c.stairs.size(); ++k)
        t.stairs.push_back([content, assets, k](Scene& s) -> GameObject& {
            return BuildStair(s, content->stairs[k], assets->stairs[k]);
        });
    t.podium = [content](Scene& s) -> GameObject& { return BuildPodium(s, content->podium); };
    return t;
}

}  // namespace content
