#include "player/Player.h"

#include "ai/Enemy.h"
#include "course/LogScript.h"
#include "course/StairManager.h"
#include "course/TreeSC.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "presentation/CameraFollow.h"
#include "presentation/SoundManager.h"
#include "presentation/TextHolder2.h"

#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/core/Trig.h"
#include "platform/haptics/Haptics.h"
#include "platform/physics/CharacterBody.h"

#include <algorithm>
#include <cmath>

using namespace platform;

namespace {

constexpr int32_t kTopSlot = 60;     // the stack shows at most 61 logs
constexpr int32_t kDropPieces = 20;  // a spill shows at most 20 loose pieces
const Vec3 kKnockDownOffset{0, 2.2f, -3.2f};
const Vec3 kFinishOffset{0, 3, -6};

/// The sound service, once the registry holds one.
Halvarin::SoundManager* Sound() {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    return services ? services->SoundManager() : nullptr;
}

}  // namespace

void Player::OnEnable() {
    GameManager::OnGameOver.Add(*this, [this](bool playerWon) { Finish(playerWon); });
}

void Player::OnDisable() { GameManager::OnGameOver.Remove(*this); }

void Player::Start() {
    canMove = false;
    if (anim) anim->SetTrigger(anim_Stop);
    m_body = gameObject().GetComponent<CharacterBody>();
}

void Player::WatchFooting() {
    CharacterBody* body = m_body.Get();
    if (!body) return;
    Vec3 back;
    if (!m_footing.Step(transform().position(), body->isGrounded(), Time::fixedDeltaTime(), back)) return;
    body->Teleport(back);
    ++stats.falls;
}

void Player::FixedUpdate() {
    if (Ended) return;
    WatchFooting();
    if (canMove) {
        const Joystick& joy = Joy ? *Joy : Joystick::Current();
        HorizontalMove = joy.Horizontal();
        verticalMove = joy.Vertical();
        // Either axis off zero moves the racer: W alone or a drag straight up runs it forward.
        if (verticalMove != 0 || HorizontalMove != 0) {
            // Along the facing from before this step's turn, however far the stick is pushed.
            Vec3 p = transform().position() + transform().forward() * (Time::fixedDeltaTime() * speed);
            transform().SetLocalEulerAngles(
                {0, math::Atan2(HorizontalMove, verticalMove) * 180 / 3.1415927f, 0});
            p.z = math::Clamp(p.z, MinMovZ, MaxMovZ);
            transform().SetPosition(p);
            PlayerState = 1;
        } else {
            PlayerState = 2;
        }
    }
    if (ChopTree || !anim) return;
    // Fired again on every step until the controller reports the state.
    if (PlayerState == 2 && anim->GetCurrentStateName() != idleState) anim->SetTrigger(anim_Stop);
    if (PlayerState == 1 && anim->GetCurrentStateName() != runState) anim->SetTrigger(anim_Run);
}

void Player::StartLevel() {
    canMove = true;
    CollectedAm = -1;
    if (anim) anim->SetTrigger(anim_Run);
}

void Player::StopMoving() {
    canMove = false;
    if (anim) anim->SetTrigger(anim_Stop);
}

platform::Sequence Player::StandUp() {
    // Once the race is over for the racer, the finish owns the camera, the volume and the animations: a
    // stand-up still running then ends without touching them and only takes the racer off the down layer.
    co_await Wait{0.1f};
    if (Ended) {
        SetLayer(LayerNormal);
        co_return;
    }
    if (DropAbleHolder) DropAbleHolder->transform().SetParent(nullptr, true);
    if (DropableAnim) DropableAnim->SetEnabled(false);
    if (cam) cam->offset = kKnockDownOffset;
    if (anim) anim->SetTrigger(anim_EnemyPush);

    co_await Wait{0.75f};
    if (Ended) {
        SetLayer(LayerNormal);
        co_return;
    }
    if (anim) anim->SetTrigger(anim_Stop);
    if (PlayerCollider) PlayerCollider->SetEnabled(true);
    SetLayer(LayerNormal);

    co_await Wait{0.1f};
    if (Ended) co_return;
    ChopTree = false;
    canMove = true;
}

void Player::TreeCollision() {
    ++stats.treesChopped;
    ChopTree = true;
    if (anim) anim->SetTrigger(anim_Axe_1);
    if (TreeHit1) TreeHit1->Play();
    Haptics::Play(HapticPattern::RigidImpact);
    if (TreeSC* tree = CurrentTree.Get()) StartCoroutine(tree->TreeDestroyed());
}

