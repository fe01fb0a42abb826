#include "ai/Enemy.h"

#include "ai/Redirecter.h"
#include "course/LogScript.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/SoundManager.h"

#include "platform/core/Layers.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/haptics/Haptics.h"
#include "platform/physics/Physics.h"

#include <algorithm>

using namespace platform;

namespace {

/// The sound service, once the registry holds one.
Halvarin::SoundManager* Sound() {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    return services ? services->SoundManager() : nullptr;
}

constexpr int32_t kTopLog = 20;      // the highest CollectedAm: a racer carries at most 21 logs
constexpr int32_t kDropPieces = 20;  // a spill shows at most 20 loose pieces
constexpr float kArrival = 0.06f;
constexpr float kReach = 0.6f;  // a target held back from by a solid this close counts as reached
// Sideways from a stair's middle: two racers' bodies fit side by side between its rails.
constexpr float kStairLane = 0.3f;

float Flat(const Vec3& v) { return glm::length(Vec3(v.x, 0, v.z)); }

GameObject* Slot(const std::vector<Ref<GameObject>>& slots, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= slots.size()) return nullptr;
    return slots[static_cast<size_t>(index)].Get();
}

}  // namespace

void Enemy::Start() {
    canMove = false;
    if (anim) anim->SetTrigger(anim_Stop);
    // The racer reaches the player and the level generator through its own two fields only: the scene
    // builder binds them, and the game manager fills the ones left empty.
    if (GameManager* gm = Singleton<GameManager>::Instance()) {
        if (!player) player = gm->player;
        if (!LevelGenerator) LevelGenerator = gm->levelGenerator;
    }
    m_body = gameObject().GetComponent<CharacterBody>();
    ResetWatch();
}

std::vector<Ref<TreeHolder>>* Enemy::TreeList(int32_t floor) const {
    ::LevelGenerator* gen = LevelGenerator.Get();
    return gen ? gen->TreesOfFloor(floor) : nullptr;
}

void Enemy::ChooseTree(const std::vector<Ref<TreeHolder>>& list) {
    if (list.empty()) return;
    // The upper bound is excluded: the last tree of two or more is never drawn.
    const int32_t i = Random::Range(0, static_cast<int32_t>(list.size()) - 1);
    if (TreeHolder* tree = list[static_cast<size_t>(i)].Get()) TargetPosition = tree->transform().position();
}

void Enemy::ChooseTreeOrRetry() {
    std::vector<Ref<TreeHolder>>* list = TreeList(Floor);
    if (!list) return;
    if (list->empty())
        StartCoroutine(GetNewTarget());
    else
        ChooseTree(*list);
}

// Steering.

void Enemy::StartLevel() {
    CollectedAm = -1;
    if (std::vector<Ref<TreeHolder>>* list = TreeList(1)) ChooseTree(*list);
    canMove = true;
    if (anim) anim->SetTrigger(anim_Run);
    ResetWatch();
}

void Enemy::StopMoving() {
    canMove = false;
    if (anim) anim->SetTrigger(anim_Stop);
}

