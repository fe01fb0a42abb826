/*
 * Checks when coroutines started on a component resume and what ends them. StartCoroutine runs the
 * body up to its first wait; after that, Scene::Frame resumes it once the wait is met: a time, the
 * next frame, a physics step or a child sequence. Deactivating or destroying the host object ends
 * its sequences for good, while disabling the component does not. The tests drive frames by hand
 * and read the outcome from a log or from step counters.
 */
#include "Probe.h"

#include "platform/core/Time.h"

#include <gtest/gtest.h>

using namespace platform;
using Log = std::vector<std::string>;

namespace {

struct Host : Component {};

// The time is cut to four characters, not rounded: 0.016667 is logged as "0.01".
Sequence Timeline(Log& log, float wait) {
    log.push_back("begin");
    co_await Wait{wait};
    log.push_back("after " + std::to_string(Time::time()).substr(0, 4));
}

// Steps are counted before the wait, so count steps are reached after count - 1 frames, and one
// frame more lets the loop run out and the sequence finish.
Sequence Counting(int& steps, int count) {
    for (int i = 0; i < count; ++i) {
        ++steps;
        co_await NextFrame{};
    }
}

class SequenceFixture : public ::testing::Test {
protected:
    // Declaration order matters: object is made from scene and host from object, and log is
    // destroyed after the scene whose sequences may hold a reference to it.
    Log log;
    Scene scene;
    GameObject& object = scene.CreateObject("host");
    Host& host = object.AddComponent<Host>();

    void RunFrames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) scene.Frame(dt);
    }
};

}  // namespace

TEST_F(SequenceFixture, FirstStepRunsInsideTheStartingCall) {
    host.StartCoroutine(Timeline(log, 1.0f));
    EXPECT_EQ(log, Log{"begin"});
}

TEST_F(SequenceFixture, GameTimeWaitEndsInTheFirstFrameThatReachesIt) {
    host.StartCoroutine(Timeline(log, 0.5f));
    RunFrames(29);  // 0.483 s
    EXPECT_EQ(log.size(), 1u);
    RunFrames(1);  // 0.5 s
    EXPECT_EQ(log, (Log{"begin", "after 0.50"}));
}

TEST_F(SequenceFixture, WaitEndsAfterTheFramesUpdate) {
    struct Marker : Component {
        Log* log;
        void Update() override { log->push_back("update"); }
    };
    auto& m = object.AddComponent<Marker>();
    m.log = &log;
    // Even a wait of zero suspends: the rest runs in the next frame, behind that frame's Update.
    host.StartCoroutine(Timeline(log, 0.0f));
    RunFrames(1);
    EXPECT_EQ(log, (Log{"begin", "update", "after 0.01"}));
}

TEST_F(SequenceFixture, OneFrameWaitEndsInTheNextFrame) {
    int steps = 0;
    host.StartCoroutine(Counting(steps, 3));
    EXPECT_EQ(steps, 1);
    RunFrames(1);
    EXPECT_EQ(steps, 2);
    RunFrames(1);
    EXPECT_EQ(steps, 3);
}

TEST_F(SequenceFixture, PhysicsStepWaitResumesAfterThePhysicsStep) {
    scene.System<StepMarker>().log = &log;
    // The log is a parameter and not a capture, because the lambda object is gone after this
    // statement while the coroutine still has to resume.
    host.StartCoroutine([](Log& l) -> Sequence {
        l.push_back("wait");
        co_await NextFixedStep{};
        l.push_back("resumed");
    }(log));
    RunFrames(1, 0.02f);
    EXPECT_EQ(log, (Log{"wait", "physics", "resumed"}));
}

TEST_F(SequenceFixture, PhysicsStepWaitWithoutAStepWaitsForOne) {
    scene.System<StepMarker>().log = &log;
    host.StartCoroutine([](Log& l) -> Sequence {
        co_await NextFixedStep{};
        l.push_back("resumed");
    }(log));
    RunFrames(1, 0.01f);  // half a step: no physics yet
    EXPECT_TRUE(log.empty());
    // The two halves add up to one physics step of 0.02 s.
    RunFrames(1, 0.01f);
    EXPECT_EQ(log, (Log{"physics", "resumed"}));
}

TEST_F(SequenceFixture, SeveralRunSideBySide) {
    int a = 0, b = 0;
    host.StartCoroutine(Counting(a, 5));
    host.StartCoroutine(Counting(b, 2));
    // The fifth frame is the one in which the first sequence leaves its loop, so none is left
    // running.
    RunFrames(5);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(scene.Sequences().RunningCount(), 0u);
}