void Player::AddTreeLog() {
    ++Score;
    ++stats.logsCollected;
    if (CollectedAm < kTopSlot) {
        ++CollectedAm;
        if (CollectedAm >= 0 && CollectedAm < static_cast<int32_t>(TreeLogs.size()) && TreeLogs[CollectedAm])
            TreeLogs[CollectedAm]->SetActive(true);
    }
    // The camera pulls back with every log, also on a full stack; each limit is tested before its own change.
    if (CameraFollow* c = cam.Get()) {
        if (c->offset.y < 2.99f) c->offset.y += 0.02f;
        if (c->offset.z > -4.19f) c->offset.z -= 0.025f;
    }
    if (TextHolder2* praise = TextHolder2::Instance()) praise->TxtCreatorPositive();
    Haptics::Play(HapticPattern::RigidImpact);
    if (Halvarin::SoundManager* sound = Sound()) sound->LogArrived(*this, CollectedAm);
}

void Player::LogFnct() {
    if (CollectedAm < 0) return;  // nothing carried, nothing to spend
    if (CollectedAm < static_cast<int32_t>(TreeLogs.size()) && TreeLogs[CollectedAm])
        TreeLogs[CollectedAm]->SetActive(false);
    --CollectedAm;
    ++stats.logsSpent;
    if (Halvarin::SoundManager* sound = Sound()) sound->StepBuilt(*this);
}

void Player::BridgeFunction(StairManager& St) {
    if (CollectedAm >= 0) St.StairFunctionNew(DefPlayerMat, true);
}

void Player::SpillStack(bool countCoins) {
    if (TreeLogs.empty() || !TreeLogs[0] || !TreeLogs[0]->activeInHierarchy()) return;
    const int32_t top = std::min(CollectedAm, static_cast<int32_t>(TreeLogs.size()) - 1);
    if (Halvarin::SoundManager* sound = Sound(); sound && top >= 0) sound->Spill(*this);
    for (int32_t i = 0; i <= top; ++i) {
        if (countCoins) ++Score;
        if (TreeLogs[i]) TreeLogs[i]->SetActive(false);
        // Logs beyond the 20th spill no piece and are lost.
        if (i < kDropPieces && i < static_cast<int32_t>(DropableLogs.size()))
            if (LogScript* piece = DropableLogs[i].Get()) {
                piece->MoveTo = false;
                piece->gameObject().SetActive(true);
            }
    }
}

void Player::DropAllLogs() {
    // A racer whose race is over is on the podium with its volume off; nothing can knock it down any more.
    if (Ended) return;
    ++stats.knockdowns;
    if (PlayerCollider) PlayerCollider->SetEnabled(false);
    if (DropableAnim) DropableAnim->SetEnabled(true);
    if (DropAbleHolder) {
        DropAbleHolder->transform().SetParent(&transform(), true);
        DropAbleHolder->transform().SetLocalPosition(Vec3(0));
    }
    ChopTree = true;
    canMove = false;
    SetLayer(LayerInv);
    SpillStack(false);
    CollectedAm = -1;
    // A knock-down during the last steps of an earlier stand-up starts the 0.95 s over; the earlier
    // sequence would otherwise let the racer run again while it is still down.
    StopCoroutine(m_standUp);
    m_standUp = StartCoroutine(StandUp());
}

void Player::DropAllLogsAtEnd() {
    if (PlayerCollider) PlayerCollider->SetEnabled(false);
    if (DropableAnim) DropableAnim->SetEnabled(true);
    if (DropAbleHolder) {
        DropAbleHolder->transform().SetParent(&transform(), true);
        DropAbleHolder->transform().SetLocalPosition(Vec3(0));
    }
    SpillStack(true);
    CollectedAm = -1;
    StartCoroutine(DropIt());
}

platform::Sequence Player::DropIt() {
    co_await Wait{0.15f};
    if (DropAbleHolder) DropAbleHolder->transform().SetParent(nullptr, true);
    if (DropableAnim) DropableAnim->SetEnabled(false);
    if (anim) anim->SetTrigger(won ? anim_Finish : anim_Defeat);
}

void Player::PutInWorld(ParticleSystem& effect, const Vec3& position) {
    // An effect carried by the racer would turn with it when it faces the camera right after this.
    effect.transform().SetParent(nullptr, true);
    effect.transform().SetPosition(position);
}

void Player::Place(GameObject& racer, const GameObject& place) {
    const Vec3 p = place.transform().position();
    if (auto* body = racer.GetComponent<CharacterBody>())
        body->Teleport(p);  // from here on the finish holds it: no recovery puts it back anywhere
    else
        racer.transform().SetPosition(p);
}

void Player::TakeNextPlace(Enemy& en, GameObject& Pos2, GameObject& Pos3) {
    const int32_t old = RankSelect;
    RankSelect = old + 1;
    if (old == 0) Place(en.gameObject(), Pos2);
    if (old == 1) Place(en.gameObject(), Pos3);
}

