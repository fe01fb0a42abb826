/*
 * Checks when a scene calls the hooks of its components, and in what order. Probes write each hook
 * they receive to a log, the tests drive the scene by building, showing, hiding, destroying or
 * running frames, and then they compare the log with the exact sequence expected. The sequence for
 * a visible component is Awake and OnEnable on creation, Start in the next frame, then the fixed
 * steps and the update. The later tests change the scene from inside a hook and check that the
 * running pass still reaches the remaining components in creation order.
 */
#include "Probe.h"

#include <gtest/gtest.h>

using namespace platform;
using Log = std::vector<std::string>;

namespace {

// Matches by ending, so "Update" picks out both Update and FixedUpdate entries, while
// "b.FixedUpdate" narrows the result to one component.
std::vector<std::string> Filter(const Log& log, std::string_view hook) {
    std::vector<std::string> out;
    for (auto& l : log)
        if (l.ends_with(hook)) out.push_back(l);
    return out;
}

// Returns the log's size for a missing entry, which places it after any entry that is present. A
// Start that never ran therefore cannot pass as an early one.
size_t IndexOf(const Log& log, const std::string& entry) {
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i] == entry) return i;
    return log.size();
}

}  // namespace

TEST(Lifecycle, EveryCreationStepOfABuildRunsBeforeAnyStartStep) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    scene.Build([&](Scene& s) {
        s.CreateObject("a").AddComponent<Probe>(log, "a");
        s.CreateObject("b").AddComponent<Probe>(log, "b");
        EXPECT_TRUE(log.empty()) << "creation steps must wait for the build to finish";
    });
    // Each component gets Awake and OnEnable as a pair before the next one has its turn; the
    // Awakes are not all run first.
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"}));
    scene.Frame(1 / 60.f);
    EXPECT_EQ(Filter(log, "Start"), (Log{"a.Start", "b.Start"}));
}

TEST(Lifecycle, StartRunsBeforeTheFirstFixedStepAndFrame) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    auto& p = scene.CreateObject("a").AddComponent<Probe>(log, "a");
    p.recordFrames = true;
    // 0.02 s is exactly one fixed step, so FixedUpdate appears once.
    scene.Frame(0.02f);
    EXPECT_EQ(log, (Log{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update"}));
}

TEST(Lifecycle, CopyMadeWhileActiveIsCreatedAndEnabledInsideTheCall) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    // A template is a function that builds the objects in the scene it is given and returns the
    // root of the copy.
    Template t = [&](Scene& s) -> GameObject& {
        auto& root = s.CreateObject("copy");
        root.AddComponent<Probe>(log, "copy");
        s.CreateObject("child", &root.transform()).AddComponent<Probe>(log, "child");
        return root;
    };
    scene.Instantiate(t);
    EXPECT_EQ(log, (Log{"copy.Awake", "copy.OnEnable", "child.Awake", "child.OnEnable"}));
}

TEST(Lifecycle, CopiesMadeDuringASceneBuildJoinItsCreationPass) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    Template t = [&](Scene& s) -> GameObject& {
        auto& o = s.CreateObject("copy");
        o.AddComponent<Probe>(log, "copy");
        return o;
    };
    scene.Build([&](Scene& s) {
        s.CreateObject("first").AddComponent<Probe>(log, "first");
        // Outside a build Instantiate runs the creation hooks before it returns. Inside one they
        // wait with the rest, as the empty log shows.
        s.Instantiate(t);
        EXPECT_TRUE(log.empty());
    });
    EXPECT_EQ(Filter(log, "Awake"), (Log{"first.Awake", "copy.Awake"}));
}

TEST(Lifecycle, ObjectHiddenRightAfterCreationStartsWhenFirstShown) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    auto& o = scene.CreateObject("tree");
    auto& p = o.AddComponent<Probe>(log, "tree");
    // Awake and OnEnable have already run inside AddComponent, so only Start is still owed when
    // the object is hidden.
    o.SetActive(false);
    for (int i = 0; i < 5; ++i) scene.Frame(0.02f);
    EXPECT_EQ(Filter(log, "Start"), Log{});
    EXPECT_EQ(p.fixedUpdates + p.updates, 0);
    o.SetActive(true);
    p.recordFrames = true;
    scene.Frame(0.02f);
    EXPECT_LT(IndexOf(log, "tree.Start"), IndexOf(log, "tree.FixedUpdate"));
}

