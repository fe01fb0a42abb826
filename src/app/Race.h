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
    double timeLimit = 600;  // game seconds from the start tap
    bool solo = false;       // the AI racers stay where they were placed
    const InputScript* replay = nullptr;  // play this input instead of the autopilot
    InputScript* record = nullptr;        // write the input of the race here
    /// Runs after every frame of the race (the window draws there); false ends the race where it stands.
    /// It must not change the scene, so a race plays the same with and without it.
    std::function<bool(platform::Scene&)> afterFrame;
};

struct RaceResult {
    nlohmann::ordered_json json;
    bool finished = false;
    bool won = false;
    bool interrupted = false;  // afterFrame ended it
    double time = 0;  // game seconds from the start tap to the finish
};

/// Seconds as the results print them: rounded to hundredths.
inline double RoundSeconds(double s) { return std::round(s * 100.0) / 100.0; }

/// Plays one race in `scene`, whose game scene is loaded (fresh or reloaded) but has not run a frame yet:
/// start steps, the start tap, the race and the game over. Returns when the game is over or the time limit
/// has passed.
RaceResult PlayRace(platform::Scene& scene, const RaceSetup& setup);

/// Makes the loaded scene load the game scene again, as the results screen's main button does.
void ReloadForNextRace();

}  // namespace app
