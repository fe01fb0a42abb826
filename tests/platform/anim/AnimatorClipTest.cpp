/*
 * Plays keyframe clips on a small object tree and checks where the parts stand after a set number
 * of frames. The ClipTest cases put their clips into a controller, hand it to Make and advance the
 * scene at 60 frames a second, so 30 frames are half a second of clip time. Expected values come
 * from interpolating between keys by hand. The last test samples tracks directly, with no scene or
 * controller.
 */
#include "AnimatorFixture.h"

#include <cmath>

using namespace animtest;

namespace {

using P = AnimatedProperty;

// A tree: the animated root with a top part and a holder of two log pieces.
class ClipTest : public AnimatorTest {
protected:
    // Members are built in declaration order after the base's scene, so a parent has to stand
    // above its children here.
    GameObject& root = scene.CreateObject("tree");
    GameObject& top = scene.CreateObject("Top", &root.transform());
    GameObject& logs = scene.CreateObject("Logs", &root.transform());
    GameObject& log1 = scene.CreateObject("Log1", &logs.transform());
    GameObject& log2 = scene.CreateObject("Log2", &logs.transform());

    // "stand" (no clip) goes to "fall" on "Hit"; a controller with one clip-playing default state otherwise.
    static std::shared_ptr<AnimatorController> Felling(AnimationClip clip) {
        auto c = std::make_shared<AnimatorController>();
        c->name = "tree";
        c->parameters = {{"Hit"}};
        // The "fall" state finds its clip by this name, so whatever name the test gave the clip is
        // overwritten.
        clip.name = "fall";
        c->clips = {std::move(clip)};
        AnimatorLayer layer;
        layer.states = {{"stand", "", "stand"}, {"fall", "fall", "fall"}};
        layer.transitions = {OnTrigger("stand", "fall", "Hit")};
        c->layers = {layer};
        return c;
    }
    static std::shared_ptr<AnimatorController> Playing(AnimationClip clip) {
        auto c = std::make_shared<AnimatorController>();
        c->name = "clip";
        clip.name = "play";
        c->clips = {std::move(clip)};
        AnimatorLayer layer;
        // The single state is also the default, so the clip runs as soon as the controller is set
        // and no frame is spent on a trigger.
        layer.states = {{"play", "play", ""}};
        c->layers = {layer};
        return c;
    }
};

}  // namespace

TEST_F(ClipTest, ClipMovesAndTurnsAChildAndLeavesItWhereTheClipEnded) {
    AnimationClip fall;
    fall.tracks = {Track("Top", P::LocalPosition, {{0, {0, 0, 0}}, {0.5f, {0, -1, 2}}}),
                   Track("Top", P::LocalEulerAngles, {{0, {0, 0, 0}}, {0.5f, {90, 0, 0}}})};
    Animator& a = Make(Felling(fall), &root);
    Frames(5);
    ExpectNear(top.transform().localPosition(), {0, 0, 0});
    a.SetTrigger("Hit");
    Frames(1);  // enters "fall" at its start
    // 15 frames are 0.25 s, half of the 0.5 s clip, hence half of (0, -1, 2). The 30 after that go
    // past the last key.
    Frames(15);
    ExpectNear(top.transform().localPosition(), {0, -0.5f, 1}, 0.01f);
    Frames(30);
    ExpectNear(top.transform().localPosition(), {0, -1, 2});
    ExpectNear(top.transform().forward(), {0, -1, 0});  // pitched 90 degrees: facing down
    EXPECT_EQ(a.GetCurrentStateName(), "fall");

    // Game code moves the part after the clip has ended; the finished clip no longer holds it.
    top.transform().SetLocalPosition({3, 3, 3});
    Frames(10);
    ExpectNear(top.transform().localPosition(), {3, 3, 3});
}

TEST_F(ClipTest, LoopingClipStartsOverAtItsEnd) {
    AnimationClip spin;
    spin.loop = true;
    spin.tracks = {Track("Top", P::LocalPosition, {{0, {0, 0, 0}}, {0.5f, {1, 0, 0}}})};
    Make(Playing(spin), &root);
    Frames(45);  // 0.75 s: a quarter second into the second pass
    // 0.75 s wraps to 0.25 s of a 0.5 s clip, so x is 0.5. One frame moves x by about 0.033, so
    // the 0.02 tolerance also catches a slip of a single frame.
    EXPECT_NEAR(top.transform().localPosition().x, 0.5f, 0.02f);
}

