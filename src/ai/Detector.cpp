#include "ai/Detector.h"

#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "flow/GameManager.h"
#include "player/Player.h"

#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace {

/// Above what a racer steps over, below the top of every rail.
constexpr float kSightHeight = 0.35f;

}  // namespace

bool Detector::BehindASolid(const Enemy& racer, const platform::Vec3& at) {
    // A log spilled at a floor's edge may lie out beyond its rail, over the drop or on the far side of a
    // stair's rail: the racer would press against the rail for good.
    const platform::Vec3 from = racer.transform().position() + platform::Vec3(0, kSightHeight, 0);
    const platform::Vec3 flat(at.x - from.x, 0, at.z - from.z);
    const float distance = glm::length(flat);
    if (distance < 1e-4f) return false;
    const uint32_t course = platform::Physics::LayerMaskOf({"Default"});
    platform::RaycastHit hit;
    return platform::Physics::Raycast(racer.scene(), from, flat / distance, distance, course, hit);
}

void Detector::OnTriggerEnter(platform::Collider& other) {
    Enemy* racer = en.Get();
    if (!racer) return;
    const platform::GameObject& o = other.gameObject();
    if (o.CompareTag(EnemyCol)) {
        if (racer->BuildABridge) return;  // a racer on its way to build does not flee
        auto* redirecter = o.GetComponent<Redirecter>();
        if (Enemy* rival = redirecter ? redirecter->enemy.Get() : nullptr) racer->RunAway(rival->CollectedAm);
    } else if (o.CompareTag(PlayerCol)) {
        if (racer->BuildABridge) return;
        GameManager* gm = Singleton<GameManager>::Instance();
        if (Player* pl = gm ? gm->player.Get() : nullptr) racer->RunAway(pl->CollectedAm);
    } else if (o.CompareTag(Logs)) {
        // Also in bridge mode, where it waits until the racer goes back to the trees. A log lying beyond the
        // racer's z range (down the stair behind it, off the floor's edge, beyond a stair not built yet) is
        // out of its reach: it would stand at the limit of its range for good.
        const platform::Vec3 at = o.transform().position();
        if (at.z < racer->MinMovZ || at.z > racer->MaxMovZ) return;
        if (BehindASolid(*racer, at)) return;
        racer->TargetPosition = at;
    }
}
