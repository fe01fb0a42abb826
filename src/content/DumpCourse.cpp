/*
 * Builds the game scene from a content folder without drawing it and writes the resulting course
 * as one line of JSON. DumpCourse loads the content, registers and loads the scene, runs the
 * starts and hands over to CourseJson, which reads the live objects through the GameManager, its
 * LevelGenerator and the podium. Trees and stairs are traced back to their content definitions by
 * object name, so the output gives indices into the content's lists. The helpers only read the
 * scene, and the raw pointers they pass around are good only while that scene exists.
 */
#include "content/DumpCourse.h"

#include "ai/Enemy.h"
#include "content/GameContent.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "level/MapConfig.h"
#include "level/NameHolder.h"
#include "player/FinishSC.h"
#include "player/Player.h"

#include "platform/core/Scene.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>

namespace content {
namespace {

using platform::Vec3;

/// Fixed three decimals, so that the same course prints the same bytes in every process.
std::string Num(float v) {
    // Room for the longest finite float: sign, 39 digits, point, three decimals and the terminator
    // make 45 characters.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(v));
    std::string s = buf;
    // A tiny negative such as -0.0004 rounds to "-0.000"; dropping the sign makes it print the
    // same as zero.
    if (s == "-0.000") s = "0.000";
    return s;
}

// Quotes a string for JSON: quotes and backslashes are escaped and control characters dropped, so
// a"b becomes a\"b inside the outer quotes.
std::string Text(const std::string& s) {
    std::string out = "\"";
    for (char ch : s) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 names, where a signed char would be
        // negative and be skipped.
        if (static_cast<unsigned char>(ch) < 0x20) continue;
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "\"";
}

std::string Triple(const Vec3& v) { return "[" + Num(v.x) + ", " + Num(v.y) + ", " + Num(v.z) + "]"; }
std::string Colour(const platform::Color& c) {
    return "[" + Num(c.r) + ", " + Num(c.g) + ", " + Num(c.b) + ", " + Num(c.a) + "]";
}
std::string Flag(bool b) { return b ? "true" : "false"; }

/// Copies carry the name of their template ("Tree Pine", "Stair Long Climb").
template <class Defs>
int IndexByName(const std::string& objectName, const std::string& prefix, const Defs& defs) {
    // The whole name must match, and with duplicate names the first definition wins; -1 means no
    // definition fits.
    for (size_t i = 0; i < defs.size(); ++i)
        if (objectName == prefix + defs[i].name) return static_cast<int>(i);
    return -1;
}

// Drops references that no longer point to an object and keeps the order of the rest.
std::vector<StairHolder*> Live(const std::vector<platform::Ref<StairHolder>>& list) {
    std::vector<StairHolder*> out;
    for (auto& r : list)
        if (r) out.push_back(r.Get());
    return out;
}

/// The floor-1 stairs in placement order: the stair children of the map that are not upper-floor stairs.
std::vector<StairHolder*> FloorOneStairs(const LevelGenerator& gen) {
    std::vector<StairHolder*> out;
    if (!gen.map) return out;
    // Stairs of floors 2 and 3 are told apart by identity, not by height or name, so both lists
    // have to be gathered before the children are walked.
    auto upper = Live(gen.BridgeFloor2);
    auto third = Live(gen.BridgeFloor3);
    upper.insert(upper.end(), third.begin(), third.end());
    for (platform::GameObject* child : gen.map->transform().children())
        if (auto* s = child->GetComponent<StairHolder>();
            s && std::find(upper.begin(), upper.end(), s) == upper.end())
            out.push_back(s);
    return out;
}

std::string Trees(const std::vector<platform::Ref<TreeHolder>>& trees, const Content& c) {
    std::string out = "[";
    for (auto& ref : trees) {
        const TreeHolder* t = ref.Get();
        if (!t) continue;
        const Vec3 p = t->transform().position();
        // The opening bracket is already one character, so a longer string means an entry precedes
        // this one; skipped references leave no stray comma.
        if (out.size() > 1) out += ", ";
        out += "{\"kind\": " + std::to_string(IndexByName(t->gameObject().name, "Tree ", c.trees)) +
               ", \"x\": " + Num(p.x) + ", \"y\": " + Num(p.y) + ", \"z\": " + Num(p.z) +
               ", \"shown\": " + Flag(t->gameObject().activeInHierarchy()) + "}";
    }
    return out + "]";
}

std::string Stairs(const std::vector<StairHolder*>& stairs, const Content& c) {
    std::string out = "[";
    for (const StairHolder* s : stairs) {
        const Vec3 p = s->transform().position();
        // A stair without a manager is still listed, with 0 steps and lastFloor false.
        const StairManager* m = s->StairManager.Get();
        if (out.size() > 1) out += ", ";
        out += "{\"template\": " + std::to_string(IndexByName(s->gameObject().name, "Stair ", c.stairs)) +
               ", \"x\": " + Num(p.x) + ", \"y\": " + Num(p.y) + ", \"z\": " + Num(p.z) +
               ", \"steps\": " + std::to_string(m ? m->StairsN.size() : 0) +
               ", \"lastFloor\": " + Flag(m && m->LastFloor) + "}";
    }
    return out + "]";
}

}  // namespace

std::string CourseJson(const Content& c) {
    GameManager* gm = GameManager::Instance();
    LevelGenerator* gen = gm ? gm->LevelGenerator() : nullptr;
    // Without a manager or a generator there is no course to describe, and the result is an empty
    // object.
    if (!gm || !gen) return "{}";
    // Shared by the floor 1 list and the racers below, so that a racer's bridge number is an index
    // into the stairs printed for that floor.
    const std::vector<StairHolder*> floor1 = FloorOneStairs(*gen);

    std::string j = "{\"level\": " + std::to_string(gm->Level());
    j += ", \"row\": {\"season\": " + std::to_string(gen->Season) +
         ", \"thirdFloor\": " + Flag(gen->ThirdFloor) +
         ", \"enemyAmount\": " + std::to_string(gen->enemyAmount) +
         ", \"maxStairNr\": " + std::to_string(gen->MaxStairNr) +
         ", \"maxLogEnemy\": " + std::to_string(gen->MaxLogEnemy) +
         ", \"mapNr\": " + std::to_string(gen->MapNumber) +
         ", \"maxFloor2MapNr\": " + std::to_string(gen->MaxFloor2MapNr) +
         ", \"maxFloor3MapNr\": " + std::to_string(gen->MaxFloor3MapNr) +
         ", \"setWaterDown\": " + Flag(gen->WaterDown) + "}";
    j += ", \"stair1\": " + std::to_string(gen->stair1) + ", \"stair2\": " + std::to_string(gen->stair2) +
         ", \"stair3\": " + std::to_string(gen->stair3);

    j += ", \"floors\": [{\"floor\": 1, \"trees\": " + Trees(gen->AvalTrees, c) +
         ", \"stairs\": " + Stairs(floor1, c) + "}";
    j += ", {\"floor\": 2, \"trees\": " + Trees(gen->AvalTrees2, c) +
         ", \"stairs\": " + Stairs(Live(gen->BridgeFloor2), c) + "}";
    // Floor 2 is written even when its lists are empty, but floor 3 appears only when the row asks
    // for it.
    if (gen->ThirdFloor)
        j += ", {\"floor\": 3, \"trees\": " + Trees(gen->AvalTrees3, c) +
             ", \"stairs\": " + Stairs(Live(gen->BridgeFloor3), c) + "}";
    j += "]";

    j += ", \"racers\": [";
    // The string is long by now, so a length test as in Trees can't tell the first racer; this
    // flag does.
    bool first = true;
    for (auto& ref : gen->SpawnedEnemies) {
        const Enemy* e = ref.Get();
        if (!e) continue;
        // The list holds no null, so a racer with no bridge, or one on an upper floor, gets -1;
        // one heading for the third stair listed gets 2.
        const auto it = std::find(floor1.begin(), floor1.end(), e->Bridge.Get());
        const int bridge = it == floor1.end() ? -1 : static_cast<int>(it - floor1.begin());
        if (!first) j += ", ";
        first = false;
        j += "{\"name\": " + Text(e->nameH ? e->nameH->NameString : std::string()) +
             ", \"spawn\": " + Triple(e->transform().position()) + ", \"bridge\": " + std::to_string(bridge) +
             ", \"MaxMovZ\": " + Num(e->MaxMovZ) +
             ", \"MaxCollectedAm\": " + std::to_string(e->MaxCollectedAm) + "}";
    }
    j += "]";

    // From here on a missing object prints zeros or a default colour instead of dropping its key,
    // so the keys stay the same.
    const Player* pl = gm->player.Get();
    j += ", \"player\": {\"MaxMovZ\": " + Num(pl ? pl->MaxMovZ : 0.0f) + "}";
    const FinishSC* podium = FinishSC::Instance();
    j += ", \"podium\": " + Triple(podium ? podium->transform().position() : Vec3(0));
    j += ", \"waterY\": " + Num(gen->Water ? gen->Water->transform().position().y : 0.0f);
    const auto& bg = gm->Background;
    j += ", \"backdrop\": {\"top\": " +
         Colour(bg ? bg->GetColor(GameManager::ColorTop()) : platform::Color{}) +
         ", \"mid\": " + Colour(bg ? bg->GetColor(GameManager::ColorMid()) : platform::Color{}) +
         ", \"bot\": " + Colour(bg ? bg->GetColor(GameManager::ColorBot()) : platform::Color{}) + "}";
    j += "}";
    return j;
}

int DumpCourse(const std::string& contentDir, std::ostream& out) {
    // Shared with the scene's registration and used again for the name lookups in CourseJson.
    auto content = std::make_shared<const Content>(LoadContent(contentDir));
    platform::Scene scene;
    RegisterGameScene(scene, content);
    scene.LoadScene(kGameScene);
    // The scene is registered before it is loaded by name, and the course is read only after the
    // starts have run. The scene must stay alive until CourseJson returns.
    scene.RunStarts();
    out << CourseJson(*content) << "\n";
    return 0;
}

}  // namespace content
