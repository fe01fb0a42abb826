/*
 * Pins down how the animator's state machine behaves over time: when triggers are consumed, which
 * transition wins, how fades and exit times count, and what switching off and on resets. A typical
 * test builds a controller with Chain, writes parameters, advances frames and reads the state
 * name, since writing a parameter moves nothing until the next update. Tests with a case table
 * create a local scene per case so that no state leaks between them. Many expectations rest on one
 * rule: a layer takes at most one transition per update.
 */
#include "AnimatorFixture.h"

#include <functional>

using namespace animtest;

namespace {

// Fires a trigger from the game's own per-frame or per-step hook.
class Firer : public Component {
public:
    // Keeps a plain reference, so the animator must outlive this component; the tests put both on
    // the same object.
    explicit Firer(Animator& target) : m_target(target) {}
    bool inUpdate = false;
    bool inFixedUpdate = false;
    void Update() override {
        if (inUpdate) m_target.SetTrigger("Go");
    }
    void FixedUpdate() override {
        if (inFixedUpdate) m_target.SetTrigger("Go");
    }

private:
    Animator& m_target;
};

}  // namespace

TEST(AnimatorHash, StringToHashIsFnv1aAndKnownAtCompileTime) {
    // The cast is needed because ids are int and this value is beyond the int range. The
    // static_assert stops the build if the hash can no longer be computed at compile time.
    static_assert(Animator::StringToHash("") == static_cast<int>(0x811c9dc5u));
    struct Case {
        const char* name;
        uint32_t hash;
    };
    for (Case c : {Case{"a", 0xe40c292cu}, Case{"foobar", 0xbf9cf968u}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Animator::StringToHash(c.name), static_cast<int>(c.hash));
    }
    EXPECT_NE(Animator::StringToHash("Run"), Animator::StringToHash("run"));
}

TEST_F(AnimatorTest, IdsComputedOnceFromNamesDriveTheSameParameters) {
    static const int go = Animator::StringToHash("Go");
    static const int open = Animator::StringToHash("Open");
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go"), OnBool("b", "c", "Open", true)}));
    // Written by id and read by name: both forms have to reach the same parameter.
    a.SetTrigger(go);
    EXPECT_TRUE(a.IsTriggerSet("Go"));
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "b");
    a.SetBool(open, true);
    EXPECT_TRUE(a.GetBool("Open"));
    Frames(1);
    EXPECT_TRUE(a.IsInState("c"));
}

TEST_F(AnimatorTest, TriggerIsConsumedByTheOneTransitionThatTakesIt) {
    // Both transitions wait for "Go", so a trigger that outlived its first use would carry the
    // state on to "c".
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go"), OnTrigger("b", "c", "Go")}));
    a.SetTrigger("Go");
    a.SetTrigger("Go");  // setting twice is still one trigger
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "b");
    EXPECT_FALSE(a.IsTriggerSet("Go"));
    Frames(10);
    EXPECT_EQ(a.GetCurrentStateName(), "b") << "a consumed trigger must not take a second transition";
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "c");
}

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionUsesIt) {
    Animator& a = Make(Chain({OnBool("a", "b", "Open", true), OnTrigger("b", "c", "Go")}));
    a.SetTrigger("Go");  // no transition out of "a" uses it
    Frames(30);
    EXPECT_EQ(a.GetCurrentStateName(), "a");
    EXPECT_TRUE(a.IsTriggerSet("Go"));
    // From here the conditions of both steps hold, "a" to "b" and "b" to "c", yet an update takes
    // one step. The pending trigger is used in the update after.
    a.SetBool("Open", true);
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "b") << "one transition per layer and update";
    EXPECT_TRUE(a.IsTriggerSet("Go"));
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "c");
    EXPECT_FALSE(a.IsTriggerSet("Go"));
}

