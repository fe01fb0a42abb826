#pragma once
#include "platform/core/Component.h"

class Enemy;

/// Sits on an AI racer's contact volume and names the racer, so that whatever meets the volume finds it. The
/// volume's own reports go on to the racer's contact rules.
class Redirecter : public platform::Component {
public:
    platform::Ref<Enemy> enemy;

    void OnTriggerEnter(platform::Collider& other) override;
};
