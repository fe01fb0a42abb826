/*
 * Turns a racer's touch of one step into a build request: the step's index goes into the shared
 * StairManager, and the racer's own BridgeFunction takes it from there.
 */
#include "course/StairLogSC.h"

#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "course/StairManager.h"
#include "player/Player.h"

#include "platform/physics/Collider.h"

void StairLogSC::OnTriggerEnter(platform::Collider& other) {
    ::StairManager* stair = StairManager.Get();
    if (!stair) return;
    const platform::GameObject& o = other.gameObject();
    const float s = transform().position().z;
    const float r = o.transform().position().z;
    // The 0.01 margin counts a racer level with the step as past it: step 5.0 and racer 4.995 give
    // false.
    const bool ahead = s > r + 0.01f;  // the step lies ahead of the racer
    if (o.CompareTag(Player)) {
        ::Player* pl = stair->pl.Get();
        if (ahead) {
            if (pl && pl->CollectedAm >= 0) {
                stair->StairNumNew = StairNr;
                pl->BridgeFunction(*stair);
            }
        } else if (StairNr == 0) {
            stair->SetZero();
        }
    } else if (o.CompareTag(enemy) && ahead) {
        auto* redirecter = o.GetComponent<Redirecter>();
        ::Enemy* en = redirecter ? redirecter->enemy.Get() : nullptr;
        if (!en) return;
        // StairFunctionNew reads both members, so they are set before the racer is called.
        stair->Enemy = en;
        stair->StairNumNew = StairNr;
        if (en->CollectedAm < 0)
            en->NoMoreLogs();
        else
            en->BridgeFunction(*stair);
    }
}
