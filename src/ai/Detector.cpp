#include "ai/Detector.h"

#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "flow/GameManager.h"
#include "player/Player.h"

#include "platform/physics/Collider.h"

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
        // Also in bridge mode, where it waits until the racer goes back to the trees.
        racer->TargetPosition = o.transform().position();
    }
}
