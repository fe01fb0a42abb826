#pragma once
#include <cstdint>

namespace platform {

/// Clocks of the running scene. Inside a fixed step deltaTime() reads the fixed step time.
class Time {
public:
    static float deltaTime();
    static float fixedDeltaTime();
    /// Game time of the current frame in seconds.
    static float time();
    static double timeAsDouble();
    static uint64_t frameCount();
    static bool inFixedStep();

private:
    friend class Scene;
    static void Set(double time, float deltaTime, float fixedDeltaTime, uint64_t frameCount, bool inFixed);
};

}  // namespace platform
