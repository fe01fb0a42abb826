/*
 * Checks the transform hierarchy and the math helpers under it. The conventions are fixed first:
 * +Z is forward, angles are in degrees, and a yaw of 90 turns forward to +X. Later tests build
 * small trees and check how world values, active state, versions and watcher calls follow writes
 * to a transform or to those above it. The tables of writes near the end are sequences, not
 * independent cases: each write acts on the tree as the earlier ones left it, so their order must
 * be kept.
 */
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;

namespace {

void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

}  // namespace

TEST(Transform, YawZeroFacesPlusZAndNinetyFacesPlusX) {
    struct Case {
        float yaw;
        Vec3 forward;
    };
    for (Case c : {Case{0, {0, 0, 1}}, Case{90, {1, 0, 0}}, Case{180, {0, 0, -1}}, Case{-90, {-1, 0, 0}}}) {
        SCOPED_TRACE(c.yaw);
        ExpectNear(math::FromEuler({0, c.yaw, 0}) * math::Forward(), c.forward);
    }
}

TEST(Transform, EulerAnglesRoundTrip) {
    for (Vec3 e : {Vec3(0, 45, 0), Vec3(30, 200, 10), Vec3(350, 10, 0), Vec3(0, 0, 90)}) {
        Vec3 back = math::ToEuler(math::FromEuler(e));
        // Different angle triples can describe the same rotation, so the turned axes are compared
        // and not the angles. Forward and up together fix a rotation completely; forward alone
        // would miss an error in roll.
        ExpectNear(math::FromEuler(back) * math::Forward(), math::FromEuler(e) * math::Forward());
        ExpectNear(math::FromEuler(back) * math::Up(), math::FromEuler(e) * math::Up());
    }
    // Here the angles themselves count: 270 has to come back as 270 and not as the equivalent -90.
    ExpectNear(math::ToEuler(math::FromEuler({0, 270, 0})), {0, 270, 0}, 1e-3f);
}

TEST(Transform, WorldValuesComposeThroughParents) {
    Scene scene;
    auto& parent = scene.CreateObject("parent");
    parent.transform().SetPosition({10, 0, 0});
    parent.transform().SetEulerAngles({0, 90, 0});
    auto& child = scene.CreateObject("child", &parent.transform());
    child.transform().SetLocalPosition({0, 1, 2});
    // The parent's yaw turns the local z of 2 into world x, giving 10 + 2 = 12; the height of 1 is
    // untouched.
    ExpectNear(child.transform().position(), {12, 1, 0});
    ExpectNear(child.transform().forward(), {1, 0, 0});
    child.transform().SetPosition({10, 0, 5});
    // The world offset from the parent is (0, 0, 5). Undoing a yaw of 90 turns world +z into local
    // -x, hence -5.
    ExpectNear(child.transform().localPosition(), {-5, 0, 0});
}

TEST(Transform, ReparentingKeepsOrDropsTheWorldPlace) {
    Scene scene;
    auto& parent = scene.CreateObject("parent");
    parent.transform().SetPosition({0, 5, 0});
    auto& kept = scene.CreateObject("kept");
    kept.transform().SetPosition({1, 0, 0});
    // With true the world place is kept and the local one is worked out anew: (1, 0, 0) minus the
    // parent's (0, 5, 0) is (1, -5, 0).
    kept.transform().SetParent(&parent.transform(), true);
    ExpectNear(kept.transform().position(), {1, 0, 0});
    ExpectNear(kept.transform().localPosition(), {1, -5, 0});

    auto& moved = scene.CreateObject("moved");
    moved.transform().SetPosition({1, 0, 0});
    // With false the local value stays (1, 0, 0) and the object moves in the world by the parent's
    // offset.
    moved.transform().SetParent(&parent.transform(), false);
    ExpectNear(moved.transform().position(), {1, 5, 0});

    kept.transform().SetParent(nullptr, true);
    ExpectNear(kept.transform().position(), {1, 0, 0});
    // The detached object has also left the parent's list of children; the other one remains.
    EXPECT_EQ(parent.transform().childCount(), 1);
}

TEST(Transform, ReparentingUnderADescendantIsRefused) {
    Scene scene;
    auto& a = scene.CreateObject("a");
    auto& b = scene.CreateObject("b", &a.transform());
    // Accepting this would close a loop of parents, and a walk up the tree would not end. The call
    // leaves both links as they were.
    a.transform().SetParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &a.transform());
}

TEST(Transform, LookAtTurnsPlusZTowardsTheTargetWithUpKept) {
    Scene scene;
    auto& o = scene.CreateObject("o");
    o.transform().SetPosition({1, 0, 1});
    o.transform().LookAt({4, 0, 1});
    ExpectNear(o.transform().forward(), {1, 0, 0});
    ExpectNear(o.transform().up(), {0, 1, 0});
    // The view direction is almost straight up, so another up vector is passed: one parallel to
    // the view would leave the roll undefined.
    o.transform().LookAt({1, 5, 1 + 1e-3f}, {0, 0, 1});
    ExpectNear(o.transform().forward(), math::Normalized({0, 5, 1e-3f}));
}

