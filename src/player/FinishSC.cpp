#include "player/FinishSC.h"

#include "flow/GameManager.h"
#include "player/Player.h"

void FinishSC::FinishFunctionPlayer() {
    // The guard comes first, so a second racer completing its last stair in the same step finds it set.
    if (AlreadyWon) return;
    AlreadyWon = true;
    GameManager* gm = GameManager::Instance();
    if (Player* pl = gm ? gm->player.Get() : nullptr) pl->FinisLine(*Rank1Pos, *Rank2Pos, *Rank3Pos);
}

void FinishSC::FinishFunctionEnemy(Enemy& en) {
    if (AlreadyWon) return;
    AlreadyWon = true;
    GameManager* gm = GameManager::Instance();
    if (Player* pl = gm ? gm->player.Get() : nullptr)
        pl->FinishLineEnemy(*Rank1Pos, *Rank2Pos, *Rank3Pos, en);
}
