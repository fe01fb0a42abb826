#pragma once
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/physics/RigidBody.h"

#include <cstdint>

class Enemy;
class LogHolderScript;
class Player;
class TreeHolder;

/// A tree's body: its contact volume, rigid body and animations.
class TreeSC : public platform::Component {
public:
    static constexpr const char* player = "PlCol";
    static constexpr const char* enemy = "EnCol";

    platform::Ref<Player> playerSc;
    platform::Ref<::Enemy> Enemy;
    platform::Ref<LogHolderScript> LogHolder;
    platform::Ref<LogHolderScript> LogHolder2;
    int32_t RespwanNr = 0;
    platform::Ref<platform::Animator> LogHolderAnim;
    platform::Ref<platform::Animator> LogHolderAnim2;
    platform::Ref<platform::RigidBody> rg;
    platform::Ref<platform::Animator> anim;
    platform::Ref<TreeHolder> treeH;
    bool Destroyed = false;
    int32_t TreeFloor = 0;  // 1, 2 or 3; set by the level generator

    static inline const int anim_Hit = platform::Animator::StringToHash("Hit");
    static inline const int anim_Respawn = platform::Animator::StringToHash("Respawn");

    void Start() override;
    void OnTriggerEnter(platform::Collider& other) override;
    /// The player's felling; the caller starts it on the player's racer.
    platform::Sequence TreeDestroyed();
    /// An AI racer's felling; the caller starts it on that racer.
    platform::Sequence TreeDestroyedEnemy();
    void LogHolderfnct();
    void RespawnLogAnim();
};
