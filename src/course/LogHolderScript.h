#pragma once
#include "platform/core/Component.h"

#include <vector>

class Enemy;
class LogScript;

/// The log pieces that fly out of a felled tree.
class LogHolderScript : public platform::Component {
public:
    std::vector<platform::Ref<LogScript>> logs;

    void CollectLogsPlayer();
    void CollectLogsEnemy(Enemy& en);
};
