#include "app/Autopilot.h"

#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"

#include "platform/core/Scene.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform;

namespace app {
namespace {

constexpr uint64_t kStuckSteps = 75;     // 1.5 s of physics steps without getting closer
constexpr uint64_t kAvoidSteps = 250;    // how long a tree that could not be reached is left alone
constexpr float kAtFoot = 0.35f;         // close enough to a stair's foot to start up it
constexpr float kLaneTolerance = 0.25f;  // how far off a stair's centre line the racer may climb
// Like a player, it builds in trips: it sets off for its stair once it carries this many logs (or all the
// stair still needs), builds what it can and comes back for more.
constexpr int kTripLogs = 6;

std::pair<uint32_t, uint32_t> Key(const Object& o) { return {o.SlotIndex(), o.Generation()}; }

float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

LevelGenerator* Generator() {
    GameManager* gm = Singleton<GameManager>::Instance();
    return gm ? gm->levelGenerator.Get() : nullptr;
}

bool IsUpperStair(LevelGenerator& lg, const StairHolder& s) {
    for (auto* list : {&lg.BridgeFloor2, &lg.BridgeFloor3})
        for (auto& r : *list)
            if (r.Get() == &s) return true;
    return false;
}

}  // namespace

int Autopilot::LogsNeeded(const StairHolder& stair, const Player& player) {
    const StairManager* sm = stair.StairManager.Get();
    if (!sm) return 0;
    int needed = 0;
    int n = static_cast<int>(sm->StairsN.size());
    for (int i = 0; i < n; ++i) {
        const MeshRenderer* step = sm->StairsN[static_cast<size_t>(i)].Get();
        bool own = step && step->gameObject().activeSelf() && step->material() == player.DefPlayerMat;
        // The top step always takes a log.
        if (!own || i == n - 1) ++needed;
    }
    return needed;
}

StairHolder* Autopilot::ChooseStair(Scene& scene, const Player& player) {
    LevelGenerator* lg = Generator();
    if (!lg) return nullptr;
    std::vector<StairHolder*> candidates;
    if (player.Floor == 2) {
        for (auto& r : lg->BridgeFloor2)
            if (r) candidates.push_back(r.Get());
    } else if (player.Floor == 3) {
        for (auto& r : lg->BridgeFloor3)
            if (r) candidates.push_back(r.Get());
    } else {
        for (StairHolder* s : scene.FindObjectsOfType<StairHolder>())
            if (!IsUpperStair(*lg, *s)) candidates.push_back(s);
    }
    Vec3 pos = player.transform().position();
    StairHolder* best = nullptr;
    float bestCost = std::numeric_limits<float>::max();
    for (StairHolder* s : candidates) {
        if (!s->StairStartPos) continue;
        // Fewer logs to spend first; among equals the nearer foot.
        float cost = static_cast<float>(LogsNeeded(*s, player)) * 100.0f +
                     FlatDistance(pos, s->StairStartPos->transform().position());
        if (cost < bestCost) {
            bestCost = cost;
            best = s;
        }
    }
    return best;
}

TreeHolder* Autopilot::ChooseTree(Scene&, const Player& player) {
    LevelGenerator* lg = Generator();
    if (!lg) return nullptr;
    const auto* trees = lg->TreesOfFloor(player.Floor);
    if (!trees) return nullptr;
    Vec3 pos = player.transform().position();
    TreeHolder* best = nullptr;
    float bestDist = std::numeric_limits<float>::max();
    for (auto& r : *trees) {
        TreeHolder* t = r.Get();
        if (!t || !t->gameObject().activeInHierarchy()) continue;
        auto avoid = m_avoidUntil.find(Key(*t));
        if (avoid != m_avoidUntil.end() && avoid->second > m_step) continue;
        Vec3 tp = t->transform().position();
        // A tree outside the racer's reach along z cannot be touched.
        if (tp.z < player.MinMovZ - 0.5f || tp.z > player.MaxMovZ + 0.5f) continue;
        float d = FlatDistance(pos, tp);
        if (d < bestDist) {
            bestDist = d;
            best = t;
        }
    }
    return best;
}

void Autopilot::Steer(const Player& player, Vec3 target) {
    Vec3 pos = player.transform().position();
    float dx = target.x - pos.x, dz = target.z - pos.z;
    float len = std::sqrt(dx * dx + dz * dz);
    if (len < 0.02f) {
        m_joystick.Release();
        return;
    }
    dx /= len;
    dz /= len;
    // The racer moves only while both axes are off zero; keep the smaller one just off it.
    constexpr float kTiny = 0.002f;
    if (std::fabs(dx) < kTiny) dx = dx < 0 ? -kTiny : kTiny;
    if (std::fabs(dz) < kTiny) dz = dz < 0 ? -kTiny : kTiny;
    m_joystick.SetRaw(dx, dz);
}

void Autopilot::Step(Scene& scene) {
    ++m_step;
    GameManager* gm = Singleton<GameManager>::Instance();
    Player* player = gm ? gm->player.Get() : nullptr;
    if (!player || !player->canMove || player->Ended) {
        m_joystick.Release();
        return;
    }
    Vec3 pos = player->transform().position();

    if (player->Floor != m_floor || !m_stair) {
        m_floor = player->Floor;
        m_stair = ChooseStair(scene, *player);
        m_tree = nullptr;
        m_mode = Mode::Gather;
    }
    StairHolder* stair = m_stair.Get();
    if (!stair) {
        m_joystick.Release();
        return;
    }
    int carried = player->CollectedAm + 1;
    int needed = LogsNeeded(*stair, *player);
    Vec3 foot = stair->StairStartPos->transform().position();

    // A trip's worth of logs sends the racer to its stair; running out on the way or on the stair sends it
    // back.
    if (m_mode == Mode::Gather && carried >= std::min(needed, kTripLogs)) m_mode = Mode::ToStair;
    // Out of logs on the stair: back down its centre line first, as stairs have no rails.
    if ((m_mode == Mode::Climb || m_mode == Mode::ToStair) && carried == 0)
        m_mode = pos.z > foot.z - kAtFoot ? Mode::Descend : Mode::Gather;
    if (m_mode == Mode::Descend && pos.z <= foot.z - kAtFoot) m_mode = Mode::Gather;

    if (FlatDistance(pos, m_lastPos) > 0.05f) {
        m_lastPos = pos;
        m_lastProgressStep = m_step;
    }
    bool stuck = m_step - m_lastProgressStep > kStuckSteps;

    switch (m_mode) {
        case Mode::Gather: {
            TreeHolder* tree = m_tree.Get();
            bool standing = tree && !tree->FirstCol && tree->gameObject().activeInHierarchy();
            if (stuck && tree) {
                m_avoidUntil[Key(*tree)] = m_step + kAvoidSteps;
                m_lastProgressStep = m_step;
                standing = false;
            }
            if (!standing) {
                tree = ChooseTree(scene, *player);
                m_tree = tree;
            }
            if (tree) {
                Steer(*player, tree->transform().position());
            } else {
                // Nothing to chop right now: wait by the stair for a tree to stand up again.
                Steer(*player, foot - Vec3(0, 0, 0.8f));
            }
            break;
        }
        case Mode::ToStair: {
            bool inLane = std::fabs(pos.x - foot.x) < kLaneTolerance && pos.z >= foot.z - kAtFoot;
            if (FlatDistance(pos, foot) < kAtFoot || inLane) {
                m_mode = Mode::Climb;
            } else {
                Steer(*player, foot);
                break;
            }
            [[fallthrough]];
        }
        case Mode::Climb: {
            // Straight up the stair's centre line; the forward limit holds the racer at the last built step.
            Steer(*player, Vec3(foot.x, pos.y, pos.z + 5.0f));
            break;
        }
        case Mode::Descend: {
            Steer(*player, Vec3(foot.x, pos.y, pos.z - 5.0f));
            break;
        }
        case Mode::Idle:
            m_joystick.Release();
            break;
    }
}

}  // namespace app
