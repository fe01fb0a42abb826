#pragma once
#include "platform/core/Component.h"
#include "platform/render/Camera.h"

#include <string>

/// A racer's floating name tag: writes its name at start and stays parallel to the screen.
class NameHolder : public platform::Component {
public:
    platform::Ref<platform::GameObject> TextName;  // carries the tag's world text
    std::string NameString;                        // written by the level generator before start
    platform::Ref<platform::Camera> cam;
    bool PlayerB = false;  // the player's own tag keeps its authored text and camera

    void Start() override;
    void Update() override;
};
