#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/input/Joystick.h"

#include <cstdint>
#include <map>

namespace platform {
class Scene;
}
class Player;
class StairHolder;
class TreeHolder;

namespace app {

/// A bot that holds the joystick like a player: it walks to a standing tree of its floor, collects logs, goes
/// to a stair, builds it, climbs to the next floor and finally onto the podium. It reads the scene only as a
/// player sees it (where trees, stairs, steps and racers are, what the racer carries) and acts only through
/// the joystick. It never draws from the game's random source, so it does not change the course of a run.
class Autopilot {
public:
    explicit Autopilot(platform::Joystick& joystick) : m_joystick(joystick) {}

    /// Decides the stick for the coming physics step.
    void Step(platform::Scene& scene);

    enum class Mode { Idle, Gather, ToStair, Climb, Descend };
    Mode mode() const { return m_mode; }

private:
    void Steer(const Player& player, platform::Vec3 target);
    StairHolder* ChooseStair(platform::Scene& scene, const Player& player);
    TreeHolder* ChooseTree(platform::Scene& scene, const Player& player);
    static int LogsNeeded(const StairHolder& stair, const Player& player);

    platform::Joystick& m_joystick;
    Mode m_mode = Mode::Idle;
    int m_floor = 0;
    platform::Ref<StairHolder> m_stair;
    platform::Ref<TreeHolder> m_tree;
    uint64_t m_step = 0;
    // Progress watch: a target that brings no progress for a while is left alone for a while.
    platform::Vec3 m_lastPos{0};
    uint64_t m_lastProgressStep = 0;
    std::map<std::pair<uint32_t, uint32_t>, uint64_t> m_avoidUntil;  // tree (slot, generation) -> step
};

}  // namespace app
