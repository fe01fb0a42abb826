#pragma once
// Helpers the racer fixtures share beyond the game's own parts (common/GameParts.h): state machines that
// differ from the game's on purpose (a "Finish" that is a boolean, a bare praise pop-up), trigger volumes
// for probes, and a racer's stack shown as carrying a number of logs.
#include "platform/anim/AnimatorController.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"

#include <memory>
#include <string>

namespace racer_parts {

/// Adds a transition from any state to `to` on `parameter`.
inline void AnyState(platform::AnimatorLayer& layer, const char* parameter, const char* to,
                     platform::AnimatorConditionMode mode = platform::AnimatorConditionMode::Trigger) {
    platform::AnimatorTransition t;
    t.fromAnyState = true;
    t.to = to;
    t.conditions = {{parameter, mode}};
    layer.transitions.push_back(t);
}

/// The racers' state machine: triggers from any state, as the game's racer template has them. "Finish" is a
/// trigger, or a boolean when `finishIsBool`.
inline std::shared_ptr<const platform::AnimatorController> RacerController(bool finishIsBool = false) {
    using namespace platform;
    auto c = std::make_shared<AnimatorController>();
    c->name = "Racer";
    for (const char* p : {"Run", "Stop", "Defeat", "Axe", "Finish", "EnemyHit"}) {
        const bool boolean = finishIsBool && std::string(p) == "Finish";
        c->parameters.push_back(
            {p, boolean ? AnimatorParameterType::Bool : AnimatorParameterType::Trigger, false});
    }
    AnimatorLayer layer;
    layer.states = {{"idle", "", "idle"}, {"run", "", "run"},      {"chop", "", "chop"},
                    {"hit", "", "fall"},  {"Finish", "", "dance"}, {"Defeat", "", "fall"}};
    layer.defaultState = "idle";
    AnyState(layer, "Run", "run");
    AnyState(layer, "Stop", "idle");
    AnyState(layer, "Axe", "chop");  // no way back: the chop holds until the code fires
    AnyState(layer, "EnemyHit", "hit");
    AnyState(layer, "Finish", "Finish",
             finishIsBool ? AnimatorConditionMode::True : AnimatorConditionMode::Trigger);
    AnyState(layer, "Defeat", "Defeat");
    c->layers.push_back(layer);
    return c;
}

/// A praise pop-up: "AddPts" makes it rise again from wherever it is.
inline std::shared_ptr<const platform::AnimatorController> PopUpController() {
    using namespace platform;
    auto c = std::make_shared<AnimatorController>();
    c->name = "PopUp";
    c->parameters.push_back({"AddPts", AnimatorParameterType::Trigger, false});
    AnimatorLayer layer;
    layer.states = {{"hidden", "", ""}, {"rise", "", "rise"}};
    AnimatorTransition t;
    t.fromAnyState = true;
    t.to = "rise";
    t.canTransitionToSelf = true;
    t.conditions = {{"AddPts", AnimatorConditionMode::Trigger}};
    layer.transitions.push_back(t);
    c->layers.push_back(layer);
    return c;
}

inline platform::BoxCollider& Volume(platform::GameObject& o, const platform::Vec3& size,
                                     const platform::Vec3& center, bool trigger) {
    return o.AddComponent<platform::BoxCollider>(platform::BoxColliderDef{size, center, trigger});
}

/// Shows the bottom `logs` stack slots, as the racer's stack code would: the racer carries that many.
template <class Racer>
void Carry(Racer& racer, int logs) {
    racer.CollectedAm = logs - 1;
    for (size_t i = 0; i < racer.TreeLogs.size(); ++i)
        racer.TreeLogs[i]->SetActive(static_cast<int>(i) < logs);
}

}  // namespace racer_parts
