/*
 * Shared ground for the animator tests: short builders for transitions and tracks, a ready
 * three-state controller, and a fixture that owns the scene. A test composes transitions, passes
 * them through Chain or its own controller to Make, writes parameters and then steps time with
 * Frames. Make logs a test failure if the controller is refused.
 */
#pragma once
#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace animtest {

using namespace platform;

inline constexpr float kFrame = 1 / 60.f;

// With the default duration of 0 the state switches within one update instead of cross-fading.
inline AnimatorTransition OnTrigger(std::string from, std::string to, std::string trigger,
                                    float duration = 0) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = {{std::move(trigger), AnimatorConditionMode::Trigger}};
    t.duration = duration;
    return t;
}

inline AnimatorTransition OnBool(std::string from, std::string to, std::string parameter, bool value) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = {
        {std::move(parameter), value ? AnimatorConditionMode::True : AnimatorConditionMode::False}};
    return t;
}

// The source stays empty because validation refuses an any-state transition that also names one.
inline AnimatorTransition FromAnyState(std::string to, std::string trigger, bool toSelf = false) {
    AnimatorTransition t = OnTrigger("", std::move(to), std::move(trigger));
    t.fromAnyState = true;
    t.canTransitionToSelf = toSelf;
    return t;
}

// No condition is set; validation accepts that because the exit time gives the transition
// something to wait for.
inline AnimatorTransition AfterSeconds(std::string from, std::string to, float seconds) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.exitTime = seconds;
    return t;
}

inline AnimationTrack Track(std::string path, AnimatedProperty property, std::vector<AnimationKey> keys) {
    return {std::move(path), property, std::move(keys)};
}

/// States "a", "b", "c" (poses "pose-a"...) with the parameters Go and Back (triggers), Open (bool) and Lit
/// (bool, true by default).
inline std::shared_ptr<AnimatorController> Chain(std::vector<AnimatorTransition> transitions) {
    auto c = std::make_shared<AnimatorController>();
    c->name = "chain";
    // Lit starts true so that a return to defaults can be told apart from a plain reset to false.
    c->parameters = {{"Go", AnimatorParameterType::Trigger, false},
                     {"Back", AnimatorParameterType::Trigger, false},
                     {"Open", AnimatorParameterType::Bool, false},
                     {"Lit", AnimatorParameterType::Bool, true}};
    AnimatorLayer layer;
    layer.states = {{"a", "", "pose-a"}, {"b", "", "pose-b"}, {"c", "", "pose-c"}};
    layer.transitions = std::move(transitions);
    c->layers = {layer};
    return c;
}

/// A scene with one animated object; errors stay off standard error and start empty.
class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetEcho(false);
        Log::Clear();
    }
    // The echo setting is static, so it is put back for tests that do not use this fixture.
    void TearDown() override { Log::SetEcho(true); }

    // The scene owns the object, so the returned reference lasts only until that object is
    // destroyed. Without a given object a new one named "animated" is made on each call, so one
    // test can hold several animators.
    Animator& Make(std::shared_ptr<const AnimatorController> controller, GameObject* on = nullptr) {
        GameObject& o = on ? *on : scene.CreateObject("animated");
        Animator& a = o.AddComponent<Animator>();
        EXPECT_TRUE(a.SetController(std::move(controller)));
        return a;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(kFrame);
    }

    Scene scene;
};

inline void ExpectNear(const Vec3& actual, const Vec3& expected, float eps = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, eps);
    EXPECT_NEAR(actual.y, expected.y, eps);
    EXPECT_NEAR(actual.z, expected.z, eps);
}

}  // namespace animtest
