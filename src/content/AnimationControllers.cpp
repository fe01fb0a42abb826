/*
 * Builds the animator controllers of the racers, the trees, the logs spilling from a tree and the
 * drop scattering from a racer. Each function fills a new controller and returns it by value, and
 * the functions share no state. States refer to clips by name and tracks refer to objects by path,
 * so the strings written here have to agree with each other and with the objects the controller is
 * put on. The clips and the layer are copied in when pushed, so a change to the local variable has
 * to come before that.
 */
#include "content/AnimationControllers.h"

#include "platform/anim/AnimationClip.h"
#include "platform/core/Trig.h"

#include <cmath>

namespace content {

platform::AnimatorController RacerController() {
    using namespace platform;
    AnimatorController c;
    c.name = "Racer";
    for (const char* p : {"Run", "Stop", "Defeat", "Axe", "Finish", "EnemyHit"})
        c.parameters.push_back({p, AnimatorParameterType::Trigger, false});
    // The swing's blow lands as the chop begins: its event lets the racer's sound component play the axe.
    AnimationClip swing;
    swing.name = "chop";
    swing.events.push_back({0, "ScrapeS"});
    c.clips.push_back(swing);
    AnimatorLayer layer;
    layer.states = {{"idle", "", "idle"}, {"run", "", "run"},      {"chop", "chop", "chop"},
                    {"hit", "", "fall"},  {"Finish", "", "dance"}, {"Defeat", "", "fall"}};
    layer.defaultState = "idle";
    // Adds a transition that leaves whichever state is current, so a hit or the finish can cut a
    // chop short.
    auto any = [&](const char* trigger, const char* to) {
        AnimatorTransition t;
        t.fromAnyState = true;
        t.to = to;
        t.conditions = {{trigger, AnimatorConditionMode::Trigger}};
        layer.transitions.push_back(t);
    };
    any("Run", "run");
    // Has to stay the last transition added before the next statement, which changes
    // layer.transitions.back().
    any("Stop", "idle");
    // "Stop" fired while already idle restarts idle, so the trigger does not linger into the race.
    layer.transitions.back().canTransitionToSelf = true;
    any("Axe", "chop");
    any("EnemyHit", "hit");
    any("Finish", "Finish");
    any("Defeat", "Defeat");
    // Has no condition: the exit time alone ends a chop, and it leads to run even when the chop
    // began from idle.
    AnimatorTransition back;
    back.from = "chop";
    back.to = "run";
    back.exitTime = 0.3f;
    layer.transitions.push_back(back);
    c.layers.push_back(layer);
    return c;
}

platform::AnimatorController TreeController() {
    using namespace platform;
    AnimatorController c;
    c.name = "Tree";
    c.parameters = {{"Hit", AnimatorParameterType::Trigger, false},
                    {"Respawn", AnimatorParameterType::Trigger, false}};
    // The controller sits on the top part: the fall tips it over forwards, the regrowth scales it back up.
    AnimationClip fall;
    fall.name = "fall";
    fall.tracks.push_back({"",
                           AnimatedProperty::LocalEulerAngles,
                           {{0, Vec3(0)}, {0.25f, Vec3(25, 0, 0)}, {0.6f, Vec3(85, 0, 0)}}});
    AnimationClip regrow;
    regrow.name = "regrow";
    regrow.tracks.push_back({"", AnimatedProperty::LocalScale, {{0, Vec3(0.2f)}, {0.45f, Vec3(1)}}});
    c.clips = {fall, regrow};
    AnimatorLayer layer;
    layer.states = {{"stand", "", "idle"}, {"fall", "fall", "treefall"}, {"regrow", "regrow", "regrow"}};
    layer.defaultState = "stand";
    // No transition names fall as its source, so a felled tree stays down until a trigger fires;
    // only regrow ends by itself.
    AnimatorTransition hit;
    hit.fromAnyState = true;
    hit.to = "fall";
    hit.conditions = {{"Hit", AnimatorConditionMode::Trigger}};
    AnimatorTransition respawn;
    respawn.fromAnyState = true;
    respawn.to = "regrow";
    respawn.conditions = {{"Respawn", AnimatorConditionMode::Trigger}};
    AnimatorTransition grown;
    grown.from = "regrow";
    grown.to = "stand";
    grown.exitTime = 0.5f;
    layer.transitions = {hit, respawn, grown};
    c.layers.push_back(layer);
    return c;
}

// `holder` indexes kind.logHolders, which has two entries, so it has to be 0 or 1.
platform::AnimatorController HolderController(const TreeKindDef& kind, size_t holder) {
    using namespace platform;
    AnimatorController c;
    c.name = kind.name + " logs " + std::to_string(holder);
    AnimationClip clip;
    clip.name = "spill";
    const auto& pieces = kind.logHolders[holder].pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string path = "Log" + std::to_string(i);
        const Vec3 p = pieces[i];
        // Pushes the piece outwards from the tree's axis and down: one at (0.2, 0.5, -0.1) lands
        // at (0.5, 0.05, -0.25).
        const Vec3 out = Vec3(p.x * 2.5f, 0.05f, p.z * 2.5f);
        clip.tracks.push_back({path, AnimatedProperty::Active, {{0, Vec3(1)}}});
        clip.tracks.push_back({path, AnimatedProperty::LocalPosition, {{0, p}, {0.3f, out}}});
    }
    c.clips.push_back(clip);
    AnimatorLayer layer;
    layer.states = {{"spill", "spill", ""}};
    c.layers.push_back(layer);
    return c;
}

platform::AnimatorController DropController(const RacerDef& r, const std::string& name) {
    using namespace platform;
    AnimatorController c;
    c.name = name + " drop";
    AnimationClip clip;
    clip.name = "scatter";
    for (int i = 0; i < r.dropPieces; ++i) {
        // Spreads the pieces evenly around a full turn, at 0.6, 0.8 and 1.0 of dropRadius in
        // rotation. With 20 pieces and a radius of 1, piece 5 gets a quarter turn and the full
        // radius, so it lands near (0, 0.05, 1). With no pieces the loop never reaches the
        // division.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(r.dropPieces);
        const float radius = r.dropRadius * (0.6f + 0.4f * static_cast<float>(i % 3) / 2.0f);
        clip.tracks.push_back(
            {"Log" + std::to_string(i),
             AnimatedProperty::LocalPosition,
             {{0, Vec3(0, 0.8f, 0)},
              {0.08f, Vec3(platform::math::Cos(a) * radius, 0.05f, platform::math::Sin(a) * radius)}}});
    }
    c.clips.push_back(clip);
    AnimatorLayer layer;
    layer.states = {{"scatter", "scatter", ""}};
    c.layers.push_back(layer);
    return c;
}

}  // namespace content
