#pragma once
#include "platform/core/Component.h"
#include "platform/ui/TextAlignment.h"

#include <string>

namespace platform {

/// Text in the 3D world at its object's transform, facing along the object's +z (the name tags turn
/// themselves to the camera).
class WorldText : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float size = 0.5f;  // height of a line in world units, before the transform's scale
    TextAlignment alignment = TextAlignment::MiddleCenter;
    /// A name tag: faded back where it would cover the followed racer or a nearer tag.
    bool givesWay = false;
};

}  // namespace platform
