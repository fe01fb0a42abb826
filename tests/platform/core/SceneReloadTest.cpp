/*
 * Checks what a scene load destroys, what it keeps and when it happens. The fixture registers a
 * builder as scene 0 and loads it once, so a test starts with one built level and a build count of
 * 1. A further LoadScene(0) outside a frame takes effect at once, while one made from an Update
 * waits for the end of that frame. Refs are taken before the load and read after it, since plain
 * pointers would dangle.
 */
#include "Probe.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Counter : Component {
    int steps = 0;
};

// The count goes up before the wait, so it is 1 as soon as the sequence is started and grows by
// one per frame after that.
Sequence CountFrames(Counter& c) {
    for (;;) {
        ++c.steps;
        co_await NextFrame{};
    }
}

class ReloadFixture : public ::testing::Test {
protected:
    Scene scene;
    int builds = 0;
    void SetUp() override {
        // The builder runs again at each load, which is what makes builds a count of loads carried
        // out.
        scene.RegisterScene(0, [this](Scene& s) {
            ++builds;
            s.CreateObject("level").AddComponent<Counter>();
        });
        scene.LoadScene(0);
    }
};

}  // namespace

TEST_F(ReloadFixture, RefsToTheOldSceneReadNoneAfterAReload) {
    Counter* c = scene.FindObjectOfType<Counter>();
    ASSERT_NE(c, nullptr);
    Ref<Counter> old = c;
    Ref<GameObject> oldObject = &c->gameObject();
    scene.LoadScene(0);
    EXPECT_FALSE(old);
    EXPECT_FALSE(oldObject);
    // One build from SetUp and one from the reload above.
    EXPECT_EQ(builds, 2);
    EXPECT_NE(scene.FindObjectOfType<Counter>(), nullptr);
}

TEST_F(ReloadFixture, ReloadAskedForDuringAFrameHappensAtItsEnd) {
    struct Reloader : Component {
        void Update() override {
            scene().LoadScene(0);
            seen = scene().FindObjectOfType<Counter>() != nullptr;
        }
        bool seen = false;
    };
    Ref<Counter> old = scene.FindObjectOfType<Counter>();
    auto& r = scene.CreateObject("reloader").AddComponent<Reloader>();
    // Without this the reload would destroy the reloader too, and reading r.seen after the frame
    // would touch a dead object.
    scene.DontDestroyOnLoad(r.gameObject());
    scene.Frame(0.02f);
    EXPECT_TRUE(r.seen) << "the old scene stays until the frame ends";
    EXPECT_FALSE(old);
    EXPECT_EQ(builds, 2);
}

TEST_F(ReloadFixture, SurvivingObjectKeepsItsStateAndSequences) {
    auto& keeper = scene.CreateObject("keeper");
    auto& child = scene.CreateObject("child", &keeper.transform());
    auto& counter = child.AddComponent<Counter>();
    scene.DontDestroyOnLoad(child);  // marks its root
    counter.StartCoroutine(CountFrames(counter));
    Ref<Counter> ref = &counter;
    scene.Frame(0.02f);
    scene.LoadScene(0);
    scene.Frame(0.02f);
    scene.Frame(0.02f);
    ASSERT_TRUE(ref);
    // 1 from the start, 1 from the frame before the reload and 2 from the frames after it.
    EXPECT_EQ(ref->steps, 4);
}

TEST_F(ReloadFixture, UnloadRunsDisableThenDestroy) {
    static std::vector<std::string> log;
    scene.CreateObject("p").AddComponent<Probe>(log, "p");
    // Drops whatever creation logged, leaving just the entries of the unload.
    log.clear();
    scene.LoadScene(0);
    EXPECT_EQ(log, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
}

TEST_F(ReloadFixture, ReloadsLeaveNoObjectsBehind) {
    // Taken with one level already built, so a reload that frees the old level brings the count
    // back to this value.
    size_t live = Object::LiveCount();
    for (int i = 0; i < 50; ++i) scene.LoadScene(0);
    EXPECT_EQ(Object::LiveCount(), live);
}

TEST(Refs, ReadNoneOnceDestroyedAndNeverResolveToANewcomer) {
    Scene scene;
    auto& a = scene.CreateObject("a");
    Ref<GameObject> ra = &a;
    scene.DestroyImmediate(a);
    EXPECT_FALSE(ra);
    auto& b = scene.CreateObject("b");  // may take the freed slot
    EXPECT_FALSE(ra);
    EXPECT_EQ(Ref<GameObject>(&b).Get(), &b);
    Ref<GameObject> none;
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
}

TEST(Templates, EachCopyIsAFreshTreeWithItsOwnWiring) {
    struct Link : Component {
        Ref<GameObject> target;
    };
    // The function runs once per Instantiate, so the link is set to the part made in that same run
    // and not to one shared by the copies.
    Template t = [](Scene& s) -> GameObject& {
        auto& root = s.CreateObject("root");
        auto& part = s.CreateObject("part", &root.transform());
        root.AddComponent<Link>().target = &part;
        return root;
    };
    Scene scene;
    auto& a = scene.Instantiate(t, Vec3(1, 0, 0), Quat(1, 0, 0, 0));
    auto& b = scene.Instantiate(t, Vec3(2, 0, 0), Quat(1, 0, 0, 0));
    EXPECT_NE(a.GetComponent<Link>()->target.Get(), b.GetComponent<Link>()->target.Get());
    EXPECT_EQ(a.GetComponent<Link>()->target->transform().parent(), &a.transform());
    EXPECT_FLOAT_EQ(b.transform().position().x, 2);
}
