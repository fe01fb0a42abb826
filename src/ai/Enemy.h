#pragma once
#include "flow/Footing.h"
#include "flow/RunStats.h"

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/render/Carrier.h"
#include "platform/render/Material.h"

#include <cstdint>
#include <memory>
#include <vector>

class LevelGenerator;
class LogScript;
class NameHolder;
class Player;
class StairHolder;
class StairManager;
class TreeHolder;
class TreeSC;

/// An AI racer: walks to standing trees on its floor, chops them, carries their logs, flees from racers that
/// carry at least as many, and builds its stair up to the next floor and finally onto the podium. What it
/// carries lies in its shadow (a Carrier).
class Enemy : public platform::Component, public platform::Carrier {
public:
    static constexpr const char* idleState = "idle";
    static constexpr const char* runState = "run";
    static constexpr const char* victoryState = "Finish";
    static constexpr const char* defeatState = "Defeat";
    static constexpr const char* EnemyCol = "EnCol";
    static constexpr const char* PlayerCol = "PlCol";
    static constexpr const char* BridgeStartPos = "Start";
    static constexpr const char* BridgeEndPos = "EndBridge";
    static constexpr const char* LayerInv = "Invisible";
    static constexpr const char* LayerNormal = "AiPlayer";

    bool canMove = false;
    bool stayPut = false;  // held where it was placed (a solo run), whatever knocks it down and up again
    int32_t Floor = 1;
    bool BuildABridge = false;  // walks to BridgePos instead of TargetPosition and does not flee
    float speed = 3;            // units per second
    float TurnSpeed = 1;        // the steering turns at once and does not read it
    platform::Vec3 mov{0};
    platform::Vec3 rotat{0};
    platform::Ref<platform::Animator> anim;
    platform::Ref<::LevelGenerator> LevelGenerator;
    bool lost = false;
    bool won = false;
    platform::Ref<TreeSC> CurrentTree;
    int32_t CollectedAm = 0;  // index of the top carried log, -1 for none
    platform::Vec3 direction{0};
    std::vector<platform::Ref<platform::GameObject>> TreeLogs;  // stack slots, slot 0 at the bottom
    platform::Ref<Player> player;
    std::vector<platform::Ref<LogScript>> DropableLogs;
    platform::Ref<platform::Animator> DropableAnim;
    platform::Ref<StairHolder> Bridge;  // the stair it builds on its current floor
    platform::Ref<platform::GameObject> BridgePos;
    platform::Ref<NameHolder> nameH;
    std::shared_ptr<platform::Material> DefPlayerMat;
    platform::Ref<platform::BoxCollider> DetectorCol;
    platform::Ref<platform::BoxCollider> EnCollider;  // the contact volume; off while down and after the race
    int32_t MaxCollectedAm = 8;  // exclusive upper bound of the log threshold that sends it to build
    platform::Ref<platform::GameObject> DropAbleHolder;
    float MinMovZ = -2;
    float MaxMovZ = 11.57f;
    bool IsOnBridge = false;  // between a stair's foot and end volumes; its own contact rules rest
    platform::Ref<platform::GameObject> Axe;
    platform::Vec3 TargetPosition{0};
    platform::Vec3 LastPos{0};
    bool AlreadyDown = false;  // knocked down or finished
    bool inProgress = false;   // a GetNewTarget sequence is choosing; the arrival test rests

    RunStats stats;  // what it did this run, for the race results

    // Animation parameter ids, resolved once from their names.
    static inline const int anim_Run = platform::Animator::StringToHash("Run");
    static inline const int anim_Stop = platform::Animator::StringToHash("Stop");
    static inline const int anim_Defeat = platform::Animator::StringToHash("Defeat");
    static inline const int anim_Axe_1 = platform::Animator::StringToHash("Axe");
    static inline const int anim_Finish = platform::Animator::StringToHash("Finish");
    static inline const int anim_EnemyPush = platform::Animator::StringToHash("EnemyHit");

