#pragma once
#include "platform/core/Component.h"
#include "platform/ui/TextAlignment.h"

#include <string>

namespace platform {

/// Text on the screen, drawn in its object's UIRect.
class Label : public Component {
public:
    std::string text;
    float fontSize = 36;  // canvas units
    Color color{1, 1, 1, 1};
    TextAlignment alignment = TextAlignment::MiddleCenter;
};

}  // namespace platform
