#pragma once
#include "platform/core/Component.h"
#include "platform/physics/RigidBody.h"

class Enemy;
class Player;

/// One log piece: in a tree's holder or in a racer's drop set.
class LogScript : public platform::Component {
public:
    static constexpr const char* Player = "PlCol";
    static constexpr const char* Enemy = "EnCol";

    platform::Ref<::Player> playerSc;
    platform::Ref<::Enemy> enemySC;
    platform::Ref<platform::GameObject> Target;
    bool MoveTo = false;  // flying; cleared whenever the piece is hidden (on arrival, for one)
    bool IsPlayer = false;
    platform::Ref<platform::RigidBody> rg;
    bool PlayerLog = false;  // reacts to contacts: the pieces of the drop sets

    void Start() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(platform::Collider& other) override;
    void CutByPlayer();
    void CutByEnemy(::Enemy& enemy);

private:
    ::Player* ThePlayer();
};
