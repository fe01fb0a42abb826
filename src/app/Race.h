#pragma once
#include "app/InputScript.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace content {
struct Content;
}
namespace platform {
class Scene;
}

namespace app {

/// How one headless race is driven.
struct RaceSetup {
    double frameTime = 0.02;
    double timeLimit = 600;   // game seconds from the start tap, and for the start tap to come
    bool solo = false;        // the AI racers stay where they were placed
    bool idlePlayer = false;  // nobody touches the joystick: the AI racers race alone
    /// Called after every frame of the race, from the start tap on: lets a caller watch the race as it runs.
    std::function<void(platform::Scene&)> watch;
    const InputScript* replay = nullptr;  // play this input instead of the autopilot
    InputScript* record = nullptr;        // write the input of the race here
};

struct RaceResult {
    nlohmann::ordered_json json;
    bool started = false;  // the start tap came
    bool finished = false;
    bool won = false;
    double time = 0;  // game seconds from the start tap to the finish
};

/// Seconds as the results print them: rounded to hundredths.
inline double RoundSeconds(double s) {
    return std::round(s * 100.0) / 100.0;
}

/// Plays one race in `scene`, whose game scene is loaded (fresh or reloaded) but has not run a frame yet:
/// start steps, the start tap, the race and the game over. Returns when the game is over or the time limit
/// has passed.
RaceResult PlayRace(platform::Scene& scene, const RaceSetup& setup);

/// Makes the loaded scene load the game scene again, as the results screen's main button does.
void ReloadForNextRace();

}  // namespace app