TEST(Lifecycle, ObjectBuiltHiddenIsCreatedOnlyWhenFirstShown) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    GameObject* hidden = nullptr;
    scene.Build([&](Scene& s) {
        hidden = &s.CreateObject("upper");
        hidden->AddComponent<Probe>(log, "upper");
        // Hiding the object before the build ends keeps it out of the creation pass, so even Awake
        // is put off. SetActive(true) then runs both creation hooks before it returns.
        hidden->SetActive(false);
    });
    scene.Frame(0.02f);
    EXPECT_TRUE(log.empty());
    hidden->SetActive(true);
    EXPECT_EQ(log, (Log{"upper.Awake", "upper.OnEnable"}));
}

TEST(Lifecycle, HidingAndShowingRunDisableAndEnableDownTheTree) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    auto& parent = scene.CreateObject("parent");
    parent.AddComponent<Probe>(log, "parent");
    auto& child = scene.CreateObject("child", &parent.transform());
    child.AddComponent<Probe>(log, "child");
    auto& hiddenChild = scene.CreateObject("hiddenChild", &parent.transform());
    hiddenChild.AddComponent<Probe>(log, "hiddenChild");
    hiddenChild.SetActive(false);
    // Drops the creation entries and the OnDisable that hiding hiddenChild has just caused.
    log.clear();

    parent.SetActive(false);
    // The parent comes before its child. hiddenChild was already disabled, so it is not told
    // again.
    EXPECT_EQ(log, (Log{"parent.OnDisable", "child.OnDisable"}));
    EXPECT_FALSE(child.activeInHierarchy());
    // activeSelf is the object's own switch, which hiding a parent leaves alone; activeInHierarchy
    // takes the ancestors into account as well.
    EXPECT_TRUE(child.activeSelf());
    log.clear();
    parent.SetActive(false);  // no change, no hooks
    EXPECT_TRUE(log.empty());
    parent.SetActive(true);
    EXPECT_EQ(log, (Log{"parent.OnEnable", "child.OnEnable"}));
    // Its own switch is still off, so showing the parent neither reveals it nor runs its OnEnable.
    EXPECT_FALSE(hiddenChild.activeInHierarchy());
}

TEST(Lifecycle, SwitchingAComponentRunsItsOwnHooksOnly) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    auto& o = scene.CreateObject("o");
    auto& a = o.AddComponent<Probe>(log, "a");
    o.AddComponent<Probe>(log, "b");
    log.clear();
    a.SetEnabled(false);
    // Repeating the current state runs no hook, hence the single OnDisable. Probe b on the same
    // object logs nothing either.
    a.SetEnabled(false);
    EXPECT_EQ(log, Log{"a.OnDisable"});
    scene.Frame(0.02f);
    EXPECT_EQ(a.updates, 0);
    a.SetEnabled(true);
    EXPECT_EQ(log.back(), "a.OnEnable");
}

TEST(Lifecycle, DestroyWaitsForTheEndOfTheFrameAndImmediateDoesNot) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    auto& late = scene.CreateObject("late");
    late.AddComponent<Probe>(log, "late");
    auto& now = scene.CreateObject("now");
    now.AddComponent<Probe>(log, "now");
    // A Ref turns false once its object is destroyed, so the test can ask about both objects
    // afterwards without touching the old references.
    Ref<GameObject> lateRef = &late, nowRef = &now;
    scene.Frame(0.02f);
    log.clear();

    scene.Destroy(late);
    EXPECT_TRUE(lateRef) << "a plain destroy keeps the object until the end of the frame";
    scene.DestroyImmediate(now);
    EXPECT_FALSE(nowRef);
    // No entry for late yet: a plain destroy puts off its OnDisable as well as its OnDestroy.
    EXPECT_EQ(log, (Log{"now.OnDisable", "now.OnDestroy"}));
    scene.Frame(0.02f);
    EXPECT_FALSE(lateRef);
    EXPECT_EQ(log, (Log{"now.OnDisable", "now.OnDestroy", "late.OnDisable", "late.OnDestroy"}));
}