void Player::FinisLine(GameObject& Pos, GameObject& Pos2, GameObject& Pos3) {
    canMove = false;
    Place(gameObject(), Pos);
    PlayerWin();

    // Racers on floor 3 always compete for a place, racers on floor 2 only while one is free.
    std::vector<Ref<Enemy>> unplaced;
    if (::LevelGenerator* gen = LevelGenerator.Get()) {
        const std::vector<Ref<Enemy>> racers = gen->SpawnedEnemies;
        for (const Ref<Enemy>& ref : racers) {
            Enemy* en = ref.Get();
            if (!en) continue;
            en->PlayerLose();
            if (en->Floor == 3 || (en->Floor == 2 && RankSelect <= 1))
                TakeNextPlace(*en, Pos2, Pos3);
            else
                unplaced.push_back(ref);
        }
    }
    if (RankSelect > 1) return;
    // The places left go to the others in list order.
    for (const Ref<Enemy>& ref : unplaced)
        if (Enemy* en = ref.Get(); en && RankSelect <= 1) TakeNextPlace(*en, Pos2, Pos3);
}

void Player::FinishLineEnemy(GameObject& Pos, GameObject& Pos2, GameObject& Pos3, Enemy& en) {
    canMove = false;
    Place(en.gameObject(), Pos);
    if (cam) cam->target = &en.gameObject();
    en.PlayerWin();
    PlayerLose();

    std::vector<Ref<Enemy>> empty;
    ::LevelGenerator* gen = LevelGenerator.Get();
    std::vector<Ref<Enemy>>& racers = gen ? gen->SpawnedEnemies : empty;
    std::erase_if(racers, [&](const Ref<Enemy>& r) { return r.Get() == &en; });
    const std::vector<Ref<Enemy>> others = racers;
    for (const Ref<Enemy>& ref : others)
        if (Enemy* other = ref.Get()) other->PlayerLose();

    Enemy* first = nullptr;
    for (const Ref<Enemy>& ref : racers)
        if ((first = ref.Get())) break;
    if (Floor == 1 || Floor == 2) {
        Place(gameObject(), Pos3);
        if (first) Place(first->gameObject(), Pos2);
    } else if (Floor == 3) {
        Place(gameObject(), Pos2);
        if (first) Place(first->gameObject(), Pos3);
    } else {
        return;
    }
    if (first) first->transform().SetEulerAngles({0, 180, 0});
}

void Player::PlayerWin() {
    if (Axe) Axe->SetActive(false);
    Score += Random::Range(20, 50);
    if (anim) anim->SetBool(anim_Finish, true);
    StartCoroutine(WinCouroutine());
    Ended = true;
    canMove = false;
    transform().SetLocalEulerAngles({0, 180, 0});  // faces the camera
    Haptics::Play(HapticPattern::Success);
    if (Halvarin::SoundManager* sound = Sound()) sound->FinishCrossed();
    if (cam) cam->offset = kFinishOffset;
}

void Player::PlayerLose() {
    if (Axe) Axe->SetActive(false);
    StartCoroutine(LostCouroutine());
    Ended = true;
    canMove = false;
    Haptics::Play(HapticPattern::Failure);
    if (Halvarin::SoundManager* sound = Sound()) sound->FinishCrossed();
    transform().SetLocalEulerAngles({0, 180, 0});
    if (cam) cam->offset = kFinishOffset;
}

platform::Sequence Player::WinCouroutine() {
    won = true;
    DropAllLogsAtEnd();
    Vec3 p = transform().position();
    if (FireworkParticle) {
        PutInWorld(*FireworkParticle, {0, p.y, p.z + 2});
        FireworkParticle->Play();
    }
    co_await Wait{2.0f};

    p = transform().position();
    if (VictoryParticle) {
        PutInWorld(*VictoryParticle, {0, p.y + 3.5f, p.z + 1});
        VictoryParticle->Play();
    }
    co_await Wait{2.0f};

    if (GameManager* gm = GameManager::Instance()) gm->GameOver(true);
    co_await Wait{3.0f};

    if (FireworkParticle) FireworkParticle->Stop();
}

platform::Sequence Player::LostCouroutine() {
    DropAllLogsAtEnd();
    co_await Wait{3.0f};
    if (GameManager* gm = GameManager::Instance()) gm->GameOver(false);
}

void Player::Finish(bool playerWon) {
    if (playerWon && anim) anim->SetBool(anim_Finish, true);
    canMove = false;
}

void Player::SetLayer(const char* layerName) {
    const int layer = Layers::NameToLayer(layerName);
    if (layer >= 0) gameObject().layer = layer;
}