TEST(Transform, LookingAtOwnPositionKeepsTheRotation) {
    Scene scene;
    auto& o = scene.CreateObject("o");
    o.transform().SetEulerAngles({0, 30, 0});
    Quat before = o.transform().rotation();
    // The direction to the target is the zero vector, which has no facing to turn to.
    o.transform().LookAt(o.transform().position());
    // For unit quaternions a dot product of 1 means the same rotation.
    EXPECT_FLOAT_EQ(glm::dot(before, o.transform().rotation()), 1.0f);
}

TEST(Transform, HidingAParentHidesTheChildInTheHierarchyOnly) {
    Scene scene;
    auto& parent = scene.CreateObject("parent");
    auto& child = scene.CreateObject("child", &parent.transform());
    parent.SetActive(false);
    // activeSelf is the object's own flag, while activeInHierarchy also depends on the objects
    // above it.
    EXPECT_TRUE(child.activeSelf());
    EXPECT_FALSE(child.activeInHierarchy());
    child.transform().SetParent(nullptr);
    EXPECT_TRUE(child.activeInHierarchy()) << "leaving a hidden parent shows the child";
}

TEST(Math, NumbersBehaveAsTheGameExpects) {
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
    EXPECT_EQ(math::RoundToInt(2.5f), 2);
    EXPECT_EQ(math::RoundToInt(3.5f), 4);
    EXPECT_EQ(math::RoundToInt(-0.5f), 0);
    EXPECT_EQ(math::Clamp(5, 10, 0), 10) << "below the minimum wins even when min > max";
    // A step longer than the distance left stops at the target and does not overshoot.
    ExpectNear(math::MoveTowards({0, 0, 0}, {1, 0, 0}, 5), {1, 0, 0});
    ExpectNear(math::MoveTowards({0, 0, 0}, {10, 0, 0}, 2), {2, 0, 0});
    // A vector this short gives zero and is not scaled up to unit length.
    EXPECT_EQ(math::Normalized({1e-6f, 0, 0}), Vec3(0));
    EXPECT_TRUE(math::NearlyEqual({0, 0, 0}, {5e-6f, 0, 0}));
    // The fraction is clamped, so 2 counts as 1.
    EXPECT_FLOAT_EQ(math::Lerp(0, 10, 2), 10);
    EXPECT_EQ(math::SaturatingAdd(INT32_MAX, 1), INT32_MAX);
}

// An observer that read a version sees it change after any write to the transform, to an ancestor, or a
// re-parenting, however many writes came between two reads and wherever in the tree; unread writes to a
// branch must not hide a later write above it.
TEST(Transform, VersionChangesAfterWritesAboveItUntilRead) {
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    GameObject& mid = scene.CreateObject("mid", &root.transform());
    GameObject& leaf = scene.CreateObject("leaf", &mid.transform());
    GameObject& other = scene.CreateObject("other");
    Transform& t = leaf.transform();

    struct Case {
        const char* what;
        std::function<void()> write;
        bool changes;
    };
    // The writes of a case go unread until it is over, so a case with several of them tests that a
    // write still counts when the one before it has not been noticed. "another tree" and "the new
    // root" write to the same object; the re-parenting between them is what turns the answer from
    // false to true, and it does the reverse for the old root.
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the leaf",
         [&] {
             t.SetLocalPosition({1, 0, 0});
         },
         true},
        {"the root",
         [&] {
             root.transform().SetLocalRotation(math::FromEuler({0, 30, 0}));
         },
         true},
        {"the leaf twice, then the root",
         [&] {
             t.SetLocalPosition({2, 0, 0});
             t.SetLocalPosition({3, 0, 0});
             root.transform().SetLocalScale(Vec3(2));
         },
         true},
        {"the mid, then the root",
         [&] {
             mid.transform().SetLocalPosition({0, 1, 0});
             root.transform().SetLocalPosition({0, 0, 1});
         },
         true},
        {"another tree",
         [&] {
             other.transform().SetLocalPosition({5, 0, 0});
         },
         false},
        {"re-parenting the mid", [&] { mid.transform().SetParent(&other.transform()); }, true},
        {"the new root",
         [&] {
             other.transform().SetLocalPosition({6, 0, 0});
         },
         true},
        {"the old root",
         [&] {
             root.transform().SetLocalPosition({7, 0, 0});
         },
         false},
    };
    uint64_t seen = t.Version();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reads of other transforms in between make no difference to what this one says.
        (void)root.transform().Version();
        c.write();
        (void)other.transform().Version();
        uint64_t now = t.Version();
        // Only a difference is asked for; how far the number moves for several writes is left
        // open.
        EXPECT_EQ(now != seen, c.changes);
        seen = now;
    }
}

