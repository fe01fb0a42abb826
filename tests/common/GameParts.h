#pragma once
// The game's own parts for the tests: racers, trees, stairs and floors copied from the templates the level
// generator copies, built from the real content, so that a fixture cannot drift from the game. Each part is
// asked for with a small definition of what the test cares about; everything else is as in the game.
#include "ai/Enemy.h"
#include "content/CourseTemplates.h"
#include "content/GameContent.h"
#include "content/RacerTemplates.h"
#include "content/TemplateParts.h"
#include "course/Coin.h"
#include "course/LogScript.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "player/Player.h"

#include "platform/core/Scene.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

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

/// A stair of a template (stairs.json), standing at `at`; `built` of its steps are built already. A stair of
/// the last floor leads to the podium.
struct StairSpec {
    platform::Vec3 at{0};
    size_t template_ = 3;
    size_t built = 0;
    bool lastFloor = false;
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
        BuildSteps(*manager, spec.built);
        manager->LastFloor = spec.lastFloor;
        return *manager;
    }

    /// Builds the lowest `count` steps of a stair (in no racer's colour) and closes the lowest unbuilt one.
    static void BuildSteps(StairManager& manager, size_t count) {
        for (size_t k = 0; k < count && k < manager.StairsN.size(); ++k)
            manager.StairsN[k]->gameObject().SetActive(true);
        manager.CloseFirstUnbuiltStep();
    }

    /// The podium, its object at `at`.
    static platform::GameObject& Podium(platform::Scene& scene, const platform::Vec3& at) {
        platform::GameObject& o = scene.Instantiate(Templates().podium);
        o.transform().SetPosition(at);
        return o;
    }

    /// A coin of the maps' own kind, floating above the ground at `ground` as high as the maps float theirs.
    /// It is built as the maps build their coins, under a map object of its own that holds nothing else.
    static Coin& TheCoin(platform::Scene& scene, const platform::Vec3& ground) {
        const content::MapDef& first = Content().maps.at(0);
        content::MapDef def;
        def.name = "Coin";
        def.coins = {ground + platform::Vec3(0, first.coins.at(0).y - first.groundY, 0)};
        platform::GameObject& map = content::BuildMap(scene, def);
        return *Child(*map.transform().children().at(0), "CoinModel").GetComponent<Coin>();
    }

    /// A log piece as trees and drop sets carry them, hidden, at `local` under `parent`: loose (tagged
    /// "Logs", picked up by a racer running into it) or a piece of a tree's log holder.
    static LogScript& Piece(platform::Scene& scene, platform::Transform* parent, const platform::Vec3& local,
                            bool loose, int index = 0) {
        return content::LogPiece(scene, parent, index, local, Content().trees.at(0).pieceSize,
                                 Kit().assets->log, loose);
    }

    /// Where a tree growing from the ground at `ground` has its origin: as high above the ground as the maps
    /// stand their trees.
    static platform::Vec3 TreeOrigin(const platform::Vec3& ground) {
        const content::MapDef& first = Content().maps.at(0);
        return ground + platform::Vec3(0, first.trees.at(0).y - first.groundY, 0);
    }

    /// The stair template with the fewest steps.
    static size_t ShortestStair() {
        const auto& stairs = Content().stairs;
        size_t best = 0;
        for (size_t k = 1; k < stairs.size(); ++k)
            if (stairs[k].steps.size() < stairs[best].steps.size()) best = k;
        return best;
    }

    /// The child of `o` named `name`; fails the test when there is none.
    static platform::GameObject& Child(platform::GameObject& o, std::string_view name) {
        platform::Transform* t = o.transform().Find(name);
        if (!t) throw std::runtime_error("no part named " + std::string(name) + " under " + o.name);
        return t->gameObject();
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
