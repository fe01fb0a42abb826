#pragma once
// The game's own parts for the tests: racers, trees, stairs and floors copied from the templates the level
// generator copies, built from the real content, so that a fixture cannot drift from the game. Each part is
// asked for with a small definition of what the test cares about; everything else is as in the game.
#include "ai/Enemy.h"
#include "content/GameContent.h"
#include "content/RacerTemplates.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "player/Player.h"

#include "platform/core/Scene.h"

#include <memory>
#include <string>

namespace test_common {

/// An AI racer: which template (content's racers.json "enemies"), its object's name and where its feet stand.
struct RacerSpec {
    std::string name = "Racer";
    platform::Vec3 at{0};
    size_t kind = 0;
};

/// The player's racer, standing at `at`.
struct PlayerSpec {
    platform::Vec3 at{0};
};

/// A tree of a kind (trees.json), its origin at `at` (as the generator places them), on a floor.
struct TreeSpec {
    platform::Vec3 at{0};
    size_t kind = 0;
    int floor = 1;
};

/// A stair of a template (stairs.json), standing at `at`; `built` of its steps are built already.
struct StairSpec {
    platform::Vec3 at{0};
    size_t template_ = 3;
    size_t built = 0;
};

class GameParts {
public:
    /// The real content, loaded once per test binary.
    static const content::Content& Content() { return *Kit().content; }
    static const content::GameTemplates& Templates() { return Kit().templates; }

    static Enemy& Racer(platform::Scene& scene, const RacerSpec& spec) {
        platform::GameObject& o =
            scene.Instantiate(Templates().enemies.at(spec.kind), spec.at, platform::Quat(1, 0, 0, 0));
        o.name = spec.name;
        return *o.GetComponent<Enemy>();
    }

    static Player& ThePlayer(platform::Scene& scene, const PlayerSpec& spec) {
        platform::GameObject& o = content::BuildPlayer(scene, Content(), *Kit().assets);
        o.transform().SetPosition(spec.at);
        return *o.GetComponent<Player>();
    }

    static TreeSC& Tree(platform::Scene& scene, const TreeSpec& spec) {
        platform::GameObject& o =
            scene.Instantiate(Templates().trees.at(spec.kind), spec.at, platform::Quat(1, 0, 0, 0));
        TreeHolder* holder = o.GetComponent<TreeHolder>();
        holder->treeSC->TreeFloor = spec.floor;
        return *holder->treeSC;
    }

    static StairManager& Stair(platform::Scene& scene, const StairSpec& spec) {
        platform::GameObject& o = scene.Instantiate(Templates().stairs.at(spec.template_));
        o.transform().SetPosition(spec.at);
        auto* manager = o.GetComponent<StairManager>();
        for (size_t k = 0; k < spec.built && k < manager->StairsN.size(); ++k)
            manager->StairsN[k]->gameObject().SetActive(true);
        manager->CloseFirstUnbuiltStep();
        return *manager;
    }

    /// A floor-1 map (maps.json), its ground and rails, at the origin as the generator places it.
    static platform::GameObject& Map(platform::Scene& scene, size_t map = 0) {
        return scene.Instantiate(Templates().maps.at(map));
    }

private:
    struct Loaded {
        std::shared_ptr<const content::Content> content;
        std::shared_ptr<const content::SharedAssets> assets;
        content::GameTemplates templates;
    };
    static const Loaded& Kit() {
        static const Loaded kit = [] {
            Loaded k;
            k.content =
                std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
            k.assets = content::MakeAssets(*k.content);
            k.templates = content::MakeTemplates(k.content, k.assets);
            return k;
        }();
        return kit;
    }
};

}  // namespace test_common
