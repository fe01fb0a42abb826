#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/Joystick.h"

#include <cstdint>
#include <map>

namespace content {
struct NewcomerDef;
}
namespace platform {
class Scene;
}
class Player;
class StairHolder;
class TreeHolder;
struct CameraView;

namespace app {

/// A bot that holds the joystick like a player: it walks to a standing tree of its floor, collects logs, goes
/// to a stair, builds it, climbs to the next floor and finally onto the podium. It reads the scene only as a
/// player sees it (where trees, stairs, steps and racers are, what the racer carries) and acts only through
/// the joystick. It never draws from the game's random source, so it does not change the course of a run.
///
/// The expert knows the whole floor, reacts within a step and steers straight. The newcomer plays with a
/// person's limits (content::NewcomerDef): it knows only what the camera shows, reacts late to a new target,
/// its stick wanders around the aim and never reaches a full push. Neither seeks out a racer to knock down.
class Autopilot {
public:
    /// The expert, or the newcomer when `newcomer` is given (it must outlive the autopilot).
    explicit Autopilot(platform::Joystick& joystick, const content::NewcomerDef* newcomer = nullptr)
        : m_joystick(joystick), m_newcomer(newcomer) {}

    /// Decides the stick for the coming physics step.
    void Step(platform::Scene& scene);

    enum class Mode { Idle, Gather, ToStair, Climb, Descend };
    Mode mode() const { return m_mode; }

    /// The newcomer's wander at `seconds` into the race: -1..1 of its largest angle, smooth, a pure function
    /// of the seed and the time.
    static float Wander(uint64_t seed, float seconds, float period);

private:
    void Steer(const Player& player, platform::Vec3 target);
    StairHolder* ChooseStair(platform::Scene& scene, const Player& player);
    TreeHolder* ChooseTree(platform::Scene& scene, const Player& player, const CameraView* view = nullptr);
    void StepNewcomer(platform::Scene& scene, Player& player);
    void SteerNewcomer(const Player& player, platform::Vec3 target);

    platform::Joystick& m_joystick;
    const content::NewcomerDef* m_newcomer;
    Mode m_mode = Mode::Idle;
    int m_floor = 0;
    platform::Ref<StairHolder> m_stair;
    platform::Ref<TreeHolder> m_tree;
    uint64_t m_step = 0;
    // Progress watch: a target that brings no progress for a while is left alone for a while.
    platform::Vec3 m_lastPos{0};
    uint64_t m_lastProgressStep = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> m_avoidUntil;  // tree (slot, generation) -> step

    // The newcomer's plan: what it heads for. A new plan is followed only after its reaction time.
    enum class Aim { None, Tree, Foot, Climb, Descend, Look };
    struct Plan {
        Aim aim = Aim::None;
        std::pair<uint32_t, uint32_t> object{0, 0};  // the tree or stair it is about
        platform::Vec3 point{0};                     // where it heads, as last known
        bool operator==(const Plan& o) const { return aim == o.aim && object == o.object; }
    };
    Plan m_acting;   // what the stick follows
    Plan m_pending;  // the latest plan, and the step it came
    uint64_t m_pendingSince = 0;
    uint64_t m_seed = 0;
};

}  // namespace app
