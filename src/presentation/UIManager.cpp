#include "presentation/UIManager.h"

#include "level/LevelGenerator.h"
#include "player/Player.h"

#include <string>

::Player* UIManager::Player() const { return player.Get(); }

void UIManager::SetSeason(int season) {
    if (SeasonTxt) SeasonTxt->text = Season + std::to_string(season);
}

void UIManager::SetSeasonCol() {
    if (!levelGenerator) return;
    if (SeasonCol) SeasonCol->color = levelGenerator->SeasonColor;
    if (SeasonColE) SeasonColE->effectColor = levelGenerator->SeasonColorS;
}
