/*
 * Ranks stairs for a racer by a cost made of missing logs and ground distance. StairsOfFloor
 * gathers the candidates, and Best prices each one through LogsNeeded and keeps the cheapest.
 */
#include "course/StairChoice.h"

#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "level/LevelGenerator.h"

#include "platform/core/Scene.h"
#include "platform/render/MeshRenderer.h"

#include <limits>

using namespace platform;

namespace StairChoice {
namespace {

float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

bool IsUpperStair(const LevelGenerator& lg, const StairHolder& s) {
    for (const auto* list : {&lg.BridgeFloor2, &lg.BridgeFloor3})
        for (const auto& r : *list)
            if (r.Get() == &s) return true;
    return false;
}

}  // namespace

int LogsNeeded(const StairHolder& stair, const Material* own) {
    const StairManager* sm = stair.StairManager.Get();
    if (!sm) return 0;
    int needed = 0;
    const int n = static_cast<int>(sm->StairsN.size());
    for (int i = 0; i < n; ++i) {
        const MeshRenderer* step = sm->StairsN[static_cast<size_t>(i)].Get();
        // Materials are compared by pointer, so an equal-looking copy counts as foreign, and a
        // hidden step needs a log whatever its material.
        const bool mine = step && step->gameObject().activeSelf() && step->material().get() == own;
        // With 10 steps of which the lowest 4 are its own, a racer needs 6; with all 10 its own,
        // still 1.
        if (!mine || i == n - 1) ++needed;
    }
    return needed;
}

// Any floor other than 2 or 3 is handled as floor 1: the scene's stairs that are in neither upper
// list.
std::vector<StairHolder*> StairsOfFloor(Scene& scene, LevelGenerator& lg, int floor) {
    std::vector<StairHolder*> stairs;
    if (floor == 2 || floor == 3) {
        for (auto& r : floor == 2 ? lg.BridgeFloor2 : lg.BridgeFloor3)
            if (r) stairs.push_back(r.Get());
    } else {
        // The floor-1 list of the generator shrinks as the AI racers pick their stairs.
        for (StairHolder* s : scene.FindObjectsOfType<StairHolder>())
            if (!IsUpperStair(lg, *s)) stairs.push_back(s);
    }
    return stairs;
}

StairHolder* Best(const std::vector<StairHolder*>& stairs, Vec3 from, const Material* own) {
    StairHolder* best = nullptr;
    float bestCost = std::numeric_limits<float>::max();
    for (StairHolder* s : stairs) {
        if (!s->StairStartPos) continue;
        // One log weighs as much as 100 units of distance: 2 logs at 30 cost 230 and beat 3 logs
        // at 5, which cost 305.
        const float cost = static_cast<float>(LogsNeeded(*s, own)) * 100.0f +
                           FlatDistance(from, s->StairStartPos->transform().position());
        // On equal cost the earlier stair in the list stays.
        if (cost < bestCost) {
            bestCost = cost;
            best = s;
        }
    }
    return best;
}

}  // namespace StairChoice