TEST(Lifecycle, DestroyingAParentDestroysItsChildren) {
    Scene scene;
    auto& parent = scene.CreateObject("parent");
    auto& child = scene.CreateObject("child", &parent.transform());
    Ref<GameObject> childRef = &child;
    Ref<Component> componentRef = &child.AddComponent<Component>();
    scene.DestroyImmediate(parent);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST(Lifecycle, FixedStepsFollowGameTimeAndAreCapped) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    auto& p = scene.CreateObject("o").AddComponent<Probe>(log, "o");
    for (int i = 0; i < 60; ++i) scene.Frame(1 / 60.f);
    // A frame of 1/60 s is shorter than a step of 0.02 s, so time is carried over between frames:
    // 50 steps are spread over 60 frames, while Update runs in each frame.
    EXPECT_EQ(p.fixedUpdates, 50) << "one second at 0.02 s per step";
    EXPECT_EQ(p.updates, 60);
    // Ten seconds would need 500 steps of 0.02 s, but one frame runs at most maxFixedStepsPerFrame
    // of them.
    scene.Frame(10.0f);  // a long stall does not spiral
    EXPECT_EQ(p.fixedUpdates, 50 + scene.maxFixedStepsPerFrame);
}

TEST(Lifecycle, FindsOnlyShownObjectsUnlessAskedForHiddenOnes) {
    Log log;  // outlives the scene, whose teardown still logs
    Scene scene;
    auto& o = scene.CreateObject("o");
    auto& p = o.AddComponent<Probe>(log, "o");
    o.SetActive(false);
    EXPECT_EQ(scene.FindObjectOfType<Probe>(), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<Probe>(true), &p);
    EXPECT_EQ(scene.Find("o"), nullptr);
}

TEST(Lifecycle, ACreationStepMayDestroyItsOwnObjectAtOnce) {
    // A duplicate of something unique removes itself while it is being created.
    struct SelfRemover : Component {
        // The object is destroyed while its own Awake is still on the call stack.
        void Awake() override { scene().DestroyImmediate(gameObject()); }
    };
    Log log;
    Scene scene;
    scene.Build([&](Scene& s) {
        auto& dup = s.CreateObject("duplicate");
        dup.AddComponent<SelfRemover>();
        // Sits behind the remover on the same object, so it is gone before its turn comes. It
        // never gets Awake, and the log below shows no OnDestroy for it either.
        dup.AddComponent<Probe>(log, "after");
        s.CreateObject("other").AddComponent<Probe>(log, "other");
    });
    EXPECT_EQ(log, (Log{"other.Awake", "other.OnEnable"}));
    EXPECT_EQ(scene.Find("duplicate"), nullptr);
    // One more frame shows that the removal left no trace in the pending starts: other still gets
    // its Start.
    scene.Frame(0.02f);
    EXPECT_EQ(log.back(), "other.Start");
}

TEST(Lifecycle, AnEnableStepMayDestroyAnotherObjectBeingShown) {
    struct Remover : Component {
        Ref<GameObject> victim;
        void OnEnable() override {
            if (victim) scene().DestroyImmediate(*victim);
        }
    };
    Log log;
    Scene scene;
    auto& parent = scene.CreateObject("parent");
    auto& a = scene.CreateObject("a", &parent.transform());
    auto& b = scene.CreateObject("b", &parent.transform());
    b.AddComponent<Probe>(log, "b");
    // Hiding the parent first holds back the remover's OnEnable. On a visible object it would run
    // inside AddComponent, before victim is assigned.
    parent.SetActive(false);
    a.AddComponent<Remover>().victim = &b;
    log.clear();
    parent.SetActive(true);
    // The remover on a is enabled first and destroys b before b's turn. b was created earlier, so
    // it gets OnDestroy, but it was not enabled again, so there is neither OnEnable nor OnDisable.
    EXPECT_EQ(log, (Log{"b.OnDestroy"}));
}

namespace {

// Has only a FixedUpdate; its Update is the empty base one.
class StepOnly : public Component {
public:
    explicit StepOnly(Log& log) : m_log(log) {}
    void FixedUpdate() override { m_log.push_back(gameObject().name + ".FixedUpdate"); }

private:
    // A reference, so the log has to outlive the component.
    Log& m_log;
};

// Destroys another object at once from inside its own FixedUpdate.
class Destroyer : public Component {
public:
    Ref<GameObject> victim;
    void FixedUpdate() override {
        // Get returns null while victim is unset or after it has been destroyed, so the steps
        // before and after the kill do nothing.
        if (GameObject* v = victim.Get()) scene().DestroyImmediate(*v);
    }
};

// An override can never reach the empty base hook, which would take it off the hook's list.
template <class T>
concept CallsBaseUpdate = requires(T& t) {
    // Inside a requires expression a call that is not allowed makes the concept false instead of
    // stopping the build.
    t.Component::Update();
};
template <class T>
concept CallsBaseFixedUpdate = requires(T& t) {
    t.Component::FixedUpdate();
};
// Compilation fails here if the base hooks ever become callable from outside through one of these
// components.
static_assert(!CallsBaseUpdate<Probe> && !CallsBaseFixedUpdate<Probe>);
static_assert(!CallsBaseUpdate<StepOnly> && !CallsBaseFixedUpdate<StepOnly>);

}  // namespace

