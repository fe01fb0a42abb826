#include "course/TreeSC.h"

#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "course/LogHolderScript.h"
#include "course/TreeHolder.h"
#include "economy/Shop.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"

#include "platform/core/Random.h"
#include "platform/haptics/Haptics.h"
#include "platform/physics/Collider.h"

#include <algorithm>
#include <vector>

namespace {

/// The standing-tree list of a floor; none for a floor other than 1, 2 or 3 (or without a generator).
std::vector<platform::Ref<TreeHolder>>* FloorList(int32_t floor) {
    GameManager* gm = Singleton<GameManager>::Instance();
    LevelGenerator* gen = gm ? gm->LevelGenerator() : nullptr;
    return gen ? gen->TreesOfFloor(floor) : nullptr;
}

/// A felled tree leaves its floor's standing-tree list, so no racer picks it as a target any more.
void LeaveFloorList(int32_t floor, const platform::Ref<TreeHolder>& tree) {
    if (auto* list = FloorList(floor)) {
        auto it = std::find(list->begin(), list->end(), tree);
        if (it != list->end()) list->erase(it);
    }
}

}  // namespace

void TreeSC::Start() {
    if (GameManager* gm = Singleton<GameManager>::Instance()) playerSc = gm->player;
}

void TreeSC::OnTriggerEnter(platform::Collider& other) {
    const platform::GameObject& o = other.gameObject();
    TreeHolder* holder = treeH.Get();
    if (!holder) return;
    if (o.CompareTag(player)) {
        Player* pl = playerSc.Get();
        if (holder->FirstCol || !pl) return;
        holder->FirstCol = true;
        pl->CurrentTree = this;
        pl->TreeCollision();
    } else if (o.CompareTag(enemy)) {
        auto* redirecter = o.GetComponent<Redirecter>();
        ::Enemy* en = redirecter ? redirecter->enemy.Get() : nullptr;
        if (!en) return;
        if (!holder->FirstCol) {
            Enemy = en;
            holder->FirstCol = true;
            en->CurrentTree = this;
            en->TreeCollision();
        } else if (Destroyed) {
            // The racer walked into a felled tree: it picks another target. The sequence runs on the racer:
            // on the tree, the top part's hiding would stop it halfway and leave the racer choosing for good.
            Enemy = en;
            en->StartCoroutine(en->GetNewTarget());
        }
    }
}

platform::Sequence TreeSC::TreeDestroyed() {
    Destroyed = true;
    LeaveFloorList(TreeFloor, treeH);
    co_await platform::Wait{0.2f};

    anim->SetTrigger(anim_Hit);
    rg->SetConstraints(platform::Constraints::None);
    LogHolderfnct();
    platform::Haptics::Play(platform::HapticPattern::SoftImpact);
    co_await platform::Wait{0.1f};

    if (Player* pl = playerSc.Get()) pl->ChopTree = false;
    if (RespwanNr == 1) {
        LogHolder2->CollectLogsPlayer();
        LogHolderAnim2->SetEnabled(false);
    } else {
        LogHolder->CollectLogsPlayer();
        LogHolderAnim->SetEnabled(false);
    }
    co_await platform::Wait{0.5f};

    anim->SetEnabled(false);
    co_await platform::Wait{0.8f};

    treeH->SetInvisible();
    if (Shop* shop = Singleton<Shop>::Instance()) shop->RefreshAxePos();
    co_await platform::Wait{2.3f};

    treeH->treeUpside->SetActive(false);
    co_await platform::Wait{platform::Random::Range(2.0f, 4.0f)};

    RespawnLogAnim();
    co_await platform::NextFrame{};
}

platform::Sequence TreeSC::TreeDestroyedEnemy() {
    // The logs go to the racer that chopped the tree. `Enemy` is overwritten by any racer that walks into the
    // felled tree before 0.3 s, and that racer must not receive them.
    const platform::Ref<::Enemy> chopper = Enemy;
    Destroyed = true;
    LeaveFloorList(TreeFloor, treeH);
    co_await platform::Wait{0.2f};

    anim->SetTrigger(anim_Hit);
    rg->SetConstraints(platform::Constraints::None);
    LogHolderfnct();
    co_await platform::Wait{0.1f};

    if (RespwanNr == 1) {
        LogHolderAnim2->SetEnabled(false);
        if (::Enemy* en = chopper.Get()) LogHolder2->CollectLogsEnemy(*en);
    } else {
        LogHolderAnim->SetEnabled(false);
        if (::Enemy* en = chopper.Get()) LogHolder->CollectLogsEnemy(*en);
    }
    co_await platform::Wait{0.5f};

    anim->SetEnabled(false);
    co_await platform::Wait{2.6f};

    treeH->treeUpside->SetActive(false);
    co_await platform::Wait{platform::Random::Range(2.0f, 4.0f)};

    RespawnLogAnim();
    co_await platform::NextFrame{};
}

void TreeSC::LogHolderfnct() {
    rg->SetKinematic(false);
    LogHolderScript& holder = RespwanNr == 1 ? *LogHolder2 : *LogHolder;
    holder.transform().SetParent(nullptr, true);
    holder.gameObject().SetActive(true);
    (RespwanNr == 1 ? LogHolderAnim2 : LogHolderAnim)->SetEnabled(true);
    treeH->SetCutColor();
    treeH->FadeOut(scene().time());
}

void TreeSC::RespawnLogAnim() {
    RespwanNr = RespwanNr == 1 ? 0 : RespwanNr + 1;
    rg->SetConstraints(platform::Constraints::FreezeAll);
    treeH->RespawnTree();
    if (auto* list = FloorList(TreeFloor)) list->emplace_back(treeH);
    Destroyed = false;
    anim->SetEnabled(true);
    anim->SetTrigger(anim_Respawn);
    rg->SetKinematic(true);
    LogHolderScript& holder = RespwanNr == 1 ? *LogHolder2 : *LogHolder;
    holder.transform().SetParent(&treeH->transform(), true);
    holder.gameObject().SetActive(false);

    // A racer already standing inside the tree when it stands again would otherwise never be told: a volume
    // only reports when an overlap begins. Switching the tree's trigger volume off and on reports everything
    // inside it as entering at the next physics step, when the tree is standing and unclaimed.
    for (auto& c : gameObject().components())
        if (auto* volume = dynamic_cast<platform::Collider*>(c.get());
            volume && volume->isTrigger && volume->enabled()) {
            volume->SetEnabled(false);
            volume->SetEnabled(true);
        }
}
