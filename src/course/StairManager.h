#pragma once
#include "platform/core/Component.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <cstdint>
#include <memory>
#include <vector>

class Enemy;
class Player;

/// The ordered steps of a stair.
class StairManager : public platform::Component {
public:
    std::vector<platform::Ref<platform::MeshRenderer>> StairsN;  // step 0 at the foot
    platform::Ref<platform::BoxCollider> box;
    platform::Ref<Player> pl;
    int32_t StairNumNew = 0;
    bool ClaimedBridge = false;
    platform::Ref<::Enemy> Enemy;
    platform::Ref<platform::MeshRenderer> Flag1;
    platform::Ref<platform::MeshRenderer> Flag2;
    bool LastFloor = false;  // the stair leads to the podium
    /// Per step, a solid across the stair inside the step's near end. The one of the lowest unbuilt step is
    /// there, the others not: the way onto a step that is not there yet is closed to every racer, whatever
    /// its own z range allows (the steps are built from the foot up, so no racer gets past that one).
    std::vector<platform::Ref<platform::GameObject>> Gates;

    void Start() override;
    /// Builds or claims step StairNumNew for the player (IsPlayer) or for Enemy; the top step completes the
    /// stair, once per racer.
    void StairFunctionNew(const std::shared_ptr<platform::Material>& Mat, bool IsPlayer);
    void BridgePlayer(int32_t stairnr);
    /// Puts up the gate of the lowest unbuilt step and takes down the others.
    void CloseFirstUnbuiltStep();
    void BridgeEnemy(::Enemy& en, int32_t stairnr);
    /// The player's MaxMovZ becomes the z of the stair's own object + 0.1.
    void SetZero();
    /// 0.4 s after an AI racer's completion, its MinMovZ becomes the top step's z (both taken at the start).
    platform::Sequence SetMinMov();
    /// The same for the player.
    platform::Sequence SetMinMovPlayer();

private:
    /// Step n, or null when n is not an index of StairsN.
    platform::MeshRenderer* Step(int32_t n) const;
    /// Shows step n and opens the way onto it.
    void Build(platform::GameObject& step, int32_t n);
    /// The racer has completed this stair already.
    bool CompletedBy(bool IsPlayer, const ::Enemy* en) const;

    bool m_playerCompleted = false;
    std::vector<platform::Ref<::Enemy>> m_enemiesCompleted;
};