    /// A racer that walks without getting anywhere for this long (and is neither down nor chopping) is
    /// helped on: see WatchProgress.
    static constexpr float kStuckSeconds = 4.0f;
    /// Distance it must cover for its walk to count as getting somewhere.
    static constexpr float kProgressDistance = 1.0f;
    /// Standing still for longer than this while it has somewhere to go is a stall (see WatchStall).
    static constexpr float kStallSeconds = 2.0f;
    /// Moving less than this counts as standing still.
    static constexpr float kStallDistance = 0.05f;

    void Start() override;
    void FixedUpdate() override;
    /// The contact rules; the contact volume's Redirecter passes its reports on to here.
    void OnTriggerEnter(platform::Collider& other) override;

    // Steering and targeting.
    void StartLevel();
    void StopMoving();
    platform::Sequence GetNewTarget();
    void RunAway(int32_t LogAM);
    void TreeCollision();
    void GoToBridge();
    void TreeLogsNear(platform::GameObject& Log);
    /// After its MinMovZ rose at the top of a stair: a target now behind its z range (a log it saw while
    /// still on the stair) is out of reach, and it goes for a tree of its floor instead.
    void LeaveTargetBehind();

    // Logs, stairs and the end of the race.
    void AddTreeLog();
    void BridgeFunction(StairManager& St);
    void NoMoreLogs();
    void LogFnct();
    void NextFloor();
    void DropAllLogs();
    void PlayerWin();
    void PlayerLose();
    void DropAllLogsAtEnd();
    platform::Sequence StandUp();
    platform::Sequence DropIt();

    /// True during the physics step right after this racer's contact volume came on, for a racer volume that
    /// the contact volume already overlapped then: standing up (or being helped on) where another racer
    /// stands is not running into it.
    bool StartedInside(const platform::GameObject& volumeObject) const;
    /// Game time of the latest knock-down, -1 before the first.
    double LastKnockDownTime() const { return m_lastKnockDown; }

private:
    /// The finish has given the racer its outcome.
    bool RaceOver() const;
    /// The standing-tree list of a floor; none for a floor other than 1, 2 or 3.
    std::vector<platform::Ref<TreeHolder>>* TreeList(int32_t floor) const;
    /// TargetPosition = a tree of the list, the last of two or more never drawn.
    void ChooseTree(const std::vector<platform::Ref<TreeHolder>>& list);
    /// Picks a tree, or starts the retry when the floor has none standing.
    void ChooseTreeOrRetry();
    /// The drop set under the racer, its scatter running: steps shared by the knock-down and the end.
    void AttachDropSet();
    /// Hides the carried logs and shows a loose piece for each of the first 20.
    void SpillStack();
    void SetLayer(const char* layerName);
    /// Switches the contact volume on, first noting the racer volumes it already overlaps.
    void SwitchContactOn();
    /// Notes, before each physics step, whether the player's contact volume is on.
    void NotePlayerContact();
    /// The progress watch: when the racer has got nowhere for kStuckSeconds, help it on.
    void WatchProgress();
    void Unstick();
    void ResetWatch();
    /// Notes where it stands on solid ground, and puts it back there when it has fallen off the course.
    void WatchFooting();
    /// Counts the times it stands still for more than kStallSeconds outside a knock-down, the chop, the race
    /// end and the wait for a tree to stand again.
    void WatchStall();

    uint64_t m_standUp = 0;  // the pending stand-up sequence, 0 when none
    double m_lastKnockDown = -1;
    std::vector<platform::Ref<platform::GameObject>> m_insideAtContactOn;
    bool m_playerContactOn = false;     // before this physics step
    bool m_playerContactWasOn = false;  // before the one before
    uint64_t m_contactOnStep = 0;
    bool m_contactOnValid = false;
    platform::Vec3 m_watchAnchor{0};
    float m_watchTime = 0;
    int m_unstickCount = 0;  // helps given since the racer last got somewhere
    int32_t m_watchLogs = 0;
    int32_t m_watchFloor = 0;
    platform::Ref<platform::CharacterBody> m_body;
    Footing m_footing;
    platform::Vec3 m_stallAnchor{0};
    float m_stallTime = 0;
    bool m_stallCounted = false;
};
