#include "course/LogScript.h"

#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "flow/GameManager.h"
#include "player/Player.h"

#include "platform/core/Time.h"
#include "platform/physics/Collider.h"

#include <glm/glm.hpp>

#include <vector>

namespace {

/// Slot `index` of a stack, or none when the content's list is too short for it.
platform::Ref<platform::GameObject> Slot(const std::vector<platform::Ref<platform::GameObject>>& slots,
                                         int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= slots.size()) return nullptr;
    return slots[static_cast<size_t>(index)];
}

::Player* GamePlayer() {
    GameManager* gm = Singleton<GameManager>::Instance();
    return gm ? gm->player.Get() : nullptr;
}

}  // namespace

void LogScript::Start() { playerSc = GamePlayer(); }

::Player* LogScript::ThePlayer() {
    // A piece sent before its first frame has not run its start step yet.
    if (!playerSc) playerSc = GamePlayer();
    return playerSc.Get();
}

void LogScript::OnDisable() {
    // A hidden piece has ended its flight (delivered, or put away with its holder or drop set). Shown again
    // by its holder or drop set it lies idle until it is sent, instead of flying to its old slot.
    MoveTo = false;
}

void LogScript::FixedUpdate() {
    if (!MoveTo) return;
    platform::GameObject* target = Target.Get();
    if (!target) return;
    const platform::Vec3 goal = target->transform().position();
    const platform::Vec3 next =
        platform::math::MoveTowards(transform().position(), goal, 8.0f * platform::Time::fixedDeltaTime());
    transform().SetPosition(next);
    if (glm::length(goal - next) >= 0.001f) return;
    // Delivered: the piece is hidden (OnDisable ends its flight) and the racer adds one log.
    gameObject().SetActive(false);
    if (IsPlayer) {
        if (::Player* pl = playerSc.Get()) pl->AddTreeLog();
    } else if (::Enemy* en = enemySC.Get()) {
        en->AddTreeLog();
    }
}

void LogScript::OnTriggerEnter(platform::Collider& other) {
    if (!PlayerLog) return;
    const platform::GameObject& o = other.gameObject();
    if (o.CompareTag(Player)) {
        ::Player* pl = ThePlayer();
        if (!pl) return;
        const int32_t n = pl->CollectedAm;
        platform::Ref<platform::GameObject> slot = Slot(pl->TreeLogs, n < 34 ? n + 1 : 33);
        if (!slot) return;
        Target = slot;
        IsPlayer = true;
    } else if (o.CompareTag(Enemy)) {
        auto* redirecter = o.GetComponent<Redirecter>();
        ::Enemy* en = redirecter ? redirecter->enemy.Get() : nullptr;
        if (!en) return;
        platform::Ref<platform::GameObject> slot = Slot(en->TreeLogs, en->CollectedAm + 1);
        if (!slot) return;
        enemySC = en;
        Target = slot;
        IsPlayer = false;
    } else {
        return;
    }
    if (rg) rg->SetUseGravity(false);
    MoveTo = true;
}

void LogScript::CutByPlayer() {
    ::Player* pl = ThePlayer();
    if (!pl) return;
    const int32_t n = pl->CollectedAm;
    platform::Ref<platform::GameObject> slot = Slot(pl->TreeLogs, n < 26 ? n + 1 : 25);
    if (!slot) return;
    Target = slot;
    IsPlayer = true;
    if (rg) rg->SetUseGravity(false);
    MoveTo = true;
}

void LogScript::CutByEnemy(::Enemy& enemy) {
    platform::Ref<platform::GameObject> slot = Slot(enemy.TreeLogs, enemy.CollectedAm + 1);
    if (!slot) return;
    enemySC = &enemy;
    Target = slot;
    IsPlayer = false;
    if (rg) rg->SetUseGravity(false);
    MoveTo = true;
}
