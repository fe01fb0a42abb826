#pragma once
#include "flow/Footing.h"
#include "flow/RunStats.h"

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/input/Joystick.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/render/Carrier.h"
#include "platform/render/Material.h"
#include "platform/render/ParticleSystem.h"

#include <cstdint>
#include <memory>
#include <vector>

class CameraFollow;
class Enemy;
class StairManager;
class LevelGenerator;
class LogScript;
class TreeSC;

/// The player's racer: joystick steering, the log stack on its back, knock-downs, and the finish with the
/// ranking of every racer and the win or loss sequence. What it carries lies in its shadow (a Carrier).
class Player : public platform::Component, public platform::Carrier {
public:
    static constexpr const char* idleState = "idle";
    static constexpr const char* runState = "run";
    static constexpr const char* LayerInv = "Invisible";
    static constexpr const char* LayerNormal = "Player";

    bool canMove = false;
    float speed = 3;
    int32_t Floor = 1;
    platform::Ref<platform::Animator> anim;
    platform::Ref<::LevelGenerator> LevelGenerator;
    platform::Ref<platform::ParticleSystem> VictoryParticle;
    platform::Ref<platform::ParticleSystem> FireworkParticle;
    platform::Ref<platform::ParticleSystem> TreeHit1;
    bool won = false;
    platform::Ref<CameraFollow> cam;
    platform::Ref<platform::BoxCollider> PlayerCollider;
    platform::Ref<TreeSC> CurrentTree;
    platform::Ref<platform::GameObject> Axe;
    int32_t CollectedAm = 0;
    // The steering input; the current joystick unless the content sets one.
    platform::Joystick* Joy = nullptr;
    float HorizontalMove = 0;
    float verticalMove = 0;
    bool ChopTree = false;
    int32_t PlayerState = 0;
    std::vector<platform::Ref<platform::GameObject>> TreeLogs;  // stack slots, slot 0 at the bottom
    std::vector<platform::Ref<LogScript>> DropableLogs;
    platform::Ref<platform::Animator> DropableAnim;
    std::shared_ptr<platform::Material> DefPlayerMat;
    platform::Ref<platform::GameObject> DropAbleHolder;
    int32_t RankSelect = 0;
    float MinMovZ = -2;
    float MaxMovZ = 11.57f;
    int32_t Score = 0;
    bool Ended = false;
    RunStats stats;  // what the racer did in this run, for the results of headless races

    // Animation parameter ids, resolved once from their names.
    static inline const int anim_Run = platform::Animator::StringToHash("Run");
    static inline const int anim_Stop = platform::Animator::StringToHash("Stop");
    static inline const int anim_Defeat = platform::Animator::StringToHash("Defeat");
    static inline const int anim_Axe_1 = platform::Animator::StringToHash("Axe");
    static inline const int anim_Finish = platform::Animator::StringToHash("Finish");
    static inline const int anim_EnemyPush = platform::Animator::StringToHash("EnemyHit");

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void FixedUpdate() override;

    // Movement and states.
    void StartLevel();
    void StopMoving();
    platform::Sequence StandUp();

    // The log stack.
    void TreeCollision();
    void AddTreeLog();
    void LogFnct();
    void BridgeFunction(StairManager& St);
    void DropAllLogs();
    void DropAllLogsAtEnd();
    platform::Sequence DropIt();

    // The finish.
    void FinisLine(platform::GameObject& Pos, platform::GameObject& Pos2, platform::GameObject& Pos3);
    void FinishLineEnemy(platform::GameObject& Pos, platform::GameObject& Pos2, platform::GameObject& Pos3,
                         Enemy& en);
    void PlayerWin();
    void PlayerLose();
    platform::Sequence WinCouroutine();
    platform::Sequence LostCouroutine();
    void Finish(bool playerWon);

private:
    /// Puts a racer on a podium place; its body is placed there, not walked there.
    static void Place(platform::GameObject& racer, const platform::GameObject& place);
    /// Gives the next free podium place, if any is left, to an AI racer.
    void TakeNextPlace(Enemy& en, platform::GameObject& Pos2, platform::GameObject& Pos3);
    /// Hides the carried logs and shows one loose piece for each of the first 20.
    void SpillStack(bool countCoins);
    void SetLayer(const char* layerName);
    /// Puts an effect at a world position, where it stays whatever the racer does next.
    static void PutInWorld(platform::ParticleSystem& effect, const platform::Vec3& position);
    /// The last resort when the racer has fallen off the course anyway: puts it back where it stood.
    void WatchFooting();

    uint64_t m_standUp = 0;  // the running stand-up sequence, 0 when none
    platform::Ref<platform::CharacterBody> m_body;
    Footing m_footing;
};