TEST_F(AnimatorTest, ResetTriggerWithdrawsAPendingTrigger) {
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go")}));
    a.SetTrigger("Go");
    a.ResetTrigger("Go");
    Frames(5);
    EXPECT_EQ(a.GetCurrentStateName(), "a");
}

TEST_F(AnimatorTest, AParameterHasOneTypeAndTheOtherKindOfOperationDoesNothing) {
    struct Case {
        const char* what;
        std::function<void(Animator&)> act;
        bool goSet;
        bool openValue;
        const char* stateAfterFrame;
    };
    // The two flags are compared before the frame and the state after it. In the third case Open
    // is set true, resetting it as a trigger changes nothing, and so the frame goes from "a" to
    // "c".
    const Case cases[] = {
        {"SetBool on a trigger", [](Animator& a) { a.SetBool("Go", true); }, false, false, "a"},
        {"SetTrigger on a bool", [](Animator& a) { a.SetTrigger("Open"); }, false, false, "a"},
        {"ResetTrigger on a true bool",
         [](Animator& a) {
             a.SetBool("Open", true);
             a.ResetTrigger("Open");
         },
         false, true, "c"},
        {"SetBool false on a set trigger",
         [](Animator& a) {
             a.SetTrigger("Go");
             a.SetBool("Go", false);
         },
         true, false, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene local;
        Animator& a = local.CreateObject("racer").AddComponent<Animator>();
        ASSERT_TRUE(a.SetController(Chain({OnTrigger("a", "b", "Go"), OnBool("a", "c", "Open", true)})));
        c.act(a);
        EXPECT_EQ(a.IsTriggerSet("Go"), c.goSet);
        EXPECT_FALSE(a.GetBool("Go")) << "a trigger never reads as a bool";
        EXPECT_EQ(a.GetBool("Open"), c.openValue);
        local.Frame(kFrame);
        EXPECT_EQ(a.GetCurrentStateName(), c.stateAfterFrame);
    }
    EXPECT_TRUE(Log::Errors().empty()) << "using a name with the other type is a normal case, not an error";
}

TEST_F(AnimatorTest, UnknownParameterIsReportedOnceAndChangesNothing) {
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go")}));
    // Three calls with the same unknown name may produce just one message.
    for (int i = 0; i < 3; ++i) a.SetTrigger("Jump");
    Frames(2);
    EXPECT_EQ(a.GetCurrentStateName(), "a");
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("'Jump'"), std::string::npos) << Log::Errors()[0];
    EXPECT_NE(Log::Errors()[0].find("animated"), std::string::npos) << "the message names the object";
}

TEST_F(AnimatorTest, TransitionsWaitForTheControllerUpdateAfterTheFramesUpdate) {
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go")}));
    a.SetTrigger("Go");
    EXPECT_EQ(a.GetCurrentStateName(), "a") << "setting a trigger takes no transition by itself";
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "b");

    Animator& late = Make(Chain({OnTrigger("a", "b", "Go")}));
    // The firer sets "Go" during the frame's Update, so reaching "b" in that single frame shows
    // that the animator is updated later in the frame.
    late.gameObject().AddComponent<Firer>(late).inUpdate = true;
    Frames(1);
    EXPECT_EQ(late.GetCurrentStateName(), "b") << "a trigger fired in Update is taken in the same frame";
}

TEST_F(AnimatorTest, ManyPhysicsStepsInOneFrameStillTakeOneTransition) {
    // The second transition makes extra updates visible: one per physics step would end in "c"
    // instead of "b".
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go"), OnTrigger("b", "c", "Go")}));
    a.gameObject().AddComponent<Firer>(a).inFixedUpdate = true;
    scene.Frame(0.1f);  // five physics steps, each firing "Go"
    // The bound is one below five, which leaves room for rounding when 0.1 s is split into steps.
    EXPECT_GE(scene.fixedStepCount(), 4u);
    EXPECT_EQ(a.GetCurrentStateName(), "b");
}

