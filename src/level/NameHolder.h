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

private:
    // The last aim taken, and the local turn it gave.
    bool m_aimed = false;
    platform::Vec3 m_aim{0}, m_aimUp{0};
    platform::Quat m_aimParentTurn{1, 0, 0, 0}, m_aimedTurn{1, 0, 0, 0};
};
