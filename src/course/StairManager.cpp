#include "course/StairManager.h"

#include "ai/Enemy.h"
#include "course/StairHolder.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/SoundManager.h"

#include "platform/haptics/Haptics.h"

#include <algorithm>

namespace {

LevelGenerator* Generator() {
    GameManager* gm = Singleton<GameManager>::Instance();
    return gm ? gm->LevelGenerator() : nullptr;
}

}  // namespace

void StairManager::Start() {
    if (GameManager* gm = Singleton<GameManager>::Instance()) pl = gm->player;
}

platform::MeshRenderer* StairManager::Step(int32_t n) const {
    if (n < 0 || static_cast<size_t>(n) >= StairsN.size()) return nullptr;
    return StairsN[static_cast<size_t>(n)].Get();
}

bool StairManager::CompletedBy(bool IsPlayer, const ::Enemy* en) const {
    if (IsPlayer) return m_playerCompleted;
    return std::any_of(m_enemiesCompleted.begin(), m_enemiesCompleted.end(),
                       [en](const platform::Ref<::Enemy>& e) { return e.Get() == en; });
}

void StairManager::StairFunctionNew(const std::shared_ptr<platform::Material>& Mat, bool IsPlayer) {
    ::Player* player = pl.Get();
    ::Enemy* en = Enemy.Get();
    if (IsPlayer ? !player : !en) return;
    const int32_t n = StairNumNew;
    const int32_t N = static_cast<int32_t>(StairsN.size());
    platform::MeshRenderer* S = Step(n);
    if (!S) return;
    platform::GameObject& step = S->gameObject();

    if (n < N - 1) {
        const float z = S->transform().position().z;
        if (step.activeSelf() && S->material() == Mat) {
            // The racer's own step: free.
            if (IsPlayer) {
                player->MaxMovZ = z;
            } else {
                en->MaxMovZ = z;
                en->BridgePos = step;
            }
            return;
        }
        if (!step.activeSelf()) Build(step, n);
        if (IsPlayer) {
            player->MaxMovZ = z;
            player->LogFnct();
            platform::Haptics::Play(platform::HapticPattern::Selection);
        } else {
            en->MaxMovZ = z;
            en->BridgePos = step;
            en->LogFnct();
        }
        S->SetMaterial(Mat);
        return;
    }

    // The top step completes the stair, once per racer: entering it again (from below, within the 0.4 s
    // before MinMovZ rises, or after another racer lowered it) would spend another log and raise the racer's
    // floor again, past the last floor and, on a two-floor course, into the empty floor-3 stair list.
    if (CompletedBy(IsPlayer, en)) return;
    if (Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance())
        if (Halvarin::SoundManager* sound = services->SoundManager())
            sound->StairFinished(IsPlayer ? static_cast<platform::Component&>(*player) : *en);
    if (IsPlayer)
        m_playerCompleted = true;
    else
        m_enemiesCompleted.emplace_back(en);

    if (Flag1) Flag1->SetMaterial(Mat);
    if (Flag2) Flag2->SetMaterial(Mat);
    Build(step, n);
    S->SetMaterial(Mat);
    LevelGenerator* gen = Generator();

    if (!IsPlayer) {
        en->LogFnct();
        if (LastFloor) {
            if (FinishSC* finish = Singleton<FinishSC>::Instance()) finish->FinishFunctionEnemy(*en);
            return;
        }
        en->Floor += 1;
        if (gen) gen->NextFloor(en->Floor);
        en->NextFloor();
        StartCoroutine(SetMinMov());
        return;
    }

    player->Floor += 1;
    player->LogFnct();
    if (LastFloor) {
        if (FinishSC* finish = Singleton<FinishSC>::Instance()) finish->FinishFunctionPlayer();
    } else {
        if (gen) {
            gen->NextFloor(player->Floor);
            const std::vector<platform::Ref<StairHolder>>* next = nullptr;
            if (player->Floor == 2) next = &gen->BridgeFloor2;
            if (player->Floor == 3) next = &gen->BridgeFloor3;
            if (next && !next->empty() && next->front())
                player->MaxMovZ = next->front()->transform().position().z;
        }
        StartCoroutine(SetMinMovPlayer());
    }
    platform::Haptics::Play(platform::HapticPattern::Selection);
}

void StairManager::Build(platform::GameObject& step, int32_t) {
    step.SetActive(true);
    CloseFirstUnbuiltStep();
}

void StairManager::CloseFirstUnbuiltStep() {
    // Step 0 stands on the floor and has none: the first gate that counts is that of the lowest unbuilt step
    // that has one.
    bool closed = false;
    for (size_t k = 0; k < Gates.size(); ++k) {
        platform::GameObject* gate = Gates[k].Get();
        if (!gate) continue;
        const platform::MeshRenderer* step = k < StairsN.size() ? StairsN[k].Get() : nullptr;
        const bool unbuilt = step && !step->gameObject().activeSelf();
        gate->SetActive(unbuilt && !closed);
        closed = closed || unbuilt;
    }
}

void StairManager::BridgePlayer(int32_t stairnr) {
    ::Player* player = pl.Get();
    if (!player || player->CollectedAm < 0) return;
    StairNumNew = stairnr;
    player->BridgeFunction(*this);
}

void StairManager::BridgeEnemy(::Enemy& en, int32_t stairnr) {
    Enemy = &en;
    StairNumNew = stairnr;
    if (en.CollectedAm < 0)
        en.NoMoreLogs();
    else
        en.BridgeFunction(*this);
}

void StairManager::SetZero() {
    if (::Player* player = pl.Get()) player->MaxMovZ = transform().position().z + 0.1f;
}

// Both sequences take the racer and the step when they start, at the completion. Read when the wait ends,
// they would give the limit to whichever racer touched a step of this stair in those 0.4 s (pinning it at
// that step, even one it must walk back down from), and leave the completing racer without it.
platform::Sequence StairManager::SetMinMov() {
    const platform::Ref<::Enemy> racer = Enemy;
    const platform::Ref<platform::MeshRenderer> step = Step(StairNumNew);
    co_await platform::Wait{0.4f};
    if (racer && step) {
        racer->MinMovZ = step->transform().position().z;
        racer->LeaveTargetBehind();
    }
}

platform::Sequence StairManager::SetMinMovPlayer() {
    const platform::Ref<platform::MeshRenderer> step = Step(StairNumNew);
    co_await platform::Wait{0.4f};
    if (pl && step) pl->MinMovZ = step->transform().position().z;
}