void Enemy::FixedUpdate() {
    NotePlayerContact();
    WatchFooting();
    WatchStall();
    if (!canMove || stayPut || AlreadyDown) {
        ResetWatch();
        return;
    }
    const Vec3 P = transform().position();
    const float stepLength = speed * Time::fixedDeltaTime();
    // Held back by a solid since the last step: a rail, a tree's trunk or another racer's body.
    const bool heldBack = Flat(P - LastPos) > 0.5f * stepLength;
    Vec3 aim = TargetPosition;
    if (BuildABridge) {
        aim = BridgePos ? BridgePos->transform().position() : P;
        // On its stair it keeps to one side of the way it goes, so that a racer coming down passes one going
        // up instead of standing face to face with it where no contact rule parts them.
        if (IsOnBridge && aim.z != P.z) aim.x += aim.z > P.z ? kStairLane : -kStairLane;
    }
    // The racer keeps its own height; the body lifts it onto steps and floors.
    mov = math::MoveTowards(P, Vec3(aim.x, P.y, aim.z), stepLength);
    // Arrival is judged on the ground plan: a loose log seen while it still falls after a spill, or a point
    // the body stands a little above or below, is reached all the same; so is a point a solid keeps it from,
    // once it stands as close to it as it can.
    const float toTarget = Flat(TargetPosition - P);
    // Sent back to its stair's foot without logs, it may already stand in the foot's volume, which then
    // never reports it again: reaching the foot itself sends it back to the trees.
    if (BuildABridge && CollectedAm < 0 && BridgePos && Bridge &&
        BridgePos.Get() == Bridge->StairStartPos.Get() &&
        (Flat(aim - P) < kArrival || (heldBack && Flat(aim - P) < kReach))) {
        IsOnBridge = false;
        BuildABridge = false;
        StartCoroutine(GetNewTarget());
    }
    if (!BuildABridge && !inProgress && (toTarget < kArrival || (heldBack && toTarget < kReach)))
        StartCoroutine(GetNewTarget());
    direction = math::Normalized(Vec3(mov.x, 0, mov.z));
    transform().SetPosition({mov.x, mov.y, math::Clamp(mov.z, MinMovZ, MaxMovZ)});
    if (direction.x != 0 && direction.z != 0) {
        rotat = Vec3(aim.x, transform().position().y, aim.z);
        transform().LookAt(rotat, math::Up());
    }
    if (Animator* a = anim.Get()) {
        if (!math::NearlyEqual(transform().position(), LastPos)) {
            if (a->GetCurrentStateName() != runState) a->SetTrigger(anim_Run);
        } else if (a->GetCurrentStateName() != idleState) {
            a->SetTrigger(anim_Stop);
        }
    }
    LastPos = transform().position();
    WatchProgress();
}

// Targeting.

Sequence Enemy::GetNewTarget() {
    // The racer hosts it, whoever starts it; the check is for a racer destroyed while it waits.
    const Ref<Enemy> self = this;
    inProgress = true;
    co_await Wait{Random::Range(0.5f, 1.1f)};
    if (!self) co_return;

    ChooseTreeOrRetry();
    canMove = true;
    co_await Wait{0.3f};
    if (!self) co_return;

    inProgress = false;
    co_await NextFrame{};
}

void Enemy::RunAway(int32_t LogAM) {
    if (CollectedAm > LogAM) return;  // the other carries fewer logs
    ChooseTreeOrRetry();
}

void Enemy::TreeCollision() {
    canMove = false;
    if (anim) anim->SetTrigger(anim_Axe_1);
    if (TreeSC* tree = CurrentTree.Get()) StartCoroutine(tree->TreeDestroyedEnemy());
    ++stats.treesChopped;
    // The count is taken before this tree's logs arrive.
    const int32_t r = Random::Range(2, MaxCollectedAm);
    if (CollectedAm > r) {
        if (StairHolder* stair = Bridge.Get()) BridgePos = stair->StairStartPos;
        BuildABridge = true;
    }
    StartCoroutine(GetNewTarget());
}

void Enemy::GoToBridge() {
    if (StairHolder* stair = Bridge.Get()) BridgePos = stair->StairStartPos;
    BuildABridge = true;
}

void Enemy::TreeLogsNear(GameObject& Log) { TargetPosition = Log.transform().position(); }

void Enemy::LeaveTargetBehind() {
    if (TargetPosition.z < MinMovZ) ChooseTreeOrRetry();
}

// Contact rules.

bool Enemy::StartedInside(const GameObject& volumeObject) const {
    if (!m_contactOnValid || scene().fixedStepCount() != m_contactOnStep + 1) return false;
    return std::any_of(m_insideAtContactOn.begin(), m_insideAtContactOn.end(),
                       [&](const Ref<GameObject>& o) { return o.Get() == &volumeObject; });
}

