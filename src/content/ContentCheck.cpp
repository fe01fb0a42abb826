/*
 * Checks the loaded content against the rules the game relies on and throws a ContentError at the
 * first one broken, naming file, field and problem. CheckContent is the way in: it runs one check
 * per subject over the same read-only Content, and returning at all means that everything passed.
 * Because a failure throws, later steps within a check use indexes and names that earlier steps
 * have proved. The box helpers near the end serve geometry tests and treat touching faces
 * differently from each other.
 */
#include "content/ContentCheck.h"

#include "content/CheckSupport.h"
#include "content/ContentError.h"
#include "content/CourseCheck.h"
#include "content/RacerTemplates.h"
#include "level/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

namespace content {
namespace {

using namespace check;

// Checks each row against the lists it points into, then the rows together for gaps. The counts
// form a chain: 3 <= maxStairNr <= enemyAmount, and enemyAmount may exceed neither the name pool,
// nor the AI racer templates, nor the spawn points of the row's map.
void CheckLevels(const Content& c) {
    const std::string f = "levels.json";
    if (c.levels.empty()) Fail(f, "rows", "must hold at least one row");
    if (c.stairs.size() < 4)
        Fail("stairs.json", "stairs",
             "holds " + std::to_string(c.stairs.size()) + " templates; the generator needs at least 4");
    for (size_t i = 0; i < c.levels.size(); ++i) {
        const Halvarin::LevelConfig& r = c.levels[i];
        const std::string at = Idx("rows", i);
        // Throws through Fail, so code after a call to it can count on the limit being kept.
        auto bad = [&](const std::string& field, long long value, const std::string& limit) {
            Fail(f, at + "." + field, "value " + std::to_string(value) + " breaks the limit " + limit);
        };
        // maxLevel is excluded from the row: 3 to 4 covers level 3 alone, and 3 to 3 covers
        // nothing.
        if (r.MinLevel() >= r.MaxLevel())
            bad("maxLevel", r.MaxLevel(),
                "maxLevel > minLevel (" + std::to_string(r.MinLevel()) + "); the row covers no level");
        if (r.MapNr() < 0 || r.MapNr() >= static_cast<int>(c.maps.size()))
            bad("mapNr", r.MapNr(), "0 <= mapNr < number of maps (" + std::to_string(c.maps.size()) + ")");
        if (r.MaxFloor2MapNr() < 0 || r.MaxFloor2MapNr() >= static_cast<int>(c.floor2.size()))
            bad("maxFloor2MapNr", r.MaxFloor2MapNr(),
                "0 <= maxFloor2MapNr < number of floor-2 layouts (" + std::to_string(c.floor2.size()) + ")");
        // The floor-3 index matters only when the row has a third floor; otherwise it may hold any
        // number. The stair test at the end of the loop asks ThirdFloor() first for the same
        // reason, before it uses the index.
        if (r.ThirdFloor() &&
            (r.MaxFloor3MapNr() < 0 || r.MaxFloor3MapNr() >= static_cast<int>(c.floor3.size())))
            bad("maxFloor3MapNr", r.MaxFloor3MapNr(),
                "0 <= maxFloor3MapNr < number of floor-3 layouts (" + std::to_string(c.floor3.size()) + ")");
        if (r.MaxStairNr() < 3) bad("maxStairNr", r.MaxStairNr(), "maxStairNr >= 3");
        if (r.MaxStairNr() > static_cast<int>(c.stairs.size()))
            bad("maxStairNr", r.MaxStairNr(),
                "maxStairNr <= number of stair templates (" + std::to_string(c.stairs.size()) + ")");
        if (r.EnemyAmount() < 3) bad("enemyAmount", r.EnemyAmount(), "enemyAmount >= 3");
        if (r.EnemyAmount() > LevelGenerator::kNameCount)
            bad("enemyAmount", r.EnemyAmount(),
                "enemyAmount <= " + std::to_string(LevelGenerator::kNameCount) + " (the name pool)");
        if (r.MaxStairNr() > r.EnemyAmount())
            bad("maxStairNr", r.MaxStairNr(),
                "maxStairNr <= enemyAmount (" + std::to_string(r.EnemyAmount()) + ")");
        if (r.EnemyAmount() > static_cast<int>(c.enemies.size()))
            bad("enemyAmount", r.EnemyAmount(),
                "enemyAmount <= number of AI racer templates (" + std::to_string(c.enemies.size()) + ")");
        if (r.MaxLogEnemy() < 3 || r.MaxLogEnemy() > 20)
            bad("maxLogEnemy", r.MaxLogEnemy(),
                "3 <= maxLogEnemy <= 20 (an AI racer carries at most 21 logs)");
        // The map and floor indexes were checked above, so indexing with them stays in range.
        // Moving these tests further up would read outside the lists on a bad row.
        const MapDef& map = c.maps[r.MapNr()];
        if (r.EnemyAmount() > static_cast<int>(map.enemies.size()))
            bad("enemyAmount", r.EnemyAmount(),
                "enemyAmount <= spawn points of map " + std::to_string(r.MapNr()) + " (" +
                    std::to_string(map.enemies.size()) + ")");
        // The problem lies in another file than the row, so the message names the map's list and
        // also the levels.json row that needs it.
        if (map.stairs.size() < 3)
            Fail("maps.json", Idx("maps", r.MapNr()) + ".stairs",
                 "holds " + std::to_string(map.stairs.size()) + " stairs; levels.json " + at +
                     " has 3 or more AI racers, which need at least 3");
        if (c.floor2[r.MaxFloor2MapNr()].stairs.empty())
            Fail("floors.json", Idx("floor2", r.MaxFloor2MapNr()) + ".stairs",
                 "must hold at least one stair point (used by levels.json " + at + ")");
        if (r.ThirdFloor() && c.floor3[r.MaxFloor3MapNr()].stairs.empty())
            Fail("floors.json", Idx("floor3", r.MaxFloor3MapNr()) + ".stairs",
                 "must hold at least one stair point (used by levels.json " + at + ")");
    }
    // Every level from 0 up, without a gap.
    std::vector<std::pair<int64_t, int64_t>> ranges;
    // Sorted copies of the ranges let the rows stand in the file in whatever order; c.levels
    // itself keeps its order.
    for (const Halvarin::LevelConfig& r : c.levels) ranges.emplace_back(r.MinLevel(), r.MaxLevel());
    std::sort(ranges.begin(), ranges.end());
    int64_t covered = 0;  // every level below this is covered
    for (auto [lo, hi] : ranges) {
        // Overlapping rows are allowed, and one that lies wholly inside the covered part adds
        // nothing. Rows 0-5, 5-9 and 12-20 move `covered` from 0 to 5 to 9; then 12 > 9, and level
        // 9 is reported as the first without a row.
        if (hi <= covered) continue;
        if (lo > covered)
            Fail(f, "rows",
                 "no row covers level " + std::to_string(covered) +
                     "; the rows must cover every level from 0 up without a gap");
        covered = hi;
    }
}

/// The designed curve: bands in level order from level 1, without a gap or an overlap, each with a target a
/// sweep can meet.
void CheckCurve(const std::vector<BalanceBand>& bands, const std::string& key) {
    const std::string f = "balance.json";
    if (bands.empty()) Fail(f, key, "must hold at least one band");
    int64_t next = 1;  // the level the next band must start at
    for (size_t i = 0; i < bands.size(); ++i) {
        const BalanceBand& b = bands[i];
        const std::string at = Idx(key, i);
        // One comparison catches both a gap and an overlap. After a band 1-10 the next must start
        // at 10: 11 would leave level 10 out and 9 would cover level 9 twice. The bands are not
        // sorted here, unlike the level rows, so their order in the file counts.
        if (b.minLevel != next)
            Fail(f, at + ".minLevel",
                 "value " + std::to_string(b.minLevel) +
                     " breaks the limit minLevel = " + std::to_string(next) +
                     (i == 0 ? " (the curve starts at level 1)"
                             : " (the end of the band before; no gap, no overlap)"));
        if (b.maxLevel <= b.minLevel)
            Fail(f, at + ".maxLevel",
                 "value " + std::to_string(b.maxLevel) + " breaks the limit maxLevel > minLevel (" +
                     std::to_string(b.minLevel) + "); the band covers no level");
        next = b.maxLevel;
        // The test is written as a negated range so that a NaN, for which each comparison is
        // false, fails too. The other negated tests on floats in this code work the same way.
        auto rate = [&](const char* field, float v) {
            if (!(v >= 0 && v <= 1))
                Fail(f, at + "." + field, "value " + Num(v) + " breaks the limit 0 <= " + field + " <= 1");
        };
        rate("minWinRate", b.minWinRate);
        rate("maxWinRate", b.maxWinRate);
        // Equal rates pass, which makes the target a single value.
        if (b.minWinRate > b.maxWinRate)
            Fail(f, at + ".maxWinRate",
                 "value " + Num(b.maxWinRate) + " breaks the limit maxWinRate >= minWinRate (" +
                     Num(b.minWinRate) + ")");
        // Zero is refused, so a band still holding BalanceBand's default of 0 does not pass.
        // Infinity is above 0 and needs the isfinite test.
        if (!(b.minMedianSeconds > 0 && std::isfinite(b.minMedianSeconds)))
            Fail(f, at + ".minMedianSeconds",
                 "value " + Num(b.minMedianSeconds) + " breaks the limit minMedianSeconds > 0");
        if (!(b.maxMedianSeconds >= b.minMedianSeconds && std::isfinite(b.maxMedianSeconds)))
            Fail(f, at + ".maxMedianSeconds",
                 "value " + Num(b.maxMedianSeconds) +
                     " breaks the limit maxMedianSeconds >= minMedianSeconds (" + Num(b.minMedianSeconds) +
                     ")");
    }
}

/// Both autopilots' curves, and the newcomer's limits: each a person's, in a range the autopilot can play.
void CheckBands(const Content& c) {
    CheckCurve(c.bands, "bands");
    // The key goes into the messages, so a fault in the newcomer's curve reads as
    // newcomer.bands[0].minWinRate and cannot be mistaken for one in the expert's.
    CheckCurve(c.newcomer.bands, "newcomer.bands");
    const std::string f = "balance.json";
    // Both ends belong to the range. The limits are printed from the same numbers that are
    // compared, so a changed limit changes its message as well.
    auto within = [&](const char* field, float v, float lo, float hi) {
        if (!(v >= lo && v <= hi))
            Fail(f, std::string("newcomer.") + field,
                 "value " + Num(v) + " breaks the limit " + Num(lo) + " <= " + field + " <= " + Num(hi));
    };
    within("reactionSeconds", c.newcomer.reactionSeconds, 0, 5);
    within("wanderDegrees", c.newcomer.wanderDegrees, 0, 60);
    // The lower end stays above 0 because this is the time between two turns of the wander.
    within("wanderSeconds", c.newcomer.wanderSeconds, 0.1f, 60);
    within("maxStick", c.newcomer.maxStick, 0.05f, 1);
}

// Looks at each row by itself: unlike the level rows, backdrop rows are not tested for gaps or
// overlaps here, and an empty list passes.
void CheckBackdrops(const Content& c) {
    for (size_t i = 0; i < c.backdrops.size(); ++i) {
        const BackdropRow& r = c.backdrops[i];
        if (r.minLevel >= r.maxLevel)
            Fail("backdrops.json", Idx("rows", i) + ".maxLevel",
                 "value " + std::to_string(r.maxLevel) + " breaks the limit maxLevel > minLevel (" +
                     std::to_string(r.minLevel) + "); the row covers no level");
        if (r.colors.empty())
            Fail("backdrops.json", Idx("rows", i) + ".colors", "must hold at least one colour set");
    }
}

// `minSlots` is the smallest stack the caller accepts: 61 for the player and 22 for an AI racer,
// one more than the 21 logs that CheckLevels gives as an AI racer's most.
void CheckRacer(const RacerDef& r, const std::string& at, int minSlots) {
    const std::string f = "racers.json";
    if (r.stackSlots < minSlots)
        Fail(f, at + ".stackSlots",
             "value " + std::to_string(r.stackSlots) +
                 " breaks the limit stackSlots >= " + std::to_string(minSlots));
    if (r.dropPieces < 20)
        Fail(f, at + ".dropPieces",
             "value " + std::to_string(r.dropPieces) + " breaks the limit dropPieces >= 20");
    // Upper bounds on what one racer can ask for. DropController makes one track per drop piece,
    // so 200 also bounds the tracks of its clip.
    if (r.dropPieces > 200 || r.stackSlots > 500) Fail(f, at, "stackSlots <= 500 and dropPieces <= 200");
    if (r.speed <= 0) Fail(f, at + ".speed", "must be above 0");
    if (r.material.empty()) Fail(f, at + ".material", "must name the racer's colour material");
}

void CheckRacers(const Content& c) {
    const std::string f = "racers.json";
    if (c.body.radius <= 0 || c.body.height <= 0 || c.body.stepHeight <= 0)
        Fail(f, "body", "radius, height and stepHeight must be above 0");
    if (c.enemies.empty()) Fail(f, "enemies", "must hold at least one AI racer template");
    // Maps each colour material to the place in the file that claimed it first, so that a clash
    // can name both racers.
    std::map<std::string, std::string> owners;
    std::vector<std::pair<Color, std::string>> colours;
    // Claims the material and the colour for one racer. The player goes first and the AI racers
    // follow in list order, so a clash is reported at the later of the two.
    auto own = [&](const RacerDef& r, const std::string& at) {
        auto [it, fresh] = owners.emplace(r.material, at);
        if (!fresh)
            Fail(f, at + ".material",
                 "\"" + r.material + "\" is already the colour material of " + it->second +
                     "; every racer needs its own");
        // Adds up the differences of red, green and blue and leaves alpha out. (0.8, 0.2, 0.2) and
        // (0.82, 0.21, 0.2) differ by 0.03 and count as the same colour; 0.02 in each channel
        // makes 0.06 and passes.
        for (auto& [col, who] : colours)
            if (std::fabs(col.r - r.color.r) + std::fabs(col.g - r.color.g) + std::fabs(col.b - r.color.b) <
                0.05f)
                Fail(f, at + ".color", "is the colour of " + who + "; every racer needs a colour of its own");
        colours.emplace_back(r.color, at);
    };
    CheckRacer(c.player, "player", 61);
    own(c.player, "player");
    for (size_t i = 0; i < c.enemies.size(); ++i) {
        CheckRacer(c.enemies[i], Idx("enemies", i), 22);
        own(c.enemies[i], Idx("enemies", i));
    }
}

// Works in stages whose order matters: the loop over the objects fills three name-to-index maps
// and refuses doubles, the next tests make sure that what is required is present, and the rules on
// place and order then look names up with at(), which would throw an error without file or field
// for a missing name.
void CheckScene(const Content& c) {
    const std::string f = "scene.json";
    // Each of these must appear exactly once: the loop refuses a second one, and a later test
    // reports one that is absent.
    const std::set<std::string> known = {"GameManager",       "UIManager",       "Shop",
                                         "TextHolder2",       "ServicesManager", "CoinManager",
                                         "RewardCoinManager", "SoundManager",    "LevelGenerator"};
    // Optional: the start-up of the outside services, once per application.
    const std::set<std::string> startUp = {"Analytics", "AttributionStarter"};
    const std::set<std::string> builds = {"camera", "water", "backdrop", "player"};
    // The maps hold positions in c.scene.objects. Objects are listed in creation order, so
    // comparing two positions tells which object is created first.
    std::map<std::string, size_t> byName;
    std::map<std::string, size_t> componentAt;
    std::map<std::string, size_t> buildAt;
    for (size_t i = 0; i < c.scene.objects.size(); ++i) {
        const SceneObjectDef& o = c.scene.objects[i];
        const std::string at = Idx("objects", i);
        if (o.name.empty()) Fail(f, at + ".name", "must not be empty");
        if (!byName.emplace(o.name, i).second) Fail(f, at + ".name", "\"" + o.name + "\" is used twice");
        if (!o.parent.empty() && !byName.count(o.parent))
            Fail(f, at + ".parent", "\"" + o.parent + "\" must name an object listed before it");
        if (!o.build.empty()) {
            if (!builds.count(o.build))
                Fail(f, at + ".build", "\"" + o.build + "\" is not one of camera, water, backdrop, player");
            if (!buildAt.emplace(o.build, i).second)
                Fail(f, at + ".build", "\"" + o.build + "\" is built twice");
        }
        for (const std::string& comp : o.components) {
            if (!known.count(comp) && !startUp.count(comp))
                Fail(f, at + ".components", "\"" + comp + "\" is not a known component");
            // Counted over the whole scene, so the same component on two different objects is
            // refused just as twice on one.
            if (!componentAt.emplace(comp, i).second)
                Fail(f, at + ".components", "\"" + comp + "\" appears twice; the scene holds one of it");
        }
    }
    const CameraDef& cam = c.scene.camera;
    if (!(cam.fieldOfView >= 10 && cam.fieldOfView <= 120))
        Fail(f, "camera.fieldOfView",
             "value " + Num(cam.fieldOfView) + " breaks the limit 10 <= fieldOfView <= 120");
    if (!(cam.lookAheadMargin >= 0 && cam.lookAheadMargin <= 1))
        Fail(f, "camera.lookAhead.margin",
             "value " + Num(cam.lookAheadMargin) + " breaks the limit 0 <= margin <= 1 (0: no look-ahead)");
    if (!(cam.lookAheadMaxPull >= 0 && cam.lookAheadMaxPull <= 50))
        Fail(f, "camera.lookAhead.maxPull",
             "value " + Num(cam.lookAheadMaxPull) + " breaks the limit 0 <= maxPull <= 50");
    if (!(cam.lookAheadAspect >= 0.2f && cam.lookAheadAspect <= 5))
        Fail(f, "camera.lookAhead.aspect",
             "value " + Num(cam.lookAheadAspect) + " breaks the limit 0.2 <= aspect <= 5");
    // Together with the "built twice" test this leaves exactly one object for each kind of build,
    // so buildAt.at("player") below finds its entry.
    for (const std::string& b : builds)
        if (!buildAt.count(b)) Fail(f, "objects", "no object builds the " + b);
    // From here on componentAt.at() finds each name in `known`. The start-up components are
    // optional and have to be looked up with find().
    for (const std::string& comp : known)
        if (!componentAt.count(comp)) Fail(f, "objects", "no object holds the " + comp);
    // Whether the object and the objects above it are all active; a single inactive parent is
    // enough to make it false.
    auto shownAlways = [&](size_t i) {
        for (;;) {
            const SceneObjectDef& o = c.scene.objects[i];
            if (!o.active) return false;
            if (o.parent.empty()) return true;
            i = byName.at(o.parent);
        }
    };
    // An object counts as under itself, so a service may sit on the very object that holds the
    // ServicesManager.
    auto under = [&](size_t i, size_t root) {
        for (;;) {
            if (i == root) return true;
            const SceneObjectDef& o = c.scene.objects[i];
            if (o.parent.empty()) return false;
            i = byName.at(o.parent);
        }
    };
    for (const char* single : {"GameManager", "UIManager", "Shop", "TextHolder2", "ServicesManager"}) {
        size_t i = componentAt.at(single);
        if (!shownAlways(i))
            Fail(f, Idx("objects", i) + ".active",
                 std::string(single) +
                     " must sit on an object that is never hidden (itself and its parents shown)");
    }
    const size_t registry = componentAt.at("ServicesManager");
    for (const char* service : {"CoinManager", "RewardCoinManager", "SoundManager"})
        if (!under(componentAt.at(service), registry))
            Fail(f, Idx("objects", componentAt.at(service)) + ".components",
                 std::string(service) +
                     " must lie on the ServicesManager's object or below it, so that it survives reloads");
    // Only start-up components that are present are held to this rule; leaving them out is no
    // error.
    for (const std::string& comp : startUp)
        if (auto it = componentAt.find(comp); it != componentAt.end() && !under(it->second, registry))
            Fail(f, Idx("objects", it->second) + ".components",
                 comp +
                     " must lie on the ServicesManager's object or below it, so that it runs once per "
                     "application");
    const size_t generator = componentAt.at("LevelGenerator");
    // The comparison includes equality, so the LevelGenerator may not share an object with one of
    // these; it needs an object listed later.
    for (const char* before : {"GameManager", "UIManager", "Shop", "TextHolder2", "ServicesManager"})
        if (componentAt.at(before) >= generator)
            Fail(f, Idx("objects", generator) + ".components",
                 std::string("the LevelGenerator must be created after the ") + before +
                     ", which its creation step reads");
    if (buildAt.at("player") >= generator)
        Fail(f, Idx("objects", generator) + ".components",
             "the LevelGenerator must be created after the player");
    // This comparison is strict, so the two managers on one object pass.
    if (componentAt.at("GameManager") > componentAt.at("UIManager"))
        Fail(f, Idx("objects", componentAt.at("GameManager")),
             "the GameManager must be created before the UIManager, so that it starts first");
}

void CheckShop(const Content& c) {
    const std::string f = "shop.json";
    if (c.shop.initialCurrency < 0) Fail(f, "initialCurrency", "must not be below 0");
    if (c.shop.slots.empty()) Fail(f, "slots", "must hold at least one slot");
    // A skin's name is also its key in the store, so a name equal to one of these keys would share
    // an entry with other data. A new store key of the game belongs in this set as well.
    const std::set<std::string> reserved = {"Halvarin_SAVED_LEVEL", "Halvarin_Saved_Last_Set",
                                            "TOTALCURRENCY", "SFX", "Halvarin_Paid_Spin"};
    std::set<std::string> keys;
    std::set<int> numbers;
    const int n = static_cast<int>(c.shop.slots.size());
    for (size_t i = 0; i < c.shop.slots.size(); ++i) {
        const ShopSlotDef& s = c.shop.slots[i];
        const std::string at = Idx("slots", i);
        // With n slots, numbers from 1 to n and no number twice, each number is used exactly once:
        // three slots hold 1, 2 and 3 in some order, with no gap.
        if (s.ListNr < 1 || s.ListNr > n)
            Fail(f, at + ".ListNr",
                 "value " + std::to_string(s.ListNr) +
                     " breaks the limit 1 <= ListNr <= " + std::to_string(n));
        if (!numbers.insert(s.ListNr).second)
            Fail(f, at + ".ListNr", "slot number " + std::to_string(s.ListNr) + " is used twice");
        if (s.Skin_Name.empty()) Fail(f, at + ".Skin_Name", "must not be empty");
        if (reserved.count(s.Skin_Name))
            Fail(f, at + ".Skin_Name", "\"" + s.Skin_Name + "\" is already a store key of the game");
        if (!keys.insert(s.Skin_Name).second)
            Fail(f, at + ".Skin_Name", "\"" + s.Skin_Name + "\" is used by two slots");
        if (!AxeHeadMesh(s.head))
            Fail(f, at + ".head", "\"" + s.head + "\" is not one of Box, Cone, Cylinder, Sphere, Capsule");
        // Every skin must look different from every other: by its head's shape or by its colour.
        for (size_t j = 0; j < i; ++j) {
            // Each slot is compared with those before it, so a pair is tested once and reported at
            // the later slot. Colours must match exactly here, without the tolerance used for
            // racers, and alpha does not count.
            const ShopSlotDef& o = c.shop.slots[j];
            if (o.head == s.head && o.color.r == s.color.r && o.color.g == s.color.g &&
                o.color.b == s.color.b)
                Fail(f, at + ".color", "looks like " + Idx("slots", j) + ": give it another colour or head");
        }
    }
}

}  // namespace

// Compares twice the distance of the centres with the sum of the full sizes, which saves halving
// both. One axis without overlap is enough to part the boxes. Boxes that only touch do not
// overlap: size 1 at 0 and at 1 gives 2 >= 2.
bool Overlaps(const Box& a, const Box& b) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(a.center[i] - b.center[i]) * 2 >= a.size[i] + b.size[i]) return false;
    return true;
}

// Points on the surface count as inside, unlike touching boxes in Overlaps: for a box of size 2
// around 0, a point at 1 gives 2 > 2, which is false, so it is contained.
bool Contains(const Box& box, const Vec3& p) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(p[i] - box.center[i]) * 2 > box.size[i]) return false;
    return true;
}

// Shifts the centre only; the size stays and nothing is rotated. RacerAt uses it to place a
// contact box, given relative to the feet, in the space of the feet's position.
Box Moved(const Box& local, const Vec3& offset) { return {local.center + offset, local.size}; }

// One run reports one problem, the first in this order, so content with several faults needs a run
// after each correction. A new check has to be called from here to take effect.
void CheckContent(const Content& c) {
    CheckCourseLimits(c);
    CheckRacers(c);
    CheckTrees(c);
    CheckMaps(c);
    CheckFloors(c, c.floor2, "floor2");
    CheckFloors(c, c.floor3, "floor3");
    CheckStairs(c);
    CheckLevels(c);
    CheckBands(c);
    CheckBackdrops(c);
    CheckCourses(c);
    CheckSpawns(c);
    CheckAllRails(c);
    CheckScene(c);
    CheckShop(c);
}

}  // namespace content
