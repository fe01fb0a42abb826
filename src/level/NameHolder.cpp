#include "level/NameHolder.h"

#include "flow/GameManager.h"

#include "platform/ui/WorldText.h"

void NameHolder::Start() {
    if (PlayerB) return;
    if (TextName)
        if (auto* text = TextName->GetComponent<platform::WorldText>()) text->text = NameString;
    if (GameManager* gm = GameManager::Instance()) cam = gm->Cam;
}

void NameHolder::Update() {
    platform::Camera* c = cam.Get();
    if (!c) return;
    const platform::Quat r = c->transform().rotation();
    const platform::Vec3 p = transform().position();
    transform().LookAt(p + r * platform::math::Forward(), r * platform::math::Up());
}