// Components that leave a hook's list (their hook is empty) or are destroyed during a pass leave the others
// called in creation order, every step, however often their own hook does nothing.
TEST(Lifecycle, HookListsKeepCreationOrderAsComponentsLeaveThem) {
    Log log;
    Scene scene;
    auto& a = scene.CreateObject("a").AddComponent<Probe>(log, "a");
    scene.CreateObject("b").AddComponent<StepOnly>(log);
    // Created between b and v, so in each fixed pass it acts after b and just before v would be
    // called.
    auto& destroyer = scene.CreateObject("d").AddComponent<Destroyer>();
    GameObject& victim = scene.CreateObject("v");
    auto& v = victim.AddComponent<Probe>(log, "v");
    auto& c = scene.CreateObject("c").AddComponent<Probe>(log, "c");
    a.recordFrames = v.recordFrames = c.recordFrames = true;
    scene.Frame(0.02f);
    // The fixed steps of all components come before the first update. b has no Update entry
    // because its Update is the empty base one.
    EXPECT_EQ(Filter(log, "Update"), (Log{"a.FixedUpdate", "b.FixedUpdate", "v.FixedUpdate", "c.FixedUpdate",
                                          "a.Update", "v.Update", "c.Update"}));
    log.clear();
    // During the next fixed pass v is destroyed before its turn. It gets neither hook in that
    // frame, and c right behind it is neither skipped nor called twice. The reference v must not
    // be used after that.
    destroyer.victim = &victim;
    scene.Frame(0.02f);
    EXPECT_EQ(Filter(log, "Update"),
              (Log{"a.FixedUpdate", "b.FixedUpdate", "c.FixedUpdate", "a.Update", "c.Update"}));
    log.clear();
    for (int i = 0; i < 10; ++i) scene.Frame(0.02f);
    // One frame, then the one with the kill, then ten more: 12 frames of one step each.
    EXPECT_EQ(a.fixedUpdates, 12);
    EXPECT_EQ(c.updates, 12);
    EXPECT_EQ(Filter(log, "b.FixedUpdate").size(), 10u);
}

// Destroyed objects leave empty slots that the scene takes out only now and then; until it does, lookups,
// counts and hooks behave as if the slots were gone, and objects made later still come after the older ones.
TEST(Lifecycle, ScenesWithEmptySlotsFindCountAndCallAsWithout) {
    Log log;
    Scene scene;
    std::vector<GameObject*> crowd;
    for (int i = 0; i < 12; ++i) crowd.push_back(&scene.CreateObject("crowd"));
    auto& first = scene.CreateObject("first").AddComponent<Probe>(log, "first");
    GameObject& gone = scene.CreateObject("gone");
    gone.AddComponent<Probe>(log, "gone");
    first.recordFrames = true;
    scene.Frame(0.02f);
    scene.Destroy(gone);
    // Removes one from the middle of the crowd, so the empty slots are not just at the end.
    scene.Destroy(*crowd[3]);
    scene.Frame(0.02f);
    // Created after the two removals, yet it must still be called after first and not take an
    // earlier place.
    auto& later = scene.CreateObject("later").AddComponent<Probe>(log, "later");
    later.recordFrames = true;
    log.clear();
    scene.Frame(0.02f);
    EXPECT_EQ(Filter(log, "Update"),
              (Log{"first.FixedUpdate", "later.FixedUpdate", "first.Update", "later.Update"}));
    // Twelve in the crowd plus first, gone and later make 15, less the two destroyed. None has a
    // parent, so the count of root objects below is the same.
    EXPECT_EQ(scene.ObjectCount(), 13u);
    EXPECT_EQ(scene.Find("gone"), nullptr);
    EXPECT_EQ(scene.Find("later"), &later.gameObject());
    EXPECT_EQ(scene.FindObjectsOfType<Probe>().size(), 2u);
    EXPECT_EQ(scene.RootObjects().size(), 13u);
}