void Enemy::OnTriggerEnter(Collider& other) {
    const GameObject& o = other.gameObject();
    if (o.CompareTag(EnemyCol) && !IsOnBridge && !AlreadyDown) {
        auto* redirecter = o.GetComponent<Redirecter>();
        Enemy* rival = redirecter ? redirecter->enemy.Get() : nullptr;
        if (rival && rival != this) {
            const GameObject* mine = EnCollider ? &EnCollider->gameObject() : nullptr;
            const bool cameOnInside = StartedInside(o) || (mine && rival->StartedInside(*mine));
            if (!cameOnInside) {
                if (rival->CollectedAm < CollectedAm)
                    rival->DropAllLogs();
                else
                    DropAllLogs();
                if (Halvarin::SoundManager* sound = Sound()) sound->KnockDown(*this);
            }
        }
    } else if (o.CompareTag(PlayerCol) && !IsOnBridge && !AlreadyDown) {
        // The player's volume reported in the step it came on (it stood up) was already around this racer.
        const bool cameOnInside = StartedInside(o) || (m_playerContactOn && !m_playerContactWasOn);
        if (::Player* pl = player.Get(); pl && !cameOnInside) {
            const bool taken = pl->CollectedAm < CollectedAm;
            if (taken)
                pl->DropAllLogs();
            else
                DropAllLogs();
            // A knock-down of the player's racer, given or taken, is felt as well as heard.
            if (Halvarin::SoundManager* sound = Sound()) sound->OnOBstacleHit();
            platform::Haptics::Play(taken ? platform::HapticPattern::RigidImpact
                                          : platform::HapticPattern::SoftImpact);
        }
    }

    if (o.CompareTag(BridgeStartPos)) {
        if (CollectedAm < 0) {
            // No logs left: back to the trees.
            IsOnBridge = false;
            StartCoroutine(GetNewTarget());
            BuildABridge = false;
        } else {
            IsOnBridge = true;
            if (StairHolder* stair = Bridge.Get(); stair && stair->StairManager)
                BridgePos = stair->StairManager->gameObject();
        }
        inProgress = false;
    } else if (o.CompareTag(BridgeEndPos)) {
        IsOnBridge = false;
        BuildABridge = false;
        StartCoroutine(GetNewTarget());
    }
}

// Logs and stairs.

void Enemy::AddTreeLog() {
    ++stats.logsCollected;
    if (CollectedAm < kTopLog) {
        ++CollectedAm;
        if (GameObject* slot = Slot(TreeLogs, CollectedAm)) slot->SetActive(true);
    }
    if (Halvarin::SoundManager* sound = Sound()) sound->LogArrived(*this, CollectedAm);
    // Volumes already inside the detector are reported again, so the flee decision sees the new count.
    if (BoxCollider* detector = DetectorCol.Get(); detector && detector->enabled()) {
        detector->SetEnabled(false);
        detector->SetEnabled(true);
    }
}

void Enemy::BridgeFunction(StairManager& St) {
    if (CollectedAm >= 0) St.StairFunctionNew(DefPlayerMat, false);
}

void Enemy::NoMoreLogs() {
    if (StairHolder* stair = Bridge.Get()) BridgePos = stair->StairStartPos;
}

void Enemy::LogFnct() {
    if (CollectedAm < 0) return;  // nothing carried, nothing to spend
    if (GameObject* slot = Slot(TreeLogs, CollectedAm)) slot->SetActive(false);
    --CollectedAm;
    ++stats.logsSpent;
    if (Halvarin::SoundManager* sound = Sound()) sound->StepBuilt(*this);
}

void Enemy::NextFloor() {
    ::LevelGenerator* gen = LevelGenerator.Get();
    const std::vector<Ref<StairHolder>>* stairs = nullptr;
    if (gen && Floor == 2) stairs = &gen->BridgeFloor2;
    if (gen && Floor == 3 && gen->ThirdFloor) stairs = &gen->BridgeFloor3;
    if (stairs && !stairs->empty()) {
        // Off the stair just completed first, then on to a stair of the new floor.
        if (StairHolder* done = Bridge.Get(); done && done->StairEndPos)
            TargetPosition = done->StairEndPos->transform().position();
        const int32_t i = Random::Range(0, static_cast<int32_t>(stairs->size()));
        Bridge = (*stairs)[static_cast<size_t>(i)];
        if (StairHolder* next = Bridge.Get()) MaxMovZ = next->transform().position().z;
    }
    BuildABridge = false;
    canMove = true;
}

// Knock-down and the end of the race.

void Enemy::AttachDropSet() {
    if (DropableAnim) DropableAnim->SetEnabled(true);
    if (GameObject* holder = DropAbleHolder.Get()) {
        holder->transform().SetParent(&transform(), true);
        holder->transform().SetLocalPosition(Vec3(0));
    }
}

