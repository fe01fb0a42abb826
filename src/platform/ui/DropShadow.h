#pragma once
#include "platform/core/Component.h"

namespace platform {

/// A copy of its object's image or label drawn behind it, offset and tinted.
class DropShadow : public Component {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vec2 effectDistance{1, -1};  // canvas units; +y is up
};

}  // namespace platform
