#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace platform {

/// Marks a drawn-only stand-in for another object: the renderer shows this object's meshes only while that
/// one is hidden (a pale outline of what is not built yet). It has no collider and plays no part in the game.
class GhostOf : public Component {
public:
    Ref<GameObject> target;
};

}  // namespace platform