void Enemy::SpillStack() {
    GameObject* bottom = Slot(TreeLogs, 0);
    if (!bottom || !bottom->activeInHierarchy() || CollectedAm < 0) return;
    if (Halvarin::SoundManager* sound = Sound()) sound->Spill(*this);
    for (int32_t i = 0; i <= CollectedAm; ++i) {
        if (GameObject* slot = Slot(TreeLogs, i)) slot->SetActive(false);
        // Carried log 21 has no piece and simply vanishes.
        if (i < kDropPieces && static_cast<size_t>(i) < DropableLogs.size())
            if (LogScript* piece = DropableLogs[static_cast<size_t>(i)].Get()) {
                piece->MoveTo = false;
                piece->gameObject().SetActive(true);
            }
    }
}

void Enemy::SetLayer(const char* layerName) {
    const int layer = Layers::NameToLayer(layerName);
    if (layer >= 0) gameObject().layer = layer;
}

void Enemy::DropAllLogs() {
    if (!AlreadyDown) ++stats.knockdowns;  // a fallen racer knocked again has not fallen twice
    m_lastKnockDown = scene().time();
    if (EnCollider) EnCollider->SetEnabled(false);
    if (!lost) AlreadyDown = true;
    AttachDropSet();
    SetLayer(LayerInv);
    SpillStack();
    CollectedAm = -1;
    // A knock-down while still down starts the stand-up over: the earlier one would otherwise end this
    // knock-down early.
    StopCoroutine(m_standUp);
    m_standUp = StartCoroutine(StandUp());
}

bool Enemy::RaceOver() const { return won || lost; }

Sequence Enemy::StandUp() {
    // Once the race is over for the racer it stays where the finish put it: a stand-up still pending then
    // only takes it off the down layer, and leaves its volume, its feet and its animations to the finish.
    co_await Wait{0.1f};
    if (RaceOver()) {
        SetLayer(LayerNormal);
        co_return;
    }
    if (DropAbleHolder) DropAbleHolder->transform().SetParent(nullptr, true);
    if (DropableAnim) DropableAnim->SetEnabled(false);
    if (anim) anim->SetTrigger(anim_EnemyPush);
    co_await Wait{Random::Range(2.0f, 4.0f)};
    if (RaceOver()) {
        SetLayer(LayerNormal);
        co_return;
    }

    if (anim) anim->SetTrigger(anim_Stop);
    SetLayer(LayerNormal);
    co_await Wait{0.1f};
    if (RaceOver()) co_return;

    SwitchContactOn();
    canMove = true;
    AlreadyDown = false;
    co_await NextFrame{};
}

void Enemy::PlayerWin() {
    won = true;
    if (EnCollider) EnCollider->SetEnabled(false);
    AlreadyDown = true;
    if (Axe) Axe->SetActive(false);
    canMove = false;
    transform().SetLocalEulerAngles({0, 180, 0});  // faces the camera
    DropAllLogsAtEnd();
}

void Enemy::PlayerLose() {
    if (EnCollider) EnCollider->SetEnabled(false);
    AlreadyDown = true;
    lost = true;
    if (Axe) Axe->SetActive(false);
    canMove = false;
    transform().SetLocalEulerAngles({0, 180, 0});
    DropAllLogsAtEnd();
}

void Enemy::DropAllLogsAtEnd() {
    if (EnCollider) EnCollider->SetEnabled(false);
    AttachDropSet();
    SpillStack();
    CollectedAm = -1;
    StartCoroutine(DropIt());
}

Sequence Enemy::DropIt() {
    co_await Wait{0.15f};

    if (DropAbleHolder) DropAbleHolder->transform().SetParent(nullptr, true);
    if (DropableAnim) DropableAnim->SetEnabled(false);
    if (anim) anim->SetTrigger(won ? anim_Finish : anim_Defeat);
    co_await NextFrame{};

    // Fired again unless the controller already took it.
    if (Animator* a = anim.Get()) {
        if (won) {
            if (a->GetCurrentStateName() != victoryState) a->SetTrigger(anim_Finish);
        } else if (a->GetCurrentStateName() != defeatState) {
            a->SetTrigger(anim_Defeat);
        }
    }
}

// Coming on inside other racers, and the progress watch.

