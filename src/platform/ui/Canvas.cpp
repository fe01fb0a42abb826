#include "platform/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace platform {

float Canvas::ScaleFactor(float screenWidth, float screenHeight) const {
    float scale = scaleFactor;
    if (scaleWithScreenSize) {
        if (!(screenWidth > 0 && screenHeight > 0 && referenceResolution.x > 0 && referenceResolution.y > 0))
            return 1;
        if (screenMatchMode == ScreenMatchMode::Expand) {
            const float fit =
                std::min(screenWidth / referenceResolution.x, screenHeight / referenceResolution.y);
            return std::isfinite(fit) && fit > 0 ? fit : 1;
        }
        // Blending in log space keeps a screen twice as wide and half as tall at scale 1 for a match of 0.5.
        float logWidth = std::log2(screenWidth / referenceResolution.x);
        float logHeight = std::log2(screenHeight / referenceResolution.y);
        float match = std::isfinite(matchWidthOrHeight) ? math::Clamp01(matchWidthOrHeight) : 0.5f;
        scale = std::exp2(logWidth + (logHeight - logWidth) * match);
    }
    return std::isfinite(scale) && scale > 0 ? scale : 1;
}

}  // namespace platform
