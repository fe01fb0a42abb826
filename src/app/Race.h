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
struct NewcomerDef;
}  // namespace content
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
    bool shop = false;        // at the start screen, buy skins while the stored total covers the price
    /// The newcomer's limits when the newcomer autopilot plays; null: the expert.
    const content::NewcomerDef* newcomer = nullptr;
    /// Called after every frame of the race, from the start tap on: lets a caller watch the race as it runs.
    std::function<void(platform::Scene&)> watch;
    const InputScript* replay = nullptr;  // play this input instead of the autopilot
    InputScript* record = nullptr;        // write the input of the race here
    /// Runs after every frame of the race (the window draws there); false ends the race where it stands.
    /// It must not change the scene, so a race plays the same with and without it.
    std::function<bool(platform::Scene&)> afterFrame;
};

// NOLINTNEXTLINE(bugprone-exception-escape): the JSON value's move is noexcept; clang-tidy 14 flags it anyway
struct RaceResult {
    nlohmann::ordered_json json;
    bool started = false;  // the start tap came
    bool finished = false;
    bool won = false;
    bool interrupted = false;  // afterFrame ended it
    std::string brokenScript;  // a replay stopped by a script that cannot be played: why
    double time = 0;           // game seconds from the start tap to the finish
};

/// Seconds as the results print them: rounded to hundredths.
inline double RoundSeconds(double s) { return std::round(s * 100.0) / 100.0; }

/// Plays one race in `scene`, whose game scene is loaded (fresh or reloaded) but has not run a frame yet:
/// start steps, the start tap, the race and the game over. Returns when the game is over or the time limit
/// has passed.
RaceResult PlayRace(platform::Scene& scene, const RaceSetup& setup);

/// Makes the loaded scene load the game scene again, as the results screen's main button does.
void ReloadForNextRace();

/// Taps, through the pointer path on a 540 x 960 screen, the middle of the front-most shown button bound to
/// `operation` ("UIManager.StartGame"). Returns whether a button ran; false when none is shown or another
/// covers it.
bool TapButton(platform::Scene& scene, const std::string& operation);

/// After a game over, as a player: taps claim on the results screen and runs frames until the coin transfers
/// are over. Then adds "coins_total" (the stored total) and "skins_owned" to the result.
void ClaimCoins(platform::Scene& scene, const RaceSetup& setup, RaceResult& result);

/// Taps the results screen's main button (COLLECT or RETRY), which reloads the game scene; a race that did
/// not finish has no results screen, and then the scene is reloaded directly.
void TapMainButton(platform::Scene& scene);

}  // namespace app