TEST_F(SequenceFixture, HidingTheHostStopsItForGood) {
    int steps = 0;
    host.StartCoroutine(Counting(steps, 100));
    RunFrames(2);
    object.SetActive(false);
    RunFrames(2);
    object.SetActive(true);
    RunFrames(5);
    // One step at the start and two from the frames before hiding; showing the object again
    // resumes nothing.
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(scene.Sequences().RunningCount(), 0u);
}

TEST_F(SequenceFixture, HidingAParentStopsSequencesOfItsChildren) {
    auto& child = scene.CreateObject("child", &object.transform());
    auto& childHost = child.AddComponent<Host>();
    int steps = 0;
    childHost.StartCoroutine(Counting(steps, 100));
    // No frame passes between hiding and showing, so the sequence has to be ended by the
    // SetActive(false) call itself.
    object.SetActive(false);
    object.SetActive(true);
    RunFrames(3);
    EXPECT_EQ(steps, 1);
}

TEST_F(SequenceFixture, DisablingTheComponentDoesNotStopIt) {
    int steps = 0;
    host.StartCoroutine(Counting(steps, 3));
    host.SetEnabled(false);
    RunFrames(3);
    EXPECT_EQ(steps, 3);
}

TEST_F(SequenceFixture, DestroyingTheHostStopsIt) {
    int steps = 0;
    host.StartCoroutine(Counting(steps, 100));
    scene.Destroy(object);
    RunFrames(3);
    // The bound leaves room for one more step in the frame after Destroy is called.
    EXPECT_LE(steps, 2);
    EXPECT_EQ(scene.Sequences().RunningCount(), 0u);
}

TEST_F(SequenceFixture, StartingOnAHiddenObjectDoesNothing) {
    object.SetActive(false);
    // An id of 0 means nothing was started; the body does not run even up to its first wait.
    EXPECT_EQ(host.StartCoroutine(Timeline(log, 0.1f)), 0u);
    object.SetActive(true);
    RunFrames(10);
    EXPECT_TRUE(log.empty());
}

TEST_F(SequenceFixture, ASequenceThatHidesItsOwnHostEndsThere) {
    host.StartCoroutine([](GameObject& o, Log& l) -> Sequence {
        l.push_back("hide");
        // This happens inside the starting call, before the sequence has suspended for the first
        // time.
        o.SetActive(false);
        co_await NextFrame{};
        l.push_back("never");
    }(object, log));
    object.SetActive(true);
    RunFrames(3);
    EXPECT_EQ(log, Log{"hide"});
}

TEST_F(SequenceFixture, AwaitingAChildRunsItToItsEndFirst) {
    auto child = [](Log& l) -> Sequence {
        l.push_back("child begins");
        co_await Wait{0.1f};
        l.push_back("child ends");
    };
    // makeChild is taken by value, so the coroutine holds its own copy.
    host.StartCoroutine([](Log& l, auto makeChild) -> Sequence {
        l.push_back("parent");
        co_await makeChild(l);
        l.push_back("parent again");
    }(log, child));
    EXPECT_EQ(log, (Log{"parent", "child begins"}));
    // Six frames make 0.1 s; the parent goes on in the same frame in which the child ends.
    RunFrames(6);
    EXPECT_EQ(log, (Log{"parent", "child begins", "child ends", "parent again"}));
}

TEST_F(SequenceFixture, StopCoroutineEndsOnlyThatOne) {
    int a = 0, b = 0;
    uint64_t id = host.StartCoroutine(Counting(a, 10));
    host.StartCoroutine(Counting(b, 10));
    host.StopCoroutine(id);
    RunFrames(3);
    EXPECT_EQ(a, 1);
    // One step at the start and three from the frames; the stopped sequence keeps just its first.
    EXPECT_EQ(b, 4);
}

TEST_F(SequenceFixture, ThreeSecondWaitAtSixtyFramesEndsOnFrameOneHundredEighty) {
    int frames = 0;
    bool done = false;
    host.StartCoroutine([](bool& d) -> Sequence {
        co_await Wait{3.0f};
        d = true;
    }(done));
    // The limit of 400 ends the loop if the wait does not, so a failure shows as a wrong count and
    // not as a hang.
    while (!done && frames < 400) {
        scene.Frame(1 / 60.f);
        ++frames;
    }
    EXPECT_EQ(frames, 180);
}
