#pragma once
#include "platform/core/Math.h"

#include <vector>

namespace platform {
class Material;
class Scene;
}  // namespace platform
class LevelGenerator;
class StairHolder;

/// Which stair a racer of a given colour needs next: what the follow camera keeps in view and what the
/// autopilot walks to. Reads the course only; it draws nothing from the game's random source.
namespace StairChoice {

/// Logs a racer whose steps show `own` still spends to finish `stair`: one per step that is not its own, and
/// always one for the top step.
int LogsNeeded(const StairHolder& stair, const platform::Material* own);

/// The stairs that lead up from `floor` (1, 2 or 3), in the course's order.
std::vector<StairHolder*> StairsOfFloor(platform::Scene& scene, LevelGenerator& generator, int floor);

/// Among `stairs`, the one with the fewest logs still needed, then the nearest foot to `from`; null when
/// none has a foot.
StairHolder* Best(const std::vector<StairHolder*>& stairs, platform::Vec3 from,
                  const platform::Material* own);

}  // namespace StairChoice
