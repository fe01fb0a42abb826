/*
 * Tests whether maps, upper floors, stairs and trees fit the racers' bodies and one another, so
 * that a course put together from them can be walked from floor to floor. The checks read the
 * Content without changing it and report a breach through Fail with file, field and numbers. Some
 * look at one entry alone; others combine entries as the level rows do, moving stairs, trees and
 * floors to where they would stand. The combining ones index lists and take first and last
 * elements directly, so list sizes and row numbers have to be settled before them.
 */
#include "content/CourseCheck.h"

#include "content/CheckSupport.h"
#include "content/ContentCheck.h"
#include "level/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>
#include <vector>

namespace content::check {

namespace {

// The start value lies far below any real ground, so the first block replaces it. An empty list
// would return -1e9, which is why CheckGround refuses that case before it calls.
float HighestTop(const std::vector<Block>& grounds) {
    float top = -1e9f;
    for (const Block& g : grounds) top = std::max(top, Top(g.box));
    return top;
}

// Compares with the first point, so lists of zero or one stair pass. CheckUpperFloor and
// CheckCourses rely on this when they take the z of stairs.front() as the end of the whole floor.
void CheckSameZ(const std::string& file, const std::string& field, const std::vector<Vec3>& points) {
    for (size_t i = 1; i < points.size(); ++i)
        if (std::fabs(points[i].z - points[0].z) > kSameZ)
            Fail(file, field + "[" + std::to_string(i) + "]",
                 "z " + Num(points[i].z) + " differs from the first stair's z " + Num(points[0].z) +
                     "; all stairs of one floor share one foot z");
}

void CheckGround(const std::string& file, const std::string& at, float groundY,
                 const std::vector<Block>& grounds) {
    if (grounds.empty()) Fail(file, at + ".grounds", "must hold at least one ground block");
    float top = HighestTop(grounds);
    // Blocks with tops at 0.40 and 0.45 need a groundY of 0.45, give or take 0.001. Stairs and
    // rails are measured against groundY, so a wrong value would shift those checks too.
    if (std::fabs(top - groundY) > 0.001f)
        Fail(file, at + ".groundY",
             "value " + Num(groundY) + " must equal the top of the highest ground block (" + Num(top) + ")");
}

/// How far a rail must rise above the ground beyond the racer's step height.
constexpr float kRailClearance = 0.1f;

/// Sorted, merged intervals cover [from, to] up to a gap narrower than `gap`.
bool Covers(std::vector<std::pair<float, float>> spans, float from, float to, float gap, float& hole) {
    // The loop stops at the first opening, so without sorting a span listed late could not fill a
    // hole found early. `spans` is a copy, which leaves the caller's list in its order.
    std::sort(spans.begin(), spans.end());
    float reached = from;
    for (const auto& [a, b] : spans) {
        // With from 0, to 10 and gap 0.5, the spans 0 to 4 and 4.3 to 9.8 pass: 4.3 lies within
        // 4.5, and 9.8 is at least 9.5. If the second began at 5, the loop would stop with 4 as
        // the hole.
        if (a > reached + gap) break;
        reached = std::max(reached, b);
    }
    hole = reached;
    return reached >= to - gap;
}

/// The way up of a stair template at the floor's edge: its steps' width and the rails on both sides.
float StairOpening(const StairDef& s) {
    float w = 0;
    for (const StepDef& st : s.steps) w = std::max(w, st.visual.size.x);
    return w + 2 * s.railThickness;
}

/// The rails of a floor against the racer body: each rises higher than a racer steps, and together they close
/// the ground's sides, its front edge up to the openings where its stairs go up (never across one), and on
/// floor 1 its back edge. The ground's outline is the box around its blocks.
void CheckRails(const Content& c, const std::string& file, const std::string& at, float groundY,
                const std::vector<Block>& grounds, const std::vector<Block>& rails,
                const std::vector<Vec3>& stairs, bool backEdge) {
    const float stepHeight = c.body.stepHeight;
    for (size_t i = 0; i < rails.size(); ++i) {
        const Box& r = rails[i].box;
        if (!(r.size.x > 0 && r.size.y > 0 && r.size.z > 0))
            Fail(file, Idx(at + ".rails", i), "size must be above 0 on every axis");
        // With groundY 0.45 and a step height of 0.3, the top has to reach 0.85.
        if (Top(r) < groundY + stepHeight + kRailClearance)
            Fail(file, Idx(at + ".rails", i),
                 "top " + Num(Top(r)) + " rises less than " + Num(stepHeight + kRailClearance) +
                     " above groundY " + Num(groundY) +
                     ": a racer steps over anything up to its step height " + Num(stepHeight));
    }
    // Without blocks the outline below would stay at its start values of plus and minus 1e9;
    // CheckGround is what reports an empty list.
    if (grounds.empty()) return;
    float x0 = 1e9f, x1 = -1e9f, z0 = 1e9f, z1 = -1e9f;
    for (const Block& g : grounds) {
        x0 = std::min(x0, g.box.center.x - g.box.size.x * 0.5f);
        x1 = std::max(x1, g.box.center.x + g.box.size.x * 0.5f);
        z0 = std::min(z0, g.box.center.z - g.box.size.z * 0.5f);
        z1 = std::max(z1, g.box.center.z + g.box.size.z * 0.5f);
    }
    const float reach =
        c.body.radius;  // a rail farther out than this from the edge lets a racer's feet over it
    const float gap =
        c.body.radius;  // a racer's body passes no gap narrower than its diameter; keep well below
    auto minX = [](const Box& b) { return b.center.x - b.size.x * 0.5f; };
    auto maxX = [](const Box& b) { return b.center.x + b.size.x * 0.5f; };
    auto minZ = [](const Box& b) { return b.center.z - b.size.z * 0.5f; };
    auto maxZ = [](const Box& b) { return b.center.z + b.size.z * 0.5f; };
    std::vector<std::pair<float, float>> left, right, front, back;
    for (const Block& rail : rails) {
        const Box& r = rail.box;
        // A rail counts for a side if its outer face lies on or beyond the edge and its inner face
        // is at most `reach` outside it. With x0 at -5 and reach 0.4, a rail from x -5.2 to -5
        // counts; one from -6 to -5.5 stands too far out, one from -4.9 to -4.7 too far in. A long
        // front rail that runs past the corner also counts here, with its short z span, and so
        // helps to close the corner.
        if (minX(r) <= x0 + 0.001f && maxX(r) >= x0 - reach) left.push_back({minZ(r), maxZ(r)});
        if (maxX(r) >= x1 - 0.001f && minX(r) <= x1 + reach) right.push_back({minZ(r), maxZ(r)});
        if (maxZ(r) >= z1 - 0.001f && minZ(r) <= z1 + reach) front.push_back({minX(r), maxX(r)});
        if (minZ(r) <= z0 + 0.001f && maxZ(r) >= z0 - reach) back.push_back({minX(r), maxX(r)});
    }
    float hole = 0;
    if (!Covers(left, z0, z1, gap, hole))
        Fail(file, at + ".rails", "the left side (x " + Num(x0) + ") is open from z " + Num(hole));
    if (!Covers(right, z0, z1, gap, hole))
        Fail(file, at + ".rails", "the right side (x " + Num(x1) + ") is open from z " + Num(hole));
    if (backEdge && !Covers(back, x0, x1, gap, hole))
        Fail(file, at + ".rails", "the back edge (z " + Num(z0) + ") is open from x " + Num(hole));
    // Every stair template may stand at a stair point: the narrowest one's opening must close the edge, the
    // widest one's must stay free.
    float narrow = 1e9f, wide = 0;
    // The narrowest opening includes the rails, which close the edge as well; the widest leaves
    // them out, as it is the part walked through. Steps 2 and 3 wide with rails 0.1 thick give
    // `narrow` 2.2 and `wide` 3.
    for (const StairDef& s : c.stairs) {
        narrow = std::min(narrow, StairOpening(s));
        wide = std::max(wide, StairOpening(s) - 2 * s.railThickness);
    }
    // Without templates `narrow` would still be 1e9, and one stair point would count as closing
    // the whole front edge.
    if (c.stairs.empty()) return;
    std::vector<std::pair<float, float>> frontAndStairs = front;
    for (size_t k = 0; k < stairs.size(); ++k) {
        frontAndStairs.push_back({stairs[k].x - narrow * 0.5f, stairs[k].x + narrow * 0.5f});
        for (size_t i = 0; i < rails.size(); ++i) {
            const Box& r = rails[i].box;
            // Applies to rails at the front edge that reach into the widest way up by more than
            // 0.001. For a stair point at x 0 and `wide` 3, a rail starting at x 1.5 just touches
            // and passes; one from 1.4 to 2 fails.
            if (maxZ(r) >= z1 - 0.001f && minZ(r) <= z1 + reach &&
                maxX(r) > stairs[k].x - wide * 0.5f + 0.001f && minX(r) < stairs[k].x + wide * 0.5f - 0.001f)
                Fail(file, Idx(at + ".rails", i),
                     "stands across the way up of stair point " + std::to_string(k));
        }
    }
    if (!Covers(frontAndStairs, x0, x1, gap, hole))
        Fail(file, at + ".rails",
             "the front edge (z " + Num(z1) + ") is open beside the stairs from x " + Num(hole));
}

}  // namespace

void CheckMaps(const Content& c) {
    const std::string f = "maps.json";
    if (c.maps.empty()) Fail(f, "maps", "must hold at least one map");
    std::set<std::string> names;
    for (size_t i = 0; i < c.maps.size(); ++i) {
        const MapDef& m = c.maps[i];
        const std::string at = Idx("maps", i);
        if (!names.insert(m.name).second) Fail(f, at + ".name", "\"" + m.name + "\" is used twice");
        CheckGround(f, at, m.groundY, m.grounds);
        if (m.trees.empty()) Fail(f, at + ".trees", "must hold at least one tree");
        if (m.stairs.empty()) Fail(f, at + ".stairs", "must hold at least one stair");
        // Going by the figures in the message, groundY may lie between 0.386 and 0.506. Both
        // figures are written into the text, so a change of kTreeY or kHeightTolerance has to be
        // carried over there.
        if (std::fabs(m.groundY - kTreeY) > kHeightTolerance)
            Fail(f, at + ".groundY",
                 "value " + Num(m.groundY) +
                     " puts a racer standing at a tree point (y 0.446) more than 0.06 below or above it");
        for (size_t k = 0; k < m.stairs.size(); ++k)
            if (std::fabs(m.stairs[k].y - m.groundY) > 0.001f)
                Fail(f, Idx(at + ".stairs", k),
                     "y " + Num(m.stairs[k].y) + " must equal groundY " + Num(m.groundY) +
                         " (a stair stands on the ground)");
        // Enemy points get the looser tolerance that the message gives as 0.06, against 0.001 for
        // stairs. An empty list passes.
        for (size_t k = 0; k < m.enemies.size(); ++k)
            if (std::fabs(m.enemies[k].y - m.groundY) > kHeightTolerance)
                Fail(f, Idx(at + ".enemies", k),
                     "y " + Num(m.enemies[k].y) + " must lie within 0.06 of groundY " + Num(m.groundY));
        CheckSameZ(f, at + ".stairs", m.stairs);
    }
}

void CheckFloors(const Content& c, const std::vector<FloorDef>& floors, const std::string& list) {
    const std::string f = "floors.json";
    if (floors.empty()) Fail(f, list, "must hold at least one layout");
    for (size_t i = 0; i < floors.size(); ++i) {
        const FloorDef& fl = floors[i];
        const std::string at = Idx(list, i);
        CheckGround(f, at, fl.groundY, fl.grounds);
        if (fl.trees.empty()) Fail(f, at + ".trees", "must hold at least one tree");
        // Heights here are local to the layout, so trees are held against its own groundY and not
        // against kTreeY as on a map.
        for (size_t k = 0; k < fl.trees.size(); ++k)
            if (std::fabs(fl.trees[k].y - fl.groundY) > kHeightTolerance)
                Fail(f, Idx(at + ".trees", k),
                     "y " + Num(fl.trees[k].y) + " lies more than 0.06 from groundY " + Num(fl.groundY) +
                         ", where a racer standing there has its height");
        for (size_t k = 0; k < fl.stairs.size(); ++k)
            if (std::fabs(fl.stairs[k].y - fl.groundY) > 0.001f)
                Fail(f, Idx(at + ".stairs", k),
                     "y " + Num(fl.stairs[k].y) + " must equal groundY " + Num(fl.groundY) +
                         " (a stair stands on the ground)");
        CheckSameZ(f, at + ".stairs", fl.stairs);
    }
    (void)c;
}

/// Stair geometry against the racer body. The stair's local y 0 is the ground it stands on.
void CheckStairs(const Content& c) {
    const std::string f = "stairs.json";
    std::set<std::string> names;
    const float stepHeight = c.body.stepHeight;
    for (size_t i = 0; i < c.stairs.size(); ++i) {
        const StairDef& s = c.stairs[i];
        const std::string at = Idx("stairs", i);
        if (!names.insert(s.name).second) Fail(f, at + ".name", "\"" + s.name + "\" is used twice");
        if (s.steps.empty()) Fail(f, at + ".steps", "must hold at least one step");
        if (!(s.railThickness > 0))
            Fail(f, at + ".rail.thickness", "value " + Num(s.railThickness) + " must be above 0");
        if (s.railHeight < stepHeight + kRailClearance)
            Fail(f, at + ".rail.height",
                 "value " + Num(s.railHeight) + " lets a racer step over the rail: it must be at least " +
                     Num(stepHeight + kRailClearance) + " (the racer's step height " + Num(stepHeight) +
                     " and " + Num(kRailClearance) + ")");
        for (size_t k = 0; k < s.steps.size(); ++k)
            if (s.steps[k].stairNr != static_cast<int>(k))
                Fail(f, Idx(at + ".steps", k) + ".stairNr",
                     "value " + std::to_string(s.steps[k].stairNr) + " must equal the step's index " +
                         std::to_string(k));
        const StepDef& first = s.steps.front();
        // On floor 1 a racer stops 0.1 before step 0; on the upper floors at the stair's own z.
        const float limitZ = std::min(first.visual.center.z - 0.1f, 0.0f);
        if (!Contains(s.start, s.startAnchor))
            Fail(f, at + ".anchors.start", "the foot anchor must lie inside the \"Start\" volume");
        if (s.startAnchor.z > limitZ)
            Fail(f, at + ".anchors.start",
                 "z " + Num(s.startAnchor.z) + " lies beyond " + Num(limitZ) +
                     ", where a racer on the floor stops before the stair");
        if (Top(first.visual) > stepHeight)
            Fail(f, Idx(at + ".steps", 0) + ".visual",
                 "rise " + Num(Top(first.visual)) + " from the ground breaks the racer's step height " +
                     Num(stepHeight));
        Vec3 onFloor{first.visual.center.x, 0, limitZ};
        // The player and each enemy have to touch the trigger from there; one racer that falls
        // short is enough to fail. With no enemies all_of is true and the player alone decides.
        if (!Overlaps(RacerAt(c.player, onFloor), first.trigger) ||
            !std::all_of(c.enemies.begin(), c.enemies.end(),
                         [&](const RacerDef& e) { return Overlaps(RacerAt(e, onFloor), first.trigger); }))
            Fail(f, Idx(at + ".steps", 0) + ".trigger",
                 "a racer stopped at z " + Num(limitZ) + " in front of the stair does not reach step 0");
        auto standingOn = [](const StepDef& st) {
            return Vec3{st.visual.center.x, Top(st.visual), st.visual.center.z};
        };
        // anyRacer serves volumes that must stay untouched, where one racer inside is already
        // wrong; allRacers serves volumes that each racer has to reach. Swapping them would let a
        // stair pass because a single racer fits.
        auto anyRacer = [&](const Vec3& feet, const Box& volume) {
            if (Overlaps(RacerAt(c.player, feet), volume)) return true;
            return std::any_of(c.enemies.begin(), c.enemies.end(),
                               [&](const RacerDef& e) { return Overlaps(RacerAt(e, feet), volume); });
        };
        auto allRacers = [&](const Vec3& feet, const Box& volume) {
            if (!Overlaps(RacerAt(c.player, feet), volume)) return false;
            return std::all_of(c.enemies.begin(), c.enemies.end(),
                               [&](const RacerDef& e) { return Overlaps(RacerAt(e, feet), volume); });
        };
        if (anyRacer(standingOn(first), s.start))
            Fail(f, at + ".start", "a racer standing on step 0 is still inside the \"Start\" volume");
        for (size_t k = 0; k + 1 < s.steps.size(); ++k) {
            const StepDef& a = s.steps[k];
            const StepDef& b = s.steps[k + 1];
            const std::string next = Idx(at + ".steps", k + 1);
            // With a step height of 0.3, tops at 0.2 and 0.45 pass with a rise of 0.25, while 0.2
            // and 0.55 fail with 0.35.
            if (Top(b.visual) - Top(a.visual) > stepHeight)
                Fail(f, next + ".visual",
                     "rise " + Num(Top(b.visual) - Top(a.visual)) +
                         " from the step below breaks the racer's step height " + Num(stepHeight));
            if (!(b.visual.center.z > a.visual.center.z + 0.01f))
                Fail(f, next + ".visual", "must lie more than 0.01 ahead (in z) of the step below");
            if (!allRacers(standingOn(a), b.trigger))
                Fail(f, next + ".trigger",
                     "a racer standing on step " + std::to_string(k) + " does not reach this step's volume");
        }
        if (!Contains(s.endBridge, s.endAnchor))
            Fail(f, at + ".anchors.end", "the top-end anchor must lie inside the \"EndBridge\" volume");
        // On a stair of three steps this is step 1; with a single step the place before the top is
        // the floor itself.
        Vec3 lastBeforeTop = s.steps.size() >= 2 ? standingOn(s.steps[s.steps.size() - 2]) : onFloor;
        if (anyRacer(lastBeforeTop, s.endBridge) || anyRacer(onFloor, s.endBridge))
            Fail(f, at + ".endBridge",
                 "a racer reaches the \"EndBridge\" volume before the top step is built");
    }
}

void CheckTrees(const Content& c) {
    const std::string f = "trees.json";
    if (c.trees.size() < 3)
        Fail(f, "kinds",
             "holds " + std::to_string(c.trees.size()) + " tree kinds; the generator draws from 3");
    std::set<std::string> names;
    for (size_t i = 0; i < c.trees.size(); ++i) {
        const TreeKindDef& t = c.trees[i];
        const std::string at = Idx("kinds", i);
        if (!names.insert(t.name).second) Fail(f, at + ".name", "\"" + t.name + "\" is used twice");
        for (size_t h = 0; h < 2; ++h)
            if (t.logHolders[h].pieces.empty())
                Fail(f, at + ".logHolders[" + std::to_string(h) + "].pieces",
                     "must hold at least one log piece");
        if (t.pieceSize.x <= 0 || t.pieceSize.y <= 0 || t.pieceSize.z <= 0)
            Fail(f, at + ".pieceSize", "every side must be above 0");
    }
}

namespace {

// The part of a level row that decides which pieces are combined. The ordering lets a std::set
// drop repeats, so rows that differ in, say, enemyAmount alone share one check.
struct Course {
    int map, floor2, floor3;
    bool third;
    int stairLimit;  // the row's maxStairNr
    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=> as a literal 0
    auto operator<=>(const Course&) const = default;
};

/// The stair templates a floor can draw: floor 1 [3, max), floor 2 [2, max), floor 3 [0, 2).
std::vector<int> TemplatesFor(int floor, int maxStairNr) {
    // maxStairNr 6 gives 3, 4, 5 on floor 1 and 2 to 5 on floor 2; floor 3 gives 0 and 1 whatever
    // the limit. The max with lo + 1 keeps at least one template: maxStairNr 2 still yields 3 on
    // floor 1. CheckCourses uses the numbers as indexes into c.stairs, so that list has to be long
    // enough.
    int lo = floor == 1 ? 3 : (floor == 2 ? 2 : 0);
    int hi = floor == 3 ? 2 : std::max(lo + 1, maxStairNr);
    std::vector<int> out;
    for (int t = lo; t < hi; ++t) out.push_back(t);
    return out;
}

/// An upper floor placed on top of stair template `below`: trees inside the racers' z-range there and the
/// climb from the top step onto its ground.
void CheckUpperFloor(const Content& c, const StairDef& below, const std::string& belowAt, const FloorDef& fl,
                     const std::string& flAt) {
    const StepDef& top = below.steps.back();
    // Height of the floor's ground above the top step, in the coordinates of the stair below. An
    // anchor y of 1.5, groundY 0.45 and a step top at 1.8 give 0.15. fabs limits a drop just as it
    // does a climb.
    const float rise = below.nextFloorAnchor.y + fl.groundY - Top(top.visual);
    if (std::fabs(rise) > c.body.stepHeight)
        Fail("floors.json", flAt + ".groundY",
             "placed on " + belowAt + " the floor lies " + Num(rise) +
                 " above that stair's top step; more than the racer's step height " + Num(c.body.stepHeight));
    const float minZ = top.visual.center.z;  // racers cannot go back behind the top step
    // The floor's own stairs end its range. With the anchor at z 4, the top step at 3.5 and stairs
    // at 20 in the layout, trees may stand from 3.5 to 24 measured from the stair below, which the
    // message turns back into -0.5 to 20 in the layout.
    const float maxZ = below.nextFloorAnchor.z + fl.stairs.front().z;
    for (size_t k = 0; k < fl.trees.size(); ++k) {
        float z = below.nextFloorAnchor.z + fl.trees[k].z;
        if (z < minZ - 0.001f || z > maxZ + 0.001f)
            Fail("floors.json", Idx(flAt + ".trees", k),
                 "placed on " + belowAt + " the tree lies outside the racers' z-range on that floor (" +
                     Num(minZ - below.nextFloorAnchor.z) + " to " + Num(fl.stairs.front().z) +
                     " in the layout)");
    }
}

}  // namespace

void CheckCourses(const Content& c) {
    std::set<Course> courses;
    // Rows without a third floor get -1 for it, so they match even if their floor 3 numbers
    // differ. The co.third test below keeps that -1 from being used as an index.
    for (const Halvarin::LevelConfig& r : c.levels)
        courses.insert({r.MapNr(), r.MaxFloor2MapNr(), r.ThirdFloor() ? r.MaxFloor3MapNr() : -1,
                        r.ThirdFloor(), r.MaxStairNr()});
    // The tighter bound applies: a player limit of -5 gives -2, one of -1 stays -1.
    const float minZ = std::max(-2.0f, c.player.minMovZ);
    for (const Course& co : courses) {
        const MapDef& map = c.maps[co.map];
        const std::string mapAt = Idx("maps", co.map);
        for (int t : TemplatesFor(1, co.stairLimit)) {
            const StairDef& s = c.stairs[t];
            // Stairs at z 30 and a first step centred at 0.25 give 30.15. The limit depends on the
            // template, so the trees are tested again for each one floor 1 can draw.
            const float maxZ = map.stairs.front().z + s.steps.front().visual.center.z - 0.1f;
            for (size_t k = 0; k < map.trees.size(); ++k)
                if (map.trees[k].z < minZ || map.trees[k].z > maxZ)
                    Fail("maps.json", Idx(mapAt + ".trees", k),
                         "z " + Num(map.trees[k].z) + " lies outside the racers' z-range on floor 1 (" +
                             Num(minZ) + " to " + Num(maxZ) + " with stair template " + std::to_string(t) +
                             ")");
            // Floor 2 stands on a stair of floor 1, hence the templates of floor 1; below, floor 3
            // is tried on those of floor 2.
            CheckUpperFloor(c, s, Idx("stairs", t), c.floor2[co.floor2], Idx("floor2", co.floor2));
        }
        if (co.third)
            for (int t : TemplatesFor(2, co.stairLimit))
                CheckUpperFloor(c, c.stairs[t], Idx("stairs", t), c.floor3[co.floor3],
                                Idx("floor3", co.floor3));
    }
}

/// Racers standing at their spawn points must touch no tree, no stair and no other racer.
void CheckSpawns(const Content& c) {
    for (size_t m = 0; m < c.maps.size(); ++m) {
        const MapDef& map = c.maps[m];
        struct Standing {
            Box box;
            std::string at;
            std::string file;
        };
        std::vector<Standing> racers;
        racers.push_back({RacerAt(c.player, c.player.spawn), "player.spawn", "racers.json"});
        // Enemy k takes spawn point k, and pairing stops at the shorter list: five points and
        // three enemies give three boxes, plus the player.
        for (size_t k = 0; k < map.enemies.size() && k < c.enemies.size(); ++k)
            racers.push_back(
                {RacerAt(c.enemies[k], map.enemies[k]), Idx(Idx("maps", m) + ".enemies", k), "maps.json"});
        for (size_t a = 0; a < racers.size(); ++a) {
            for (size_t b = a + 1; b < racers.size(); ++b)
                if (Overlaps(racers[a].box, racers[b].box))
                    Fail(racers[b].file, racers[b].at,
                         "the racer standing here overlaps the racer at " + racers[a].at + " (map " +
                             std::to_string(m) + ")");
            for (size_t t = 0; t < map.trees.size(); ++t) {
                // The point's own y is replaced by kTreeY, so the height written for a map's tree
                // has no effect on this test.
                Vec3 p{map.trees[t].x, kTreeY, map.trees[t].z};
                for (const TreeKindDef& kind : c.trees)
                    if (Overlaps(racers[a].box, Moved(kind.trigger, p)) ||
                        Overlaps(racers[a].box, Moved(kind.trunk.box, p)))
                        Fail(racers[a].file, racers[a].at,
                             "the racer standing here overlaps the tree at " +
                                 Idx(Idx("maps", m) + ".trees", t));
            }
            // Templates count from 3 because TemplatesFor gives floor 1 nothing lower. The loop
            // runs to the end of the list, whatever maxStairNr the level rows set.
            for (size_t s = 0; s < map.stairs.size(); ++s)
                for (size_t t = 3; t < c.stairs.size(); ++t) {
                    const StairDef& st = c.stairs[t];
                    const Vec3 p = map.stairs[s];
                    bool hit = Overlaps(racers[a].box, Moved(st.start, p)) ||
                               Overlaps(racers[a].box, Moved(st.endBridge, p)) ||
                               Overlaps(racers[a].box, Moved(st.box, p));
                    for (const StepDef& step : st.steps)
                        hit = hit || Overlaps(racers[a].box, Moved(step.trigger, p));
                    if (hit)
                        Fail(racers[a].file, racers[a].at,
                             "the racer standing here overlaps a volume of stair template " +
                                 std::to_string(t) + " at " + Idx(Idx("maps", m) + ".stairs", s));
                }
        }
    }
}

namespace {

// How much one course may hold. Far above what a course needs, and low enough that an absurd file is refused
// before the checks below or the level generator spend time and memory on it.
constexpr size_t kMaxGrounds = 16;
constexpr size_t kMaxTrees = 64;
constexpr size_t kMaxStairSpots = 16;
constexpr size_t kMaxCoins = 64;
constexpr size_t kMaxLayouts = 64;
constexpr size_t kMaxStairTemplates = 32;
constexpr size_t kMaxSteps = 64;
constexpr size_t kMaxSceneObjects = 256;
// A course's ground lies within this distance of the podium's x = 0 and of its layout's z = 0.
constexpr float kMaxCourseReach = 100.0f;

// A count equal to the limit passes: 16 ground blocks are accepted, 17 are not.
void CheckCount(const std::string& file, const std::string& field, size_t count, size_t limit) {
    if (count > limit)
        Fail(file, field,
             "holds " + std::to_string(count) + " entries; the limit is " + std::to_string(limit));
}

/// A point of a course piece stands over one of the ground blocks of its own map or floor layout.
bool OverGround(const std::vector<Block>& grounds, const Vec3& p) {
    // Looks at x and z alone; height is not tested. A block centred at x 0 with size 4 covers x
    // from -2.001 to 2.001, so a point on the seam of two touching blocks is accepted.
    return std::any_of(grounds.begin(), grounds.end(), [&](const Block& g) {
        return std::fabs(p.x - g.box.center.x) <= g.box.size.x * 0.5f + 0.001f &&
               std::fabs(p.z - g.box.center.z) <= g.box.size.z * 0.5f + 0.001f;
    });
}

void CheckLayout(const std::string& file, const std::string& at, const std::vector<Block>& grounds,
                 const std::vector<std::pair<const char*, const std::vector<Vec3>*>>& pieces) {
    CheckCount(file, at + ".grounds", grounds.size(), kMaxGrounds);
    for (size_t k = 0; k < grounds.size(); ++k) {
        const Box& b = grounds[k].box;
        // A block centred at x 90 with size 30 reaches 105 and is refused; one of size 20 reaches
        // exactly 100 and passes.
        if (std::fabs(b.center.x) + b.size.x * 0.5f > kMaxCourseReach ||
            std::fabs(b.center.z) + b.size.z * 0.5f > kMaxCourseReach)
            Fail(file, Idx(at + ".grounds", k),
                 "the block reaches beyond " + Num(kMaxCourseReach) +
                     " from the layout's origin in x or z; a course is not that large");
    }
    for (const auto& [key, points] : pieces) {
        const std::string field = at + "." + key;
        // std::string makes this a comparison of text, not of addresses. A key that is none of the
        // three, such as "enemies", falls to the generator's name count, so a new kind of point
        // needs its own branch if that limit does not suit it.
        size_t limit = std::string(key) == "trees"    ? kMaxTrees
                       : std::string(key) == "stairs" ? kMaxStairSpots
                       : std::string(key) == "coins"  ? kMaxCoins
                                                      : static_cast<size_t>(LevelGenerator::kNameCount);
        CheckCount(file, field, points->size(), limit);
        for (size_t k = 0; k < points->size(); ++k)
            if (!OverGround(grounds, (*points)[k]))
                Fail(file, Idx(field, k),
                     "x " + Num((*points)[k].x) + ", z " + Num((*points)[k].z) +
                         " lies off every ground block of this layout");
    }
}

}  // namespace

void CheckCourseLimits(const Content& c) {
    CheckCount("maps.json", "maps", c.maps.size(), kMaxLayouts);
    CheckCount("floors.json", "floor2", c.floor2.size(), kMaxLayouts);
    CheckCount("floors.json", "floor3", c.floor3.size(), kMaxLayouts);
    CheckCount("stairs.json", "stairs", c.stairs.size(), kMaxStairTemplates);
    CheckCount("scene.json", "objects", c.scene.objects.size(), kMaxSceneObjects);
    for (size_t i = 0; i < c.stairs.size(); ++i)
        CheckCount("stairs.json", Idx("stairs", i) + ".steps", c.stairs[i].steps.size(), kMaxSteps);
    for (size_t i = 0; i < c.maps.size(); ++i) {
        const MapDef& m = c.maps[i];
        CheckLayout(
            "maps.json", Idx("maps", i), m.grounds,
            {{"trees", &m.trees}, {"stairs", &m.stairs}, {"enemies", &m.enemies}, {"coins", &m.coins}});
    }
    // Both upper-floor lists share one loop, and the address tells which key belongs in the
    // message.
    for (const auto* list : {&c.floor2, &c.floor3})
        for (size_t i = 0; i < list->size(); ++i) {
            const FloorDef& f = (*list)[i];
            CheckLayout("floors.json", Idx(list == &c.floor2 ? "floor2" : "floor3", i), f.grounds,
                        {{"trees", &f.trees}, {"stairs", &f.stairs}});
        }
}

void CheckAllRails(const Content& c) {
    for (size_t i = 0; i < c.maps.size(); ++i) {
        const MapDef& m = c.maps[i];
        CheckRails(c, "maps.json", Idx("maps", i), m.groundY, m.grounds, m.rails, m.stairs, true);
    }
    for (const auto& [floors, list] : {std::pair{&c.floor2, "floor2"}, {&c.floor3, "floor3"}})
        for (size_t i = 0; i < floors->size(); ++i) {
            const FloorDef& fl = (*floors)[i];
            // false leaves the back edge untested, while maps pass true: on an upper floor the
            // racers arrive there from the stair below.
            CheckRails(c, "floors.json", Idx(list, i), fl.groundY, fl.grounds, fl.rails, fl.stairs, false);
        }
}

}  // namespace content::check