TEST_F(ClipTest, ClipShowsAndHidesChildrenAndPutsReusedPiecesBack) {
    AnimationClip drop;
    // Active keys carry visibility in x: 1 shows the object, 0 hides it.
    drop.tracks = {Track("Logs/Log1", P::Active, {{0, {1, 0, 0}}, {0.3f, {0, 0, 0}}}),
                   Track("Logs/Log2", P::Active, {{0, {0, 0, 0}}, {0.3f, {1, 0, 0}}}),
                   Track("Logs/Log1", P::LocalPosition, {{0, {0, 1, 0}}, {0.3f, {0, 0, 2}}})};
    Animator& a = Make(Playing(drop), &root);
    // Switched off so that the test can displace the piece by hand; switching on again restarts
    // the default state and so replays the clip from its first keys.
    a.SetEnabled(false);
    // A piece that reached its racer last time: hidden and far away.
    log1.SetActive(false);
    log1.transform().SetLocalPosition({50, 0, 50});

    a.SetEnabled(true);
    Frames(1);
    EXPECT_TRUE(log1.activeSelf());
    EXPECT_FALSE(log2.activeSelf());
    ExpectNear(log1.transform().localPosition(), {0, 1, 0}, 0.2f);
    Frames(20);  // past 0.3 s
    EXPECT_FALSE(log1.activeSelf());
    EXPECT_TRUE(log2.activeSelf());
    ExpectNear(log1.transform().localPosition(), {0, 0, 2});

    a.SetEnabled(false);
    Frames(10);
    EXPECT_FALSE(log1.activeSelf());
    EXPECT_TRUE(log2.activeSelf());
}

TEST_F(ClipTest, SwitchingOffMidScatterLeavesPiecesLyingAndSwitchingOnReplaysIt) {
    GameObject& racer = scene.CreateObject("racer");
    GameObject& holder = scene.CreateObject("DropAbleHolder", &racer.transform());
    std::vector<GameObject*> pieces;
    AnimationClip scatter;
    for (int i = 0; i < 3; ++i) {
        std::string name = "Piece" + std::to_string(i);
        pieces.push_back(&scene.CreateObject(name, &holder.transform()));
        // Pieces 0, 1 and 2 end at x = -2, 0 and 2, all at z = 2, so half way the last one is at
        // (1, 0, 1).
        scatter.tracks.push_back(Track(name, P::LocalPosition,
                                       {{0, {0, 0, 0}}, {0.6f, {2.0f * static_cast<float>(i - 1), 0, 2}}}));
    }
    Animator& a = Make(Playing(scatter), &holder);
    Frames(18);  // half way
    a.SetEnabled(false);
    std::vector<Vec3> lying;
    for (GameObject* p : pieces) lying.push_back(p->transform().position());
    ExpectNear(lying[2], {1, 0, 1}, 0.05f);

    // The racer stands up and runs on; the holder stays behind where it was.
    holder.transform().SetParent(nullptr, true);
    racer.transform().SetPosition({10, 0, 10});
    Frames(30);
    for (size_t i = 0; i < pieces.size(); ++i) ExpectNear(pieces[i]->transform().position(), lying[i]);

    // Passing false keeps the local values instead; zeroing the position next puts the holder back
    // on the racer before the replay.
    holder.transform().SetParent(&racer.transform(), false);
    holder.transform().SetLocalPosition({0, 0, 0});
    a.SetEnabled(true);
    Frames(1);
    // One frame is 1/36 of the clip, so a piece has moved at most about 0.056 along an axis,
    // within the 0.1 allowed.
    for (GameObject* p : pieces) ExpectNear(p->transform().localPosition(), {0, 0, 0}, 0.1f);
}

TEST_F(ClipTest, CrossFadeMovesFromTheSourceTowardsTheDestination) {
    auto c = std::make_shared<AnimatorController>();
    c->name = "fade";
    c->parameters = {{"Go"}};
    // A track with one key holds that value throughout, so x shows the blend alone: 0 is all
    // "left", 2 is all "right".
    AnimationClip left{"left", false, {Track("Top", P::LocalPosition, {{0, {0, 0, 0}}})}};
    AnimationClip right{"right", false, {Track("Top", P::LocalPosition, {{0, {2, 0, 0}}})}};
    c->clips = {left, right};
    AnimatorLayer layer;
    layer.states = {{"left", "left", ""}, {"right", "right", ""}};
    layer.transitions = {OnTrigger("left", "right", "Go", 0.2f)};
    c->layers = {layer};
    Animator& a = Make(c, &root);
    Frames(2);
    a.SetTrigger("Go");
    float last = top.transform().localPosition().x;
    EXPECT_EQ(last, 0.0f);
    Frames(1);
    // A 0.2 s fade takes about 12 frames; the cap of 30 keeps a fade that does not end from
    // hanging the test.
    for (int i = 0; i < 30 && a.IsInTransition(); ++i) {
        Frames(1);
        float x = top.transform().localPosition().x;
        // The frame that ends the fade is left out of the bounds, because x then equals 2.
        if (a.IsInTransition()) {
            EXPECT_GT(x, last);
            EXPECT_LT(x, 2.0f);
        }
        last = x;
    }
    EXPECT_FALSE(a.IsInTransition());
    EXPECT_FLOAT_EQ(top.transform().localPosition().x, 2.0f);
}

