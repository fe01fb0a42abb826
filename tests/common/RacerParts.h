#pragma once
// Builders the racer fixtures share: the racers' state machine and capsule, trigger volumes, loose log
// pieces, stack slots and drop sets. Each fixture keeps its own sizes and layouts.
#include "course/LogScript.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/RigidBody.h"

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

/// The racers' capsule, as the game's racers have it: slimmer than their contact volumes, so that two
/// racers that bump into each other overlap with their volumes.
inline platform::CharacterBodyDef RacerBody() {
    platform::CharacterBodyDef def;
    def.radius = 0.25f;
    def.height = 1.0f;
    def.center = {0, 0.5f, 0};
    def.stepHeight = 0.3f;
    return def;
}

inline platform::BoxCollider& Volume(platform::GameObject& o, const platform::Vec3& size,
                                     const platform::Vec3& center, bool trigger) {
    return o.AddComponent<platform::BoxCollider>(platform::BoxColliderDef{size, center, trigger});
}

/// A hidden loose log piece (0.32 long, tagged "Logs") that any racer picks up by running into it.
inline LogScript& LoosePiece(platform::Scene& s, platform::Transform* parent, const std::string& name,
                             const platform::Vec3& local) {
    platform::GameObject& o = s.CreateObject(name, parent);
    o.transform().SetLocalPosition(local);
    o.tag = "Logs";
    Volume(o, {0.32f, 0.1f, 0.1f}, platform::Vec3(0), true);
    auto& rg =
        o.AddComponent<platform::RigidBody>(platform::RigidBodyDef{.isKinematic = true, .useGravity = false});
    auto& log = o.AddComponent<LogScript>();
    log.rg = &rg;
    log.PlayerLog = true;
    o.SetActive(false);
    return log;
}

/// `count` hidden stack slots "Slot0".. under `parent`, slot i at `first` raised by i `rise`.
template <class Racer>
void StackSlots(platform::Scene& s, platform::Transform* parent, Racer& racer, int count,
                const platform::Vec3& first, float rise) {
    for (int i = 0; i < count; ++i) {
        platform::GameObject& slot = s.CreateObject("Slot" + std::to_string(i), parent);
        slot.transform().SetLocalPosition(first + platform::Vec3(0, rise * static_cast<float>(i), 0));
        slot.SetActive(false);
        racer.TreeLogs.emplace_back(slot);
    }
}

/// Makes `holder` the racer's drop set with a disabled animator; the caller adds the pieces.
template <class Racer>
void DropSet(platform::GameObject& holder, Racer& racer,
             std::shared_ptr<const platform::AnimatorController> controller = nullptr) {
    auto& anim = holder.AddComponent<platform::Animator>();
    if (controller) anim.SetController(std::move(controller));
    anim.SetEnabled(false);
    racer.DropableAnim = &anim;
    racer.DropAbleHolder = holder;
}

/// Shows the bottom `logs` stack slots, as the racer's stack code would: the racer carries that many.
template <class Racer>
void Carry(Racer& racer, int logs) {
    racer.CollectedAm = logs - 1;
    for (size_t i = 0; i < racer.TreeLogs.size(); ++i)
        racer.TreeLogs[i]->SetActive(static_cast<int>(i) < logs);
}

}  // namespace racer_parts
