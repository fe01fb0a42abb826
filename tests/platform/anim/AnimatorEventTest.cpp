/*
 * Checks that events placed on an animation clip reach the receivers on the animator's own object,
 * at the right frame and once per entry into the state. Tests build a small controller, set its
 * trigger, step frames and compare what the listeners kept. The last test needs no scene: it asks
 * a clip directly for its length and for the errors in its events.
 */
#include "AnimatorFixture.h"

using namespace animtest;

namespace {

/// Keeps the functions the animator sent, in order.
class Listener : public Component, public AnimationEventReceiver {
public:
    std::vector<std::string> heard;
    void OnAnimationEvent(std::string_view function) override { heard.emplace_back(function); }
};

// "idle" goes to "swing" on "Go" (from any state, again from "swing" too); the swing's clip has `events`.
class EventTest : public AnimatorTest {
protected:
    static std::shared_ptr<AnimatorController> Swinging(std::vector<AnimationEvent> events) {
        auto c = std::make_shared<AnimatorController>();
        c->name = "racer";
        c->parameters = {{"Go"}};
        AnimationClip swing;
        swing.name = "swing";
        swing.events = std::move(events);
        // The braces copy the clip, so its events must be in place by now: a change to the local
        // afterwards would not reach the controller. The same holds for the layer below.
        c->clips = {swing};
        AnimatorLayer layer;
        layer.states = {{"idle", "", "idle"}, {"swing", "swing", "swing"}};
        layer.transitions = {FromAnyState("swing", "Go", true)};
        c->layers = {layer};
        return c;
    }
};

}  // namespace

TEST_F(EventTest, AnEventIsSentOnceWhenThePlaybackReachesIt) {
    GameObject& racer = scene.CreateObject("racer");
    auto& listener = racer.AddComponent<Listener>();
    Animator& a = Make(Swinging({{0, "Blow"}, {0.1f, "Late"}}), &racer);
    // These frames pass before the trigger is set, so an event at time 0 sent too early would
    // show.
    Frames(3);
    EXPECT_TRUE(listener.heard.empty()) << "no event before the state is entered";
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"Blow"}))
        << "an event at 0 goes in the frame of entry";
    Frames(5);  // 1/12 s in: the later event not yet
    EXPECT_EQ(listener.heard.size(), 1u);
    // Five frames make 1/12 s, so one is 1/60 s. Seven frames after entry the playback is at about
    // 0.117 s, past the event at 0.1 s.
    Frames(2);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"Blow", "Late"}));
    Frames(30);
    EXPECT_EQ(listener.heard.size(), 2u) << "an event is sent once per entry";
    a.SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"Blow", "Late", "Blow"}))
        << "entered again, sent again";
}

TEST_F(EventTest, EventsGoOnlyToReceiversOnTheAnimatorsObject) {
    GameObject& racer = scene.CreateObject("racer");
    GameObject& child = scene.CreateObject("child", &racer.transform());
    GameObject& other = scene.CreateObject("other");
    auto& own = racer.AddComponent<Listener>();
    // Two receivers on one object: both must hear the event, not just the first one found.
    auto& second = racer.AddComponent<Listener>();
    auto& below = child.AddComponent<Listener>();
    auto& elsewhere = other.AddComponent<Listener>();
    Make(Swinging({{0, "Blow"}}), &racer).SetTrigger("Go");
    Frames(1);
    EXPECT_EQ(own.heard.size(), 1u);
    EXPECT_EQ(second.heard.size(), 1u);
    EXPECT_TRUE(below.heard.empty());
    EXPECT_TRUE(elsewhere.heard.empty());
}

TEST(AnimationEvents, ABrokenEventIsNamedAndAnEventCountsInTheLength) {
    AnimationClip clip;
    clip.name = "swing";
    clip.events = {{0.4f, "Blow"}};
    EXPECT_TRUE(clip.Validate().empty());
    // The clip is given nothing but this event, so the length of 0.4 s comes from the event's
    // time.
    EXPECT_FLOAT_EQ(clip.Length(), 0.4f);

    struct Case {
        const char* what;
        bool loop;
        std::vector<AnimationEvent> events;
        const char* message;
    };
    // Each row breaks a single rule and keeps the others, because the loop expects exactly one
    // error. The row out of order, for instance, has valid times and named functions.
    const Case cases[] = {
        {"no function", false, {{0, ""}}, "names no function"},
        {"a negative time", false, {{-1, "Blow"}}, "times are seconds from 0 on"},
        {"out of order", false, {{0.3f, "Blow"}, {0.1f, "Late"}}, "comes before the event ahead of it"},
        {"on a loop", true, {{0, "Blow"}}, "only a clip that plays once has them"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimationClip broken;
        broken.name = "swing";
        broken.loop = c.loop;
        broken.events = c.events;
        const auto errors = broken.Validate();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
}