void Enemy::SwitchContactOn() {
    BoxCollider* contact = EnCollider.Get();
    if (!contact) return;
    m_insideAtContactOn.clear();
    if (!contact->enabled() && contact->gameObject().activeInHierarchy()) {
        const Obb box = contact->WorldBox();
        const GameObject& own = contact->gameObject();
        const Quat turn = contact->transform().rotation();
        const auto inside = Physics::OverlapBox(scene(), box.center, box.halfExtents, turn,
                                                Physics::kAllLayers, QueryTriggers::Collide);
        for (Collider* c : inside) {
            GameObject& o = c->gameObject();
            if (&o != &own && (o.CompareTag(EnemyCol) || o.CompareTag(PlayerCol)))
                m_insideAtContactOn.emplace_back(&o);
        }
    }
    m_contactOnStep = scene().fixedStepCount();
    m_contactOnValid = true;
    contact->SetEnabled(true);
}

void Enemy::NotePlayerContact() {
    ::Player* pl = player.Get();
    m_playerContactWasOn = m_playerContactOn;
    m_playerContactOn = pl && pl->PlayerCollider && pl->PlayerCollider->enabled();
}

void Enemy::ResetWatch() {
    m_watchAnchor = transform().position();
    m_watchTime = 0;
    m_unstickCount = 0;
    m_watchLogs = CollectedAm;
    m_watchFloor = Floor;
}

void Enemy::WatchFooting() {
    CharacterBody* body = m_body.Get();
    if (!body) return;
    Vec3 back;
    if (!m_footing.Step(transform().position(), body->isGrounded(), Time::fixedDeltaTime(), back)) return;
    body->Teleport(back);
    LastPos = back;
    ++stats.falls;
    // Away from whatever drew it out there.
    if (BuildABridge)
        NoMoreLogs();
    else
        ChooseTreeOrRetry();
}

void Enemy::WatchStall() {
    const Vec3 p = transform().position();
    const Vec3 d = p - m_stallAnchor;
    std::vector<Ref<TreeHolder>>* trees = BuildABridge ? nullptr : TreeList(Floor);
    const bool waitsForATree = trees && trees->empty();
    if (!canMove || AlreadyDown || RaceOver() || waitsForATree ||
        glm::length(Vec3(d.x, 0, d.z)) > kStallDistance) {
        m_stallAnchor = p;
        m_stallTime = 0;
        m_stallCounted = false;
        return;
    }
    m_stallTime += Time::fixedDeltaTime();
    if (!m_stallCounted && m_stallTime > kStallSeconds) {
        ++stats.stalls;
        m_stallCounted = true;
    }
}

void Enemy::WatchProgress() {
    const Vec3 p = transform().position();
    const Vec3 d = p - m_watchAnchor;
    if (glm::length(Vec3(d.x, 0, d.z)) >= kProgressDistance || CollectedAm != m_watchLogs ||
        Floor != m_watchFloor) {
        ResetWatch();
        return;
    }
    m_watchTime += Time::fixedDeltaTime();
    if (m_watchTime < kStuckSeconds) return;
    m_watchTime = 0;
    Unstick();
    ++m_unstickCount;
}

// A racer can wait for good: inside a volume that never reports it (a tree that stood up around it, a
// stair's foot it is already in), at a target its arrival test cannot reach (another height, beyond its z
// range, behind a wall or another racer), or head-on against another racer on a stair where no contact rule
// parts them.
void Enemy::Unstick() {
    // Everything it stands in is reported again: trees, steps ahead, the stair's foot, loose logs.
    if (EnCollider && EnCollider->enabled()) {
        EnCollider->SetEnabled(false);
        SwitchContactOn();
    }
    if (m_unstickCount == 0) {
        if (!BuildABridge) StartCoroutine(GetNewTarget());
        return;
    }
    if (IsOnBridge) {
        // Halfway up its stair it keeps to the stair: back down to the foot, where the "Start" volume sends
        // it up again or, without logs, back to the trees. Leaving bridge mode here would walk it off the
        // side.
        NoMoreLogs();
        return;
    }
    // Still there: give up the stair for now and walk to any standing tree of the floor.
    BuildABridge = false;
    IsOnBridge = false;
    if (std::vector<Ref<TreeHolder>>* list = TreeList(Floor); list && !list->empty()) {
        const int32_t i = Random::Range(0, static_cast<int32_t>(list->size()));
        if (TreeHolder* tree = (*list)[static_cast<size_t>(i)].Get())
            TargetPosition = tree->transform().position();
    } else {
        StartCoroutine(GetNewTarget());
    }
}
