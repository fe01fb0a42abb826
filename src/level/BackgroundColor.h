#pragma once
#include "platform/core/Math.h"

namespace Halvarin {

/// One backdrop colour set: top, middle and bottom of the gradient.
class BackgroundColor {
public:
    BackgroundColor() = default;
    BackgroundColor(platform::Color top, platform::Color mid, platform::Color bot)
        : topColor(top), midColor(mid), botColor(bot) {}

    platform::Color TopColor() const { return topColor; }
    platform::Color MidColor() const { return midColor; }
    platform::Color BotColor() const { return botColor; }

private:
    platform::Color topColor{1, 1, 1, 1};
    platform::Color midColor{1, 1, 1, 1};
    platform::Color botColor{1, 1, 1, 1};
};

}  // namespace Halvarin
