#pragma once
#include "platform/core/Scene.h"

#include <functional>

namespace app {

/// The headless main loop: a fixed frame time, so that a run is the same every time. Each frame reads input
/// (the hook), then lets the scene run its fixed steps, Update, sequences and late systems.
class Runner {
public:
    Runner(platform::Scene& scene, double frameTime) : m_scene(scene), m_frameTime(frameTime) {}

    /// Called before every frame: where the joystick gets its values.
    std::function<void(platform::Scene&)> input;

    void Step();
    /// Runs frames until `seconds` of game time have passed or `stop` says so. Returns the frames run.
    uint64_t RunFor(double seconds, const std::function<bool()>& stop = {});

    double frameTime() const { return m_frameTime; }

private:
    platform::Scene& m_scene;
    double m_frameTime;
};

}  // namespace app
