#pragma once
#include "level/BackgroundColor.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Halvarin {

/// One row of the backdrop table: the levels [MinLevel, MaxLevel) and the colour sets drawn from.
class BackgroundLevelConfig {
public:
    BackgroundLevelConfig() = default;
    BackgroundLevelConfig(int32_t min, int32_t max, std::vector<BackgroundColor> colors)
        : minLevel(min), maxLevel(max), listBackgroundColors(std::move(colors)) {}

    int32_t MinLevel() const { return minLevel; }
    int32_t MaxLevel() const { return maxLevel; }
    const std::vector<BackgroundColor>& ListBackgroundColors() const { return listBackgroundColors; }

private:
    int32_t minLevel = 0;
    int32_t maxLevel = 2;
    std::vector<BackgroundColor> listBackgroundColors;
};

}  // namespace Halvarin
