#pragma once
#include "platform/core/Component.h"

#include <map>
#include <string>

namespace platform {

/// How the renderer draws a sprite name: one of its own shapes (tinted by the image colour), or a glyph of
/// the emoji font.
struct SpriteInfo {
    std::string shape;
    std::string emoji;  // UTF-8
};

/// A font that labels name.
struct FontInfo {
    std::string family;
    std::string file;  // looked up in the system's font folders
};

/// How a canvas that scales with the screen picks its scale.
enum class ScreenMatchMode {
    MatchWidthOrHeight,  // the screen's width (0), its height (1) or a blend between them
    Expand,              // the smaller of the two: the whole reference canvas fits, the rest is extra room
};

/// The root of a screen canvas: its object stands for the whole screen, and the UIRects below it are laid
/// out in canvas units. With scaleWithScreenSize a canvas unit is the screen scaled from the reference
/// resolution as screenMatchMode says.
class Canvas : public Component {
public:
    int sortingOrder = 0;  // canvases with a higher order draw on top
    bool scaleWithScreenSize = true;
    Vec2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f;
    /// Pixels per canvas unit when not scaling with the screen size.
    float scaleFactor = 1;
    /// The sprites the images below name, and the fonts the labels below name.
    std::map<std::string, SpriteInfo> sprites;
    std::map<std::string, FontInfo> fonts;

    /// Pixels per canvas unit for a screen of that size; 1 for settings or sizes that give none.
    float ScaleFactor(float screenWidth, float screenHeight) const;
};

}  // namespace platform