TEST_F(ClipTest, AngleKeysTurnThePathTheyDescribeNotTheShortWay) {
    AnimationClip turn;
    turn.tracks = {Track("Top", P::LocalEulerAngles, {{0, {0, 0, 0}}, {1, {0, 270, 0}}})};
    Make(Playing(turn), &root);
    Frames(30);  // half way: 135 degrees, not -45
    float s = std::sqrt(0.5f);
    // A yaw of 135 degrees faces (sin 135, 0, cos 135), about (0.707, 0, -0.707). The short way
    // round would give both signs reversed.
    ExpectNear(top.transform().forward(), {s, 0, -s}, 0.03f);
}

TEST_F(ClipTest, EmptyPathDrivesTheAnimatorsOwnObject) {
    AnimationClip pop;
    pop.tracks = {Track("", P::LocalScale, {{0, {0, 0, 0}}, {0.2f, {1, 1, 1}}})};
    Make(Playing(pop), &root);
    Frames(6);
    EXPECT_NEAR(root.transform().localScale().x, 0.5f, 0.02f);
    Frames(10);
    ExpectNear(root.transform().localScale(), {1, 1, 1});
}

TEST_F(ClipTest, MissingPathIsReportedOnceAndTheOtherTracksStillPlay) {
    AnimationClip clip;
    clip.loop = true;
    clip.tracks = {Track("Logs/Log9", P::LocalPosition, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}),
                   Track("Top", P::LocalPosition, {{0, {0, 0, 0}}, {1, {1, 0, 0}}})};
    Make(Playing(clip), &root);
    Frames(30);
    EXPECT_NEAR(top.transform().localPosition().x, 0.5f, 0.02f);
    // The unresolved path goes through 30 updates but may add just one error, while the Top track
    // still reaches 0.5 at half a second.
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("Logs/Log9"), std::string::npos) << Log::Errors()[0];
}

TEST_F(ClipTest, LaterLayerWinsWhereBothDriveTheSameObject) {
    // Playing renames this clip to "play", so the empty name given here does not matter. Both
    // clips loop over a constant value, so neither ends while the two layers compete.
    auto c = Playing({"", true, {Track("Top", P::LocalPosition, {{0, {1, 0, 0}}, {1, {1, 0, 0}}})}});
    c->clips.push_back({"over", true, {Track("Top", P::LocalPosition, {{0, {5, 0, 0}}, {1, {5, 0, 0}}})}});
    AnimatorLayer overLayer;
    overLayer.name = "Over";
    overLayer.states = {{"over", "over", ""}};
    c->layers.push_back(overLayer);
    Make(c, &root);
    Frames(3);
    EXPECT_FLOAT_EQ(top.transform().localPosition().x, 5.0f);
}

TEST(AnimationTrack, SamplesLinearlyBetweenKeysAndHoldsOutside) {
    AnimationTrack move{
        "", AnimatedProperty::LocalPosition, {{0.5f, {0, 0, 0}}, {1.0f, {4, 0, 0}}, {2.0f, {4, 2, 0}}}};
    struct Case {
        float time;
        Vec3 value;
    };
    // Time 0 lies before the first key and 9 after the last, so they give the end values. 0.75 is
    // midway between the keys at 0.5 and 1.0, which makes x 2.
    for (Case c : {Case{0, {0, 0, 0}}, Case{0.75f, {2, 0, 0}}, Case{1.0f, {4, 0, 0}}, Case{1.5f, {4, 1, 0}},
                   Case{9, {4, 2, 0}}}) {
        SCOPED_TRACE(c.time);
        ExpectNear(move.Sample(c.time), c.value);
    }
    AnimationTrack show{"", AnimatedProperty::Active, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}};
    EXPECT_EQ(show.Sample(0.99f).x, 0.0f) << "visibility steps; it does not fade";
    EXPECT_EQ(show.Sample(1.0f).x, 1.0f);
}
