#pragma once
#include "flow/Singleton.h"

#include "platform/core/GameObject.h"

class Enemy;

/// The finish podium: accepts the first racer to complete a last-floor stair.
class FinishSC : public Singleton<FinishSC> {
public:
    platform::Ref<platform::GameObject> Rank1Pos;
    platform::Ref<platform::GameObject> Rank2Pos;
    platform::Ref<platform::GameObject> Rank3Pos;
    bool AlreadyWon = false;

    void FinishFunctionPlayer();
    void FinishFunctionEnemy(Enemy& en);
};
