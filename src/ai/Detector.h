#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

class Enemy;

/// An AI racer's proximity volume: it flees from racers that carry at least as many logs and heads for loose
/// logs lying near it.
class Detector : public platform::Component {
public:
    static constexpr const char* Logs = "Logs";
    static constexpr const char* EnemyCol = "EnCol";
    static constexpr const char* PlayerCol = "PlCol";

    platform::Ref<Enemy> en;

    void OnTriggerEnter(platform::Collider& other) override;

    /// Whether a solid of the course (a rail, a trunk) stands between the racer and the point `at`.
    static bool BehindASolid(const Enemy& racer, const platform::Vec3& at);
};