// A watcher hears of every change to its transform, to an ancestor or a re-parenting once its last news was
// taken in (Transform::ChangesSeen), however many unseen writes came before, and of nothing else; a watcher
// set after an unseen write still hears the next one.
TEST(Transform, WatcherHearsEveryChangeAboveItAfterItsNewsWasTaken) {
    // Counts the calls and leaves the news untaken, so the test decides when ChangesSeen is
    // called.
    struct Counter : TransformWatcher {
        int told = 0;
        void TransformChanged(Transform&) override { ++told; }
    };
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    GameObject& mid = scene.CreateObject("mid", &root.transform());
    GameObject& leaf = scene.CreateObject("leaf", &mid.transform());
    GameObject& other = scene.CreateObject("other");
    mid.transform().SetLocalPosition({0, 2, 0});  // unseen when the watcher comes
    Counter watcher;
    leaf.transform().SetWatcher(&watcher);

    struct Case {
        const char* what;
        std::function<void()> write;
        bool told;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the mid, written before the watcher came",
         [&] {
             mid.transform().SetLocalPosition({0, 3, 0});
         },
         true},
        {"the leaf twice, then the root",
         [&] {
             leaf.transform().SetLocalPosition({2, 0, 0});
             leaf.transform().SetLocalPosition({3, 0, 0});
             root.transform().SetLocalScale(Vec3(2));
         },
         true},
        {"another tree",
         [&] {
             other.transform().SetLocalPosition({5, 0, 0});
         },
         false},
        {"the mid's world rotation",
         [&] {
             mid.transform().SetRotation(math::FromEuler({0, 90, 0}));
         },
         true},
        {"re-parenting the mid", [&] { mid.transform().SetParent(&other.transform()); }, true},
        {"the new root",
         [&] {
             other.transform().SetLocalPosition({6, 0, 0});
         },
         true},
        {"the old root",
         [&] {
             root.transform().SetLocalPosition({7, 0, 0});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case, so that calls from an earlier case cannot pass for news of this one.
        watcher.told = 0;
        c.write();
        // Several writes before the news is taken may bring one call or more, so the test asks
        // just whether there was one.
        EXPECT_EQ(watcher.told > 0, c.told);
        // Called after the quiet cases as well, so each case begins with the earlier news taken
        // in.
        Transform::ChangesSeen();
    }
    // Clearing the watcher must silence it. It is also declared after the scene and so destroyed
    // before it, and the leaf should not keep a pointer to it.
    leaf.transform().SetWatcher(nullptr);
    watcher.told = 0;
    leaf.transform().SetLocalPosition({9, 0, 0});
    EXPECT_EQ(watcher.told, 0);
}

// World values read between writes anywhere in the tree (including re-parenting) are always those of the
// locals as they stand: nothing read earlier is handed out once something above has changed.
TEST(Transform, WorldValuesFollowEveryWriteAboveThem) {
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    GameObject& mid = scene.CreateObject("mid", &root.transform());
    GameObject& leaf = scene.CreateObject("leaf", &mid.transform());
    GameObject& other = scene.CreateObject("other");
    other.transform().SetLocalPosition({0, 5, 0});
    leaf.transform().SetLocalPosition({1, 0, 0});
    // Works the world position out from local values alone, with no world value read: at each
    // ancestor the point is scaled, then rotated, then moved. After the first three writes, the
    // leaf's (1, 0, 0) becomes (0, 0, -1) under the mid's yaw, (0, 0, -2) under the root's scale
    // and (2, 0, -2) after its move.
    auto expected = [](const Transform& t) {
        Vec3 p = t.localPosition();
        for (const Transform* a = t.parent(); a; a = a->parent())
            p = a->localPosition() + a->localRotation() * (a->localScale() * p);
        return p;
    };
    const std::function<void()> writes[] = {
        [&] {
            root.transform().SetLocalPosition({2, 0, 0});
        },
        [&] {
            mid.transform().SetLocalRotation(math::FromEuler({0, 90, 0}));
        },
        [&] { root.transform().SetLocalScale(Vec3(2)); },
        [&] {
            leaf.transform().SetLocalPosition({0, 0, 1});
        },
        [&] { mid.transform().SetParent(&other.transform(), false); },
        [&] {
            root.transform().SetLocalPosition({9, 9, 9});
        },  // no longer above the leaf
        [&] {
            other.transform().SetLocalRotation(math::FromEuler({90, 0, 0}));
        },
        [&] { mid.transform().SetParent(nullptr, true); },
    };
    int i = 0;
    // The leaf's position is read before the write too, so a value cached at that moment would
    // show up as stale in the comparison after it.
    for (const auto& write : writes) {
        SCOPED_TRACE(i++);
        (void)leaf.transform().position();
        write();
        ExpectNear(leaf.transform().position(), expected(leaf.transform()));
        // The point lies in the mid's own space, so this walk begins with the mid itself, whereas
        // expected begins with the parent of the transform it is given.
        ExpectNear(mid.transform().TransformPoint({0, 1, 0}), [&] {
            Vec3 p{0, 1, 0};
            for (const Transform* a = &mid.transform(); a; a = a->parent())
                p = a->localPosition() + a->localRotation() * (a->localScale() * p);
            return p;
        }());
    }
}
