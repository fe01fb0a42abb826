#pragma once
#include "platform/core/Component.h"

namespace platform {

/// A rectangle in pixels, origin at the bottom left of the screen, y up.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;

    /// Inclusive of the lower and left edges, exclusive of the upper and right ones, so neighbours share
    /// no pixel.
    bool Contains(Vec2 point) const {
        return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
    }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

/// Layout of a UI element inside its parent's rectangle (or the whole screen below a canvas object).
/// Anchors are fractions of the parent, (0, 0) its lower left and (1, 1) its upper right; anchoredPosition
/// places the pivot relative to the anchors, and sizeDelta is what the element adds to the span between
/// its anchors. Positions and sizes are canvas units. Transform scale and rotation play no part.
class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    /// Stretches over the whole parent.
    void Stretch();

    /// The element's rectangle in pixels on a screen of that size, through every UIRect above it up to the
    /// outermost canvas, scaled by that canvas. Objects between without a UIRect pass their parent's
    /// rectangle on. Without a canvas above, the screen is the parent and a canvas unit is a pixel.
    PixelRect ScreenRect(float screenWidth, float screenHeight) const;

    /// This element placed in a parent rectangle at that many pixels per canvas unit.
    PixelRect PlaceIn(const PixelRect& parent, float scale) const;
};

}  // namespace platform
