#pragma once
#include "platform/core/Component.h"

namespace platform {

/// A small 3D stage shown in its object's UIRect over the screens (an item's preview in a shop): the mesh
/// renderers under `model` are drawn only here, lit like the course, seen from `eye` towards `lookAt`
/// (both world offsets from the model's position) with a view `fieldOfView` degrees high. The box behind
/// it is whatever image or panel the element draws.
class ModelView : public Component {
public:
    Ref<GameObject> model;
    Vec3 eye{0, 0.6f, 4.5f};
    Vec3 lookAt{0, 0, 0};
    float fieldOfView = 32;
};

}  // namespace platform
