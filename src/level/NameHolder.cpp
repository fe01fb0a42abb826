/*
 * Writes a racer's name into its tag once, then turns the tag to match the camera's forward and up
 * directions; aiming at the camera's position instead would tilt tags near the screen's edge.
 */
#include "level/NameHolder.h"

#include "flow/GameManager.h"

#include "platform/ui/WorldText.h"

void NameHolder::Start() {
    // Returning here also leaves cam as it was set, so Update still turns the player's tag when a
    // camera is assigned.
    if (PlayerB) return;
    if (TextName)
        if (auto* text = TextName->GetComponent<platform::WorldText>()) text->text = NameString;
    if (GameManager* gm = GameManager::Instance()) cam = gm->Cam;
}

void NameHolder::Update() {
    platform::Camera* c = cam.Get();
    if (!c) return;
    const platform::Quat r = c->transform().rotation();
    platform::Transform& t = transform();
    const platform::Vec3 p = t.position();
    const platform::Vec3 target = p + r * platform::math::Forward();
    const platform::Vec3 up = r * platform::math::Up();
    // The same aim from under the same parent turns the tag exactly as it stands: nothing to do.
    const platform::Transform* parent = t.parent();
    const platform::Quat parentTurn = parent ? parent->rotation() : platform::Quat(1, 0, 0, 0);
    const platform::Vec3 aim = target - p;
    // Comparing the local turn as well catches a tag that something else has rotated since.
    if (m_aimed && aim == m_aim && up == m_aimUp && parentTurn == m_aimParentTurn &&
        t.localRotation() == m_aimedTurn)
        return;
    t.LookAt(target, up);
    m_aimed = true;
    m_aim = aim;
    m_aimUp = up;
    m_aimParentTurn = parentTurn;
    m_aimedTurn = t.localRotation();
}
