#pragma once
#include "platform/core/Component.h"
#include "platform/ui/TextAlignment.h"

#include <string>

namespace platform {

/// Text on the screen, drawn in its object's UIRect.
class Label : public Component {
public:
    std::string text;
    std::string font;     // a name from the fonts of the canvas above; empty: the renderer's default
    float fontSize = 36;  // canvas units
    Color color{1, 1, 1, 1};
    TextAlignment alignment = TextAlignment::MiddleCenter;
};

}  // namespace platform
