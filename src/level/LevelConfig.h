/*
 * Carries one row of the difficulty table from whoever fills it to whoever reads it. The values
 * are gathered in a Def, copied once by the constructor and then read through getters, as the
 * class has no setters. Nothing is checked on the way, so a row with odd bounds is kept as given.
 */
#pragma once
#include "platform/core/Math.h"

#include <cstdint>

namespace Halvarin {

/// One row of the difficulty table: the levels [MinLevel, MaxLevel) and what their courses hold.
class LevelConfig {
public:
    /// The fields of a row; the defaults are those of a freshly added row.
    struct Def {
        int32_t season = 2;
        platform::Color seasonCol{0, 0, 0, 0};
        platform::Color seasonColS{0, 0, 0, 0};
        // Together with maxLevel, a fresh row covers levels 0 and 1, as the upper bound is
        // exclusive.
        int32_t minLevel = 0;
        int32_t maxLevel = 2;
        int32_t mapNr = 0;
        int32_t maxFloor2MapNr = 0;
        int32_t maxFloor3MapNr = 0;
        bool thirdFloor = true;
        int32_t maxStairNr = 0;
        bool setWaterDown = false;
        int32_t enemyAmount = 3;
        int32_t maxLogEnemy = 8;
    };

    // Delegates with an untouched Def, so the default values are written in one place only.
    LevelConfig() : LevelConfig(Def{}) {}
    // A new field needs a line in Def, in this list and among the private members; explicit keeps
    // a Def from turning into a row unnoticed.
    explicit LevelConfig(const Def& d)
        : season(d.season),
          seasonCol(d.seasonCol),
          seasonColS(d.seasonColS),
          minLevel(d.minLevel),
          maxLevel(d.maxLevel),
          mapNr(d.mapNr),
          maxFloor2MapNr(d.maxFloor2MapNr),
          maxFloor3MapNr(d.maxFloor3MapNr),
          thirdFloor(d.thirdFloor),
          maxStairNr(d.maxStairNr),
          setWaterDown(d.setWaterDown),
          enemyAmount(d.enemyAmount),
          maxLogEnemy(d.maxLogEnemy) {}

    int32_t Season() const { return season; }
    platform::Color SeasonCol() const { return seasonCol; }
    platform::Color SeasonColS() const { return seasonColS; }
    int32_t MinLevel() const { return minLevel; }
    int32_t MaxLevel() const { return maxLevel; }
    int32_t MapNr() const { return mapNr; }
    int32_t MaxFloor2MapNr() const { return maxFloor2MapNr; }
    int32_t MaxFloor3MapNr() const { return maxFloor3MapNr; }
    bool ThirdFloor() const { return thirdFloor; }
    /// Exclusive upper bound of the generator's stair and copied-racer draws.
    int32_t MaxStairNr() const { return maxStairNr; }
    bool SetWaterDown() const { return setWaterDown; }
    int32_t EnemyAmount() const { return enemyAmount; }
    int32_t MaxLogEnemy() const { return maxLogEnemy; }

private:
    // None of these has an initialiser of its own: a number or bool left out of the constructor's
    // list would hold an indeterminate value. They are initialised in the order declared here,
    // which that list follows.
    int32_t season;
    platform::Color seasonCol;
    platform::Color seasonColS;
    int32_t minLevel;
    int32_t maxLevel;
    int32_t mapNr;
    int32_t maxFloor2MapNr;
    int32_t maxFloor3MapNr;
    bool thirdFloor;
    int32_t maxStairNr;
    bool setWaterDown;
    int32_t enemyAmount;
    int32_t maxLogEnemy;
};

}  // namespace Halvarin