TEST_F(AnimatorTest, SwitchedOffControllerTakesNoTransitionsAndKeepsItsParameters) {
    struct Case {
        const char* how;
        std::function<void(Animator&, bool)> switchOn;
    };
    // Disabling the component and deactivating its object are separate routes that have to give
    // the same result.
    const Case cases[] = {
        {"component", [](Animator& a, bool on) { a.SetEnabled(on); }},
        {"object", [](Animator& a, bool on) { a.gameObject().SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Scene local;
        Animator& a = local.CreateObject("racer").AddComponent<Animator>();
        ASSERT_TRUE(a.SetController(Chain({OnTrigger("a", "b", "Go"), OnTrigger("b", "c", "Go")})));
        a.SetTrigger("Go");
        local.Frame(kFrame);
        ASSERT_EQ(a.GetCurrentStateName(), "b");
        // Compared exactly further down; a clock that kept running would gain half a second over
        // the 30 frames.
        float timeInB = a.GetCurrentStateTime();
        c.switchOn(a, false);
        // Writes are still stored while switched off, though no transition reacts to them. They
        // last until the animator is switched on again, which restores the defaults.
        a.SetTrigger("Go");
        a.SetBool("Open", true);
        for (int i = 0; i < 30; ++i) local.Frame(kFrame);
        EXPECT_EQ(a.GetCurrentStateName(), "b");
        EXPECT_EQ(a.GetCurrentStateTime(), timeInB) << "a switched-off controller's clock stands still";
        EXPECT_TRUE(a.IsTriggerSet("Go"));
        EXPECT_TRUE(a.GetBool("Open"));
    }
}

TEST_F(AnimatorTest, SwitchingOnRestartsInTheDefaultStateWithParametersAtTheirDefaults) {
    struct Case {
        const char* how;
        std::function<void(Animator&, bool)> switchOn;
    };
    const Case cases[] = {
        {"component", [](Animator& a, bool on) { a.SetEnabled(on); }},
        {"object", [](Animator& a, bool on) { a.gameObject().SetActive(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        Scene local;
        Animator& a = local.CreateObject("racer").AddComponent<Animator>();
        ASSERT_TRUE(a.SetController(
            Chain({OnTrigger("a", "b", "Go"), OnTrigger("b", "c", "Go"), OnTrigger("c", "a", "Back")})));
        a.SetTrigger("Go");
        local.Frame(kFrame);
        ASSERT_EQ(a.GetCurrentStateName(), "b");
        a.SetTrigger("Go");  // pending when switched off
        a.SetBool("Open", true);
        a.SetBool("Lit", false);
        // Off and on follow each other with no frame between, so the reset cannot depend on an
        // update having noticed the off state.
        c.switchOn(a, false);
        c.switchOn(a, true);
        EXPECT_EQ(a.GetCurrentStateName(), "a");
        EXPECT_EQ(a.GetCurrentStateTime(), 0.0f);
        EXPECT_FALSE(a.IsTriggerSet("Go"));
        EXPECT_FALSE(a.GetBool("Open"));
        EXPECT_TRUE(a.GetBool("Lit")) << "a bool returns to its own default, not to false";
        local.Frame(kFrame);
        EXPECT_EQ(a.GetCurrentStateName(), "a") << "the cleared trigger must not fire after the restart";
    }
}

TEST_F(AnimatorTest, SwitchingOnWhatIsAlreadyOnRestartsNothing) {
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go")}));
    a.SetTrigger("Go");
    Frames(1);
    // A restart would put the animator back in "a", which is why it is moved to "b" first.
    a.SetEnabled(true);
    EXPECT_EQ(a.GetCurrentStateName(), "b");
}

TEST_F(AnimatorTest, CrossFadeReportsTheSourceStateUntilItHasFinished) {
    // The fade lasts 15 frames. One frame starts it and nine more reach 0.15 s, a blend of 0.15 /
    // 0.25 = 0.6. About six frames remain, and the limits of 5 and 7 below allow for rounding.
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go", 0.25f), OnTrigger("b", "c", "Back")}));
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_TRUE(a.IsInTransition());
    EXPECT_EQ(a.GetCurrentStateName(), "a");
    EXPECT_EQ(a.GetNextStateName(), "b");
    EXPECT_FALSE(a.IsInState("b"));
    a.SetTrigger("Back");  // waits: no transition starts during a cross-fade
    Frames(9);             // 0.15 s into the fade
    EXPECT_EQ(a.GetCurrentStateName(), "a");
    AnimatorPose pose = a.GetPose();
    EXPECT_EQ(pose.pose, "pose-a");
    EXPECT_EQ(pose.nextPose, "pose-b");
    EXPECT_GT(pose.blend, 0.4f);
    EXPECT_LT(pose.blend, 0.8f);
    int more = 0;
    // The cap ends the loop if the fade does not finish; the upper limit below then fails.
    while (a.IsInTransition() && more < 60) {
        Frames(1);
        ++more;
    }
    EXPECT_GE(more, 5) << "the fade lasts its 0.25 s";
    EXPECT_LE(more, 7);
    EXPECT_EQ(a.GetCurrentStateName(), "b");
    EXPECT_TRUE(a.GetNextStateName().empty());
    // "Back" has outlasted the fade and is still unused in the update that ends it; the next
    // update takes it.
    EXPECT_TRUE(a.IsTriggerSet("Back"));
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(), "c");
}

TEST_F(AnimatorTest, TransitionWithoutDurationSwitchesAtOnce) {
    Animator& a = Make(Chain({OnTrigger("a", "b", "Go")}));
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_EQ(a.GetCurrentStateName(), "b");
    EXPECT_EQ(a.GetPose().pose, "pose-b");
}

TEST_F(AnimatorTest, AnyStateTransitionLeavesEveryStateAndGoesFirst) {
    for (const char* start : {"a", "b", "c"}) {
        SCOPED_TRACE(start);
        Scene local;
        Animator& a = local.CreateObject("racer").AddComponent<Animator>();
        // The any-state transition stands last in the list, so it wins over "Go" because of its
        // kind and not its position.
        auto controller = Chain({OnTrigger("a", "b", "Go"), OnTrigger("b", "c", "Go"),
                                 OnTrigger("c", "a", "Go"), FromAnyState("fall", "Back")});
        controller->layers[0].states.push_back({"fall", "", "fall"});
        ASSERT_TRUE(a.SetController(controller));
        // Walks round the ring with "Go" until the wanted state is reached: no frame for "a", one
        // for "b", two for "c".
        while (a.GetCurrentStateName() != start) {
            a.SetTrigger("Go");
            local.Frame(kFrame);
        }
        a.SetTrigger("Go");
        a.SetTrigger("Back");  // both hold; the any-state one wins
        local.Frame(kFrame);
        EXPECT_EQ(a.GetCurrentStateName(), "fall");
        EXPECT_TRUE(a.IsTriggerSet("Go")) << "only the taken transition's trigger is consumed";
    }
}

TEST_F(AnimatorTest, AnyStateTransitionRestartsItsOwnStateOnlyWhenAllowed) {
    for (bool toSelf : {false, true}) {
        SCOPED_TRACE(toSelf);
        Scene local;
        Animator& a = local.CreateObject("racer").AddComponent<Animator>();
        // The first trigger leads from "a" to "b", which both settings allow. The second arrives
        // in "b" itself, and there the setting decides.
        ASSERT_TRUE(a.SetController(Chain({FromAnyState("b", "Go", toSelf)})));
        a.SetTrigger("Go");
        local.Frame(kFrame);
        ASSERT_EQ(a.GetCurrentStateName(), "b");
        for (int i = 0; i < 10; ++i) local.Frame(kFrame);
        a.SetTrigger("Go");
        local.Frame(kFrame);
        EXPECT_EQ(a.GetCurrentStateName(), "b");
        if (toSelf) {
            EXPECT_EQ(a.GetCurrentStateTime(), 0.0f);
            EXPECT_FALSE(a.IsTriggerSet("Go"));
        } else {
            // Eleven frames after entry the clock is at about 0.18 s, so the state was not entered
            // anew, and the trigger stays set because nothing used it.
            EXPECT_GT(a.GetCurrentStateTime(), 0.15f);
            EXPECT_TRUE(a.IsTriggerSet("Go"));
        }
    }
}

TEST_F(AnimatorTest, ExitTimeHoldsATransitionBackUntilThatLongInTheState) {
    auto timed = OnTrigger("a", "b", "Go");
    // The condition and the exit time must both hold. At 0.4 s the trigger is set but waits
    // without being consumed; the transition comes at about 0.5 s, so "b" is about 0.1 s old after
    // 36 frames.
    timed.exitTime = 0.5f;
    Animator& a = Make(Chain({timed, AfterSeconds("b", "c", 0.25f)}));
    a.SetTrigger("Go");
    Frames(24);  // 0.4 s
    EXPECT_EQ(a.GetCurrentStateName(), "a");
    EXPECT_TRUE(a.IsTriggerSet("Go"));
    Frames(12);  // 0.6 s
    EXPECT_EQ(a.GetCurrentStateName(), "b");
    while (a.GetCurrentStateTime() < 0.2f) Frames(1);
    // The loop stops at about 0.2 s, short of the 0.25 s exit time; six more frames add 0.1 s and
    // carry the state past it.
    EXPECT_EQ(a.GetCurrentStateName(), "b");
    Frames(6);
    EXPECT_EQ(a.GetCurrentStateName(), "c") << "an exit time alone is enough for a transition";
}

// A state that has found nothing to take waits without looking at its transitions again; it must still leave
// on the very frame a parameter written meanwhile, or the next exit time, lets it.
TEST_F(AnimatorTest, AWaitingStateLeavesOnTheFrameAParameterOrAnExitTimeLetsIt) {
    // The two ways out of "a" have different conditions and exit times, so both the target and the
    // frame of leaving show which one was taken.
    auto slowGo = OnTrigger("a", "b", "Go");
    slowGo.exitTime = 0.5f;  // frame 30
    auto openLate = OnBool("a", "c", "Open", true);
    openLate.exitTime = 0.25f;  // frame 15
    struct Case {
        const char* what;
        int writeAt;  // frame before whose update the write happens; 0 for none
        std::function<void(Animator&)> write;
        const char* to;
        int leavesAt;  // the frame whose update leaves "a"
    };
    // A write after the exit time acts in its own frame: Open at frame 40 leaves at 40. A write
    // before it waits: Open at 5 leaves at 15, "Go" at 3 leaves at 30. When Open is set and taken
    // back at frame 4, frame 15 finds it false and stays, and "Go" then leads to "b" at 30.
    // Writing true to Lit, which is already true, must not hide the trigger written right after
    // it.
    const Case cases[] = {
        {"a bool written long after the wait began", 40, [](Animator& a) { a.SetBool("Open", true); }, "c",
         40},
        {"a bool written before its exit time", 5, [](Animator& a) { a.SetBool("Open", true); }, "c", 15},
        {"a trigger written before its exit time", 3, [](Animator& a) { a.SetTrigger("Go"); }, "b", 30},
        {"a bool written and taken back", 4,
         [](Animator& a) {
             a.SetBool("Open", true);
             a.SetBool("Open", false);
             a.SetTrigger("Go");
         },
         "b", 30},
        {"a bool that was already so, then a trigger after the exit time", 35,
         [](Animator& a) {
             a.SetBool("Lit", true);
             a.SetTrigger("Go");
         },
         "b", 35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene local;
        Animator& a = local.CreateObject("animated").AddComponent<Animator>();
        ASSERT_TRUE(a.SetController(Chain({slowGo, openLate})));
        int left = 0;
        // The write comes before the frame's update, so an exit in the same frame gives left equal
        // to writeAt. If "a" is not left within 60 frames, left stays 0 and matches no case.
        for (int frame = 1; frame <= 60 && !left; ++frame) {
            if (frame == c.writeAt) c.write(a);
            local.Frame(kFrame);
            if (a.GetCurrentStateName() != "a") left = frame;
        }
        EXPECT_EQ(left, c.leavesAt);
        EXPECT_EQ(a.GetCurrentStateName(), c.to);
    }
}

TEST_F(AnimatorTest, LayersRunSideBySideOnSharedParameters) {
    auto c = Chain({OnTrigger("a", "b", "Go")});
    AnimatorLayer arms;
    arms.name = "Arms";
    // No default state is named, so this layer starts in "rest". The first layer does not test
    // Open and therefore stays in "a" when it changes.
    arms.states = {{"rest", "", "rest"}, {"chop", "", "chop"}};
    arms.transitions = {OnBool("rest", "chop", "Open", true), OnBool("chop", "rest", "Open", false)};
    c->layers.push_back(arms);
    Animator& a = Make(c);
    EXPECT_EQ(a.layerCount(), 2);
    a.SetBool("Open", true);
    Frames(1);
    EXPECT_EQ(a.GetCurrentStateName(0), "a");
    EXPECT_EQ(a.GetCurrentStateName(1), "chop");
    EXPECT_EQ(a.GetPose(1).pose, "chop");
    // Valid layer indices are 0 and 1 here; an index past the last layer yields an empty name.
    EXPECT_TRUE(a.GetCurrentStateName(2).empty());
}

TEST_F(AnimatorTest, AnimatorWithoutControllerDoesNothingQuietly) {
    Animator& a = scene.CreateObject("bare").AddComponent<Animator>();
    // Without a controller these names are not reported, unlike an unknown name on an animator
    // that has one.
    a.SetTrigger("Go");
    a.SetBool("Open", true);
    Frames(2);
    EXPECT_TRUE(a.GetCurrentStateName().empty());
    // The current state name is empty, but asking for the empty name must still not count as being
    // in a state.
    EXPECT_FALSE(a.IsInState(""));
    EXPECT_FALSE(a.GetBool("Open"));
    EXPECT_TRUE(Log::Errors().empty());
}

TEST_F(AnimatorTest, DestroyedAnimatorLeavesTheOthersRunning) {
    Animator& doomed = Make(Chain({OnTrigger("a", "b", "Go")}));
    Animator& kept = Make(Chain({OnTrigger("a", "b", "Go")}));
    Frames(1);
    // The destroyed animator was created before the kept one, so its removal must not make the
    // later one miss its updates.
    scene.DestroyImmediate(doomed.gameObject());
    kept.SetTrigger("Go");
    Frames(2);
    EXPECT_EQ(kept.GetCurrentStateName(), "b");
}

TEST_F(AnimatorTest, AnimatorBuiltHiddenStartsWhenFirstShown) {
    GameObject* holder = nullptr;
    Animator* a = nullptr;
    scene.Build([&](Scene& s) {
        holder = &s.CreateObject("holder");
        a = &holder->AddComponent<Animator>();
        // ASSERT_TRUE returns from the lambda alone, so a failure here skips the hiding below but
        // the rest of the test still runs.
        ASSERT_TRUE(a->SetController(Chain({OnTrigger("a", "b", "Go")})));
        holder->SetActive(false);
    });
    // Fired while hidden, so three frames pass without leaving "a".
    a->SetTrigger("Go");
    Frames(3);
    EXPECT_EQ(a->GetCurrentStateName(), "a");
    holder->SetActive(true);
    // Fired again because showing the object puts the parameters back to their defaults, which
    // drops the trigger set while it was hidden.
    a->SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(a->GetCurrentStateName(), "b");
}
