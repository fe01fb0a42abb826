/*
 * Checks which controller definitions an animator accepts and what a refusal leaves behind. Valid
 * supplies a definition without problems; the large table test breaks one thing in a fresh copy
 * per case, offers it to an animator that is already running, and looks for the fault in the log.
 * The remaining tests cover clearing a controller and choosing the default state.
 */
#include "AnimatorFixture.h"

#include <cmath>
#include <functional>

using namespace animtest;

namespace {

// A controller that passes every check: states idle and run, a fall clip on a child.
std::shared_ptr<AnimatorController> Valid() {
    // The fault table indexes into this layout: transition 0 is the faded "a" to "b", 1 is the
    // bool test from "b" to "a", 2 is the any-state one, and state 2 is "c".
    auto c =
        Chain({OnTrigger("a", "b", "Go", 0.1f), OnBool("b", "a", "Open", false), FromAnyState("c", "Back")});
    c->clips = {
        {"fall", false, {Track("Top", AnimatedProperty::LocalPosition, {{0, {0, 0, 0}}, {1, {0, -1, 0}}})}}};
    c->layers[0].states[2].clip = "fall";
    return c;
}

}  // namespace

// The fault table leans on this: if Valid had a problem of its own, a case could be refused for
// the wrong reason.
TEST(AnimatorController, AValidDefinitionHasNoProblems) { EXPECT_TRUE(Valid()->Validate().empty()); }

TEST_F(AnimatorTest, BrokenDefinitionsAreRefusedWithAMessageNamingTheFault) {
    using Break = std::function<void(AnimatorController&)>;
    struct Case {
        const char* fault;
        Break apply;
        const char* message;  // a part of the message
    };
    auto tr = [](AnimatorController& c) -> std::vector<AnimatorTransition>& {
        return c.layers[0].transitions;
    };
    const Case cases[] = {
        {"no layers", [](AnimatorController& c) { c.layers.clear(); }, "no layers"},
        {"no states", [](AnimatorController& c) { c.layers[0].states.clear(); }, "no states"},
        {"state twice", [](AnimatorController& c) { c.layers[0].states[1].name = "a"; }, "state 'a' twice"},
        {"missing default", [](AnimatorController& c) { c.layers[0].defaultState = "idle"; }, "'idle'"},
        {"missing clip", [](AnimatorController& c) { c.layers[0].states[0].clip = "wave"; }, "clip 'wave'"},
        {"missing target", [&](AnimatorController& c) { tr(c)[0].to = "jump"; }, "'jump'"},
        {"missing source", [&](AnimatorController& c) { tr(c)[0].from = "jump"; }, "does not exist"},
        {"any state with a source", [&](AnimatorController& c) { tr(c)[2].from = "a"; },
         "also names a source"},
        {"unknown parameter", [&](AnimatorController& c) { tr(c)[0].conditions[0].parameter = "Run"; },
         "'Run'"},
        {"trigger test on a bool",
         [&](AnimatorController& c) { tr(c)[1].conditions[0].mode = AnimatorConditionMode::Trigger; },
         "tests 'Open' as a trigger"},
        {"bool test on a trigger",
         [&](AnimatorController& c) { tr(c)[0].conditions[0].mode = AnimatorConditionMode::True; },
         "tests 'Go' as a bool"},
        {"negative duration", [&](AnimatorController& c) { tr(c)[0].duration = -1; }, "duration"},
        {"NaN exit time", [&](AnimatorController& c) { tr(c)[0].exitTime = NAN; }, "exit time"},
        {"nothing to wait for", [&](AnimatorController& c) { tr(c)[1].conditions.clear(); }, "at once"},
        {"unconditional any state",
         [&](AnimatorController& c) {
             // An exit time does not rescue an any-state transition that has no condition; the
             // definition is refused all the same.
             tr(c)[2].conditions.clear();
             tr(c)[2].exitTime = 1;
         },
         "every update"},
        {"parameter twice", [](AnimatorController& c) { c.parameters[1].name = "Go"; },
         "'Go' is defined twice"},
        {"keys out of order",
         [](AnimatorController& c) { std::swap(c.clips[0].tracks[0].keys[0], c.clips[0].tracks[0].keys[1]); },
         "comes before"},
        {"empty child name", [](AnimatorController& c) { c.clips[0].tracks[0].path = "Logs//Log1"; },
         "empty child"},
        {"clip without keys", [](AnimatorController& c) { c.clips[0].tracks[0].keys.clear(); }, "no keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // The log is shared by the cases, so a message left from the one before could satisfy this
        // one.
        Log::Clear();
        Scene local;
        Animator& a = local.CreateObject("racer").AddComponent<Animator>();
        // The animator is moved on to "b" first, because a controller made by Valid would start in
        // "a". Still reading "b" at the end shows that neither a swap nor a restart took place.
        ASSERT_TRUE(a.SetController(Chain({OnTrigger("a", "b", "Go")})));
        a.SetTrigger("Go");
        local.Frame(kFrame);

        auto broken = Valid();
        c.apply(*broken);
        EXPECT_FALSE(a.SetController(broken));
        ASSERT_FALSE(Log::Errors().empty());
        bool named = false;
        // Any logged line may carry the expected text, but the first one has to name the object.
        for (const std::string& e : Log::Errors()) named |= e.find(c.message) != std::string::npos;
        EXPECT_TRUE(named) << Log::Errors().front();
        EXPECT_NE(Log::Errors().front().find("racer"), std::string::npos) << "the message names the object";
        EXPECT_EQ(a.GetCurrentStateName(), "b") << "a refused controller leaves the running one alone";
    }
}

TEST_F(AnimatorTest, ClearingTheControllerStopsEverything) {
    Animator& a = Make(Valid());
    EXPECT_TRUE(a.SetController(nullptr));
    // With no controller set, firing a trigger is silent, whereas a name unknown to a set
    // controller is logged as an error.
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_TRUE(a.GetCurrentStateName().empty());
    EXPECT_TRUE(Log::Errors().empty());
}

TEST_F(AnimatorTest, EmptyDefaultStateMeansTheFirstAndANamedOneIsUsed) {
    auto c = Chain({OnTrigger("a", "b", "Go")});
    EXPECT_EQ(Make(c).GetCurrentStateName(), "a");
    // A new controller is built so that the edit below does not reach the one given to the first
    // animator. "c" is third in the list, so the first-state rule cannot explain the result.
    c = Chain({OnTrigger("a", "b", "Go")});
    c->layers[0].defaultState = "c";
    EXPECT_EQ(Make(c).GetCurrentStateName(), "c");
}
