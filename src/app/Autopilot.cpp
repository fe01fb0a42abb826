#include "app/Autopilot.h"

#include "content/Content.h"
#include "course/StairChoice.h"
#include "course/StairHolder.h"
#include "course/TreeHolder.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/CameraView.h"

#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/core/Trig.h"
#include "platform/render/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace platform;
using content::NewcomerDef;

namespace app {
namespace {

constexpr uint64_t kStuckSteps = 75;     // 1.5 s of physics steps without getting closer
constexpr uint64_t kAvoidSteps = 250;    // how long a tree that could not be reached is left alone
constexpr float kAtFoot = 0.35f;         // close enough to a stair's foot to start up it
constexpr float kLaneTolerance = 0.25f;  // how far off a stair's centre line the racer may climb
// Like a player, it builds in trips: it sets off for its stair once it carries this many logs (or all the
// stair still needs), builds what it can and comes back for more.
constexpr int kTripLogs = 6;
constexpr float kTreeMiddle = 1.2f;               // height over a tree's foot that counts as seeing it
constexpr float kScreenAspect = 540.0f / 960.0f;  // the newcomer sees what a phone held upright shows
constexpr float kNewcomerClimbAhead = 1.0f;       // how far up the stair the newcomer aims while climbing

std::pair<uint32_t, uint32_t> Key(const Object& o) { return {o.SlotIndex(), o.Generation()}; }

float FlatDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

LevelGenerator* Generator() {
    GameManager* gm = Singleton<GameManager>::Instance();
    return gm ? gm->levelGenerator.Get() : nullptr;
}

}  // namespace

StairHolder* Autopilot::ChooseStair(Scene& scene, const Player& player) {
    LevelGenerator* lg = Generator();
    if (!lg) return nullptr;
    // Fewer logs to spend first; among equals the nearer foot.
    return StairChoice::Best(StairChoice::StairsOfFloor(scene, *lg, player.Floor),
                             player.transform().position(), player.DefPlayerMat.get());
}

TreeHolder* Autopilot::ChooseTree(Scene&, const Player& player, const CameraView* view) {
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
        if (view && !view->Shows(tp) && !view->Shows(tp + Vec3(0, kTreeMiddle, 0))) continue;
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
    // Kept just off zero so that the expert's races stay as they were recorded, from when the racer moved
    // only while both axes were off zero.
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
    if (m_newcomer) {
        StepNewcomer(scene, *player);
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
    int needed = StairChoice::LogsNeeded(*stair, player->DefPlayerMat.get());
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

namespace {

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

/// -1..1 from the knot `i` of the wander of `seed`.
float Knot(uint64_t seed, int64_t i) {
    const uint64_t bits = Mix(seed * 0x100000001B3ull + static_cast<uint64_t>(i)) >> 40;  // 24 bits
    return static_cast<float>(bits) / static_cast<float>(1u << 23) - 1.0f;
}

std::pair<uint32_t, uint32_t> KeyOf(const Object* o) {
    return o ? Key(*o) : std::pair<uint32_t, uint32_t>{0, 0};
}

bool ShowsStair(const CameraView& view, const StairHolder& s) {
    if (s.StairStartPos && view.Shows(s.StairStartPos->transform().position())) return true;
    return s.StairEndPos && view.Shows(s.StairEndPos->transform().position());
}

}  // namespace

float Autopilot::Wander(uint64_t seed, float seconds, float period) {
    if (!(period > 0) || !(seconds >= 0)) return 0;
    const float u = seconds / period;
    const auto i = static_cast<int64_t>(u);
    const float f = u - static_cast<float>(i);
    const float smooth = f * f * (3 - 2 * f);  // eases in and out of every knot
    const float a = Knot(seed, i), b = Knot(seed, i + 1);
    return a + (b - a) * smooth;
}

void Autopilot::SteerNewcomer(const Player& player, Vec3 target) {
    Vec3 pos = player.transform().position();
    float dx = target.x - pos.x, dz = target.z - pos.z;
    float len = std::sqrt(dx * dx + dz * dz);
    if (len < 0.05f) {
        m_joystick.Release();
        return;
    }
    dx /= len;
    dz /= len;
    const float seconds = static_cast<float>(m_step) * Time::fixedDeltaTime();
    const float angle =
        Wander(m_seed, seconds, m_newcomer->wanderSeconds) * m_newcomer->wanderDegrees * 3.1415927f / 180.0f;
    const float c = math::Cos(angle), s = math::Sin(angle);
    const float x = dx * c + dz * s, z = dz * c - dx * s;
    m_joystick.SetRaw(x * m_newcomer->maxStick, z * m_newcomer->maxStick);
}

void Autopilot::StepNewcomer(Scene& scene, Player& player) {
    const NewcomerDef& skill = *m_newcomer;
    if (m_seed == 0) {
        LevelGenerator* lg = Generator();
        m_seed = Mix(static_cast<uint64_t>(lg ? lg->levelSeed : 0)) | 1;
    }
    const Vec3 pos = player.transform().position();
    const Camera* camera = Camera::Main(scene);
    CameraView view;
    view.position = Vec3(0, -1000, 0);  // without a camera it sees nothing
    if (camera) view = CameraView::Of(*camera, kScreenAspect);

    if (player.Floor != m_floor) {
        m_floor = player.Floor;
        m_stair = nullptr;
        m_tree = nullptr;
        m_mode = Mode::Gather;
    }
    LevelGenerator* lg = Generator();
    if (!m_stair && lg) {
        // A stair it has seen; until then it only knows the trees it sees.
        std::vector<StairHolder*> seen;
        for (StairHolder* st : StairChoice::StairsOfFloor(scene, *lg, player.Floor))
            if (ShowsStair(view, *st)) seen.push_back(st);
        m_stair = StairChoice::Best(seen, pos, player.DefPlayerMat.get());
    }
    StairHolder* stair = m_stair.Get();
    const int carried = player.CollectedAm + 1;
    const int needed = stair ? StairChoice::LogsNeeded(*stair, player.DefPlayerMat.get()) : 0;
    const Vec3 foot = stair ? stair->StairStartPos->transform().position() : pos;

    if (FlatDistance(pos, m_lastPos) > 0.05f) {
        m_lastPos = pos;
        m_lastProgressStep = m_step;
    }
    const bool stuck = m_step - m_lastProgressStep > kStuckSteps;

    // The tree it goes for: kept while it stands, else the nearest one on screen.
    TreeHolder* tree = m_tree.Get();
    bool standing = tree && !tree->FirstCol && tree->gameObject().activeInHierarchy();
    if (stuck && tree && m_mode == Mode::Gather) {
        m_avoidUntil[Key(*tree)] = m_step + kAvoidSteps;
        m_lastProgressStep = m_step;
        standing = false;
    }
    if (!standing) {
        tree = ChooseTree(scene, player, &view);
        m_tree = tree;
    }

    if (m_mode == Mode::Gather && stair && carried > 0 && (carried >= needed || !tree))
        m_mode = Mode::ToStair;
    if ((m_mode == Mode::Climb || m_mode == Mode::ToStair) && carried == 0)
        m_mode = pos.z > foot.z - kAtFoot ? Mode::Descend : Mode::Gather;
    if (m_mode == Mode::Descend && pos.z <= foot.z - kAtFoot) m_mode = Mode::Gather;
    if (m_mode == Mode::ToStair) {
        const bool inLane = std::fabs(pos.x - foot.x) < kLaneTolerance && pos.z >= foot.z - kAtFoot;
        if (FlatDistance(pos, foot) < kAtFoot || inLane) m_mode = Mode::Climb;
    }

    Plan plan;
    switch (m_mode) {
        case Mode::Gather:
            if (tree) {
                plan = {Aim::Tree, Key(*tree), tree->transform().position()};
            } else {
                // Nothing on screen to go for: turn the view, from the back of the floor where it shows the
                // most, swaying from side to side.
                const bool left = (m_step / 100) % 2 == 0;
                Vec3 back(0, pos.y, player.MinMovZ + 1.5f);
                if (FlatDistance(pos, back) < 1.0f || !stair) back = Vec3(left ? -3.0f : 3.0f, pos.y, pos.z);
                plan = {Aim::Look, {left ? 1u : 2u, 0u}, back};
            }
            break;
        case Mode::ToStair:
            plan = {Aim::Foot, KeyOf(stair), foot};
            break;
        case Mode::Climb:
            plan = {Aim::Climb, KeyOf(stair), foot};
            break;
        case Mode::Descend:
            plan = {Aim::Descend, KeyOf(stair), foot};
            break;
        case Mode::Idle:
            break;
    }

    // A new plan takes the reaction time to reach the stick; meanwhile the old one goes on.
    const auto reactionSteps =
        static_cast<uint64_t>(std::ceil(skill.reactionSeconds / Time::fixedDeltaTime() - 1e-4f));
    if (!(plan == m_pending)) {
        m_pending = plan;
        m_pendingSince = m_step;
    } else {
        m_pending.point = plan.point;
    }
    if (m_acting == m_pending)
        m_acting.point = m_pending.point;
    else if (m_step - m_pendingSince >= reactionSteps)
        m_acting = m_pending;

    switch (m_acting.aim) {
        case Aim::None:
            m_joystick.Release();
            break;
        case Aim::Tree:
        case Aim::Foot:
        case Aim::Look:
            SteerNewcomer(player, m_acting.point);
            break;
        case Aim::Climb:
            SteerNewcomer(player, Vec3(m_acting.point.x, pos.y, pos.z + kNewcomerClimbAhead));
            break;
        case Aim::Descend:
            SteerNewcomer(player, Vec3(m_acting.point.x, pos.y, pos.z - kNewcomerClimbAhead));
            break;
    }
}

}  // namespace app
