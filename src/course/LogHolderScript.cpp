/*
 * Asks each log that still exists to fly to the given racer, skipping empty references.
 */
#include "course/LogHolderScript.h"

#include "course/LogScript.h"

void LogHolderScript::CollectLogsPlayer() {
    for (auto& log : logs)
        if (LogScript* piece = log.Get()) piece->CutByPlayer();
}

void LogHolderScript::CollectLogsEnemy(Enemy& en) {
    for (auto& log : logs)
        if (LogScript* piece = log.Get()) piece->CutByEnemy(en);
}
