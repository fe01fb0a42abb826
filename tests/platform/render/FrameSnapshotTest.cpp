// What a frame shows, worked out from a small scene without a display: the batches and their instances,
// culling to the view, the blend between two captures, and the see-through fade of what hides the focus.
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Carrier.h"
#include "platform/render/FrameSnapshot.h"
#include "platform/render/GhostOf.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace platform;

namespace {

constexpr int kWidth = 540, kHeight = 960;

/// A camera at the origin looking along +z, and meshes placed in front of it.
struct SmallScene {
    Scene scene;
    FrameSnapshot frame;
    Camera* camera = nullptr;

    SmallScene() {
        GameObject& eye = scene.CreateObject("Main Camera");
        eye.tag = Camera::kMainCameraTag;
        camera = &eye.AddComponent<Camera>();
    }
    // The parent is set before the position, so the place given is in world space even for a
    // child. Each mesh gets a material of its own, so meshes that share a batch do so by their
    // shading and not by a shared material.
    MeshRenderer& Mesh(const std::string& name, MeshKind kind, const Vec3& at, const char* shader = "Lit",
                       Transform* parent = nullptr) {
        GameObject& o = scene.CreateObject(name, parent);
        o.transform().SetPosition(at);
        auto& r = o.AddComponent<MeshRenderer>();
        r.mesh = kind;
        r.SetMaterial(std::make_shared<Material>(name, Color{0.8f, 0.4f, 0.2f, 1}, shader));
        return r;
    }
    // An alpha of 1 shows the latest pose, which suits the tests that do not look at blending.
    void Build(float alpha = 1) { frame.Build(scene, kWidth, kHeight, alpha); }
    /// Every instance of the frame in batches of that shading.
    std::vector<Instance> Shaded(int mode) const {
        // Gathers across shapes and slots, because just the mode of the key is compared. The
        // result is a copy and stays valid after the next build.
        std::vector<Instance> all;
        for (const auto& [key, list] : frame.batches())
            if (key.mode == mode) all.insert(all.end(), list.begin(), list.end());
        return all;
    }
    size_t Count(int mode) const { return Shaded(mode).size(); }
};

// The matrix is stored column by column, so elements 12 to 14 hold the translation.
Vec3 Where(const Instance& i) { return {i.model[12], i.model[13], i.model[14]}; }

// A box of side 1 centred at 3.6 begins at 3.1, inside the half width of 3.25, and must be kept
// though its centre lies outside. At 6 it begins at 5.5 and can go.
TEST(FrameSnapshotTest, LeavesOutOnlyWhatLiesWhollyOutsideTheView) {
    struct Case {
        const char* name;
        Vec3 at;
        bool drawn;
    };
    // The view is 60 degrees high and 540/960 of that wide: at 10 ahead its half width is about 3.25.
    for (const Case& c : {Case{"straight ahead", Vec3(0, 0, 10), true},
                          Case{"straddling the right edge", Vec3(3.6f, 0, 10), true},
                          Case{"well right of the view", Vec3(6, 0, 10), false},
                          Case{"behind the camera", Vec3(0, 0, -5), false},
                          Case{"past the far plane", Vec3(0, 0, 1200), false}}) {
        SCOPED_TRACE(c.name);
        // A new scene for each case, so the count can be just 0 or 1.
        SmallScene s;
        s.Mesh("Box", MeshKind::Box, c.at);
        s.Build();
        EXPECT_EQ(s.Count(BatchKey::kLit), c.drawn ? 1u : 0u);
    }
}

TEST(FrameSnapshotTest, SortsMeshesIntoBatchesByShapeSlotAndShading) {
    SmallScene s;
    s.Mesh("Lit", MeshKind::Box, {0, 0, 10});
    s.Mesh("Lit too", MeshKind::Box, {1, 0, 10});
    s.Mesh("Unlit", MeshKind::Sphere, {0, 1, 10}, "Unlit");
    s.Mesh("Water", MeshKind::Box, {0, -1, 10}, "Transparent");
    MeshRenderer& painted = s.Mesh("Trunk", MeshKind::Cylinder, {-1, 0, 10});
    // Two different materials split the cylinder into a body and its ends, one instance for each.
    painted.SetSharedMaterials({painted.material(), std::make_shared<Material>("Rings")});
    MeshRenderer& oneLook = s.Mesh("Log", MeshKind::Cylinder, {-2, 0, 10});
    // The same material twice needs no split, so one instance draws the whole cylinder.
    oneLook.SetSharedMaterials({oneLook.material(), oneLook.material()});
    s.Mesh("Clear", MeshKind::Box, {2, 0, 10}).material()->SetColor(Color{1, 1, 1, 0});
    s.Mesh("Backdrop", MeshKind::Plane, {0, 0, 50}, "Gradient");
    s.Build();

    const int box = FrameSnapshot::MeshId(MeshKind::Box, 0);
    const int cylinder = FrameSnapshot::MeshId(MeshKind::Cylinder, 0);
    auto batch = [&](int mesh, int slot, int mode) -> size_t {
        // A lookup that does not insert: a batch that is missing counts as 0 and the checks can go
        // on.
        auto it = s.frame.batches().find({mesh, slot, mode});
        return it == s.frame.batches().end() ? 0 : it->second.size();
    };
    EXPECT_EQ(batch(box, BatchKey::kBody, BatchKey::kLit), 2u) << "boxes of one shading share one draw";
    EXPECT_EQ(batch(FrameSnapshot::MeshId(MeshKind::Sphere, 0), BatchKey::kBody, BatchKey::kUnlit), 1u);
    EXPECT_EQ(batch(box, BatchKey::kBody, BatchKey::kSeeThrough), 1u);
    EXPECT_EQ(batch(cylinder, BatchKey::kBody, BatchKey::kLit), 1u) << "two looks: the body on its own";
    EXPECT_EQ(batch(cylinder, BatchKey::kEnds, BatchKey::kLit), 1u) << "two looks: the ends on their own";
    EXPECT_EQ(batch(cylinder, BatchKey::kWhole, BatchKey::kLit), 1u) << "one look: body and ends together";
    // The two lit boxes, the sphere, the water, the trunk twice and the log once make 7.
    EXPECT_EQ(s.Count(BatchKey::kLit) + s.Count(BatchKey::kUnlit) + s.Count(BatchKey::kSeeThrough), 7u)
        << "a clear material draws nothing, and the backdrop is no mesh";
    ASSERT_TRUE(s.frame.backdrop());
    EXPECT_EQ(s.frame.backdrop()->name, "Backdrop");
}

// The outline stays active throughout. Whether it is drawn is decided anew at each build from the
// state of its target, so no event has to switch it.
TEST(FrameSnapshotTest, AnOutlineShowsOnlyWhileWhatItStandsForIsHidden) {
    SmallScene s;
    MeshRenderer& step = s.Mesh("Step", MeshKind::Box, {0, 0, 10});
    MeshRenderer& outline = s.Mesh("Outline", MeshKind::Box, {0, 0, 10}, "Transparent");
    outline.gameObject().AddComponent<GhostOf>().target = &step.gameObject();
    step.gameObject().SetActive(false);
    s.Build();
    EXPECT_EQ(s.Count(BatchKey::kSeeThrough), 1u) << "the step is not built: its outline shows";
    step.gameObject().SetActive(true);
    s.Build();
    EXPECT_EQ(s.Count(BatchKey::kSeeThrough), 0u) << "the step stands: its outline goes";
    EXPECT_EQ(s.Count(BatchKey::kLit), 1u);
}

TEST(FrameSnapshotTest, BlendsThePoseBetweenTheLastTwoCaptures) {
    SmallScene s;
    GameObject& mover = s.Mesh("Mover", MeshKind::Box, {0, 0, 10}).gameObject();
    GameObject& jumper = s.Mesh("Jumper", MeshKind::Sphere, {0, 2, 10}).gameObject();
    // The first of two captures. The pose shown lies between the last two, so the moves have to
    // fall between these calls.
    s.frame.Capture(s.scene);
    mover.transform().SetPosition({2, 0, 10});
    jumper.transform().SetPosition({0, 2, 16});  // a respawn: further than any step of motion
    s.frame.Capture(s.scene);
    // Made after the second capture, so there are no two poses to blend and the current one is
    // used.
    GameObject& newcomer = s.Mesh("Newcomer", MeshKind::Cone, {-1, 0, 10}).gameObject();

    struct Case {
        float alpha;
        float moverX;
    };
    // The mover goes from 0 to 2, so 0.25 gives 0.5 and 0.5 gives 1. An alpha of 3 is held at the
    // last capture and does not run on past it.
    for (const Case& c : {Case{0, 0}, Case{0.25f, 0.5f}, Case{0.5f, 1}, Case{1, 2}, Case{3, 2}}) {
        SCOPED_TRACE(c.alpha);
        s.Build(c.alpha);
        EXPECT_NEAR(s.frame.PoseOf(mover).position.x, c.moverX, 1e-5f);
        EXPECT_NEAR(s.frame.PoseOf(jumper).position.z, 16, 1e-5f) << "a jump is shown where it landed";
        EXPECT_NEAR(s.frame.PoseOf(newcomer).position.x, -1, 1e-5f) << "never captured: where it stands";
    }
    s.Build(0.5f);
    const auto boxes = s.frame.batches().at({FrameSnapshot::MeshId(MeshKind::Box, 0), 0, BatchKey::kLit});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NEAR(Where(boxes[0]).x, 1, 1e-5f) << "the instance is drawn at the blended pose";
}

/// The camera looks down at a racer from behind; a big slab lies across the sight line.
struct HiddenRacer : SmallScene {
    GameObject* racer = nullptr;
    MeshRenderer* slab = nullptr;
    MeshRenderer* backpack = nullptr;

    // The sight line falls from y = 4 at z = -6 to 0.8 at z = 0. It passes z = -1 at about 1.33,
    // inside the backpack's 0.5 to 1.9, and drops through the slab's 2.35 to 2.05 between z = -2.9
    // and -2.3. Moving the camera or either box can take it off the line and leave the fade tests
    // with nothing to hide the racer.
    HiddenRacer() {
        camera->transform().SetPosition({0, 4, -6});
        camera->transform().SetRotation(math::LookRotation(Vec3(0, 0.8f, 0) - Vec3(0, 4, -6)));
        racer = &scene.CreateObject("Racer");
        Mesh("Body", MeshKind::Capsule, {0, 0.5f, 0}, "Lit", &racer->transform());
        // A box of the racer's own, long enough to hide it, on the sight line: never faded.
        backpack = &Mesh("Backpack", MeshKind::Box, {0, 1.2f, -1}, "Lit", &racer->transform());
        backpack->size = Vec3(1, 1.4f, 0.3f);
        slab = &Mesh("Floor above", MeshKind::Box, {0, 2.2f, -3});
        slab->size = Vec3(6, 0.3f, 2);
    }
    /// The alpha of the slab's instance as drawn, and whether it is drawn see-through.
    std::pair<float, bool> Slab() const {
        // The slab changes batch when it fades, so both shadings are searched. It is known by its
        // place, since nothing else in this scene sits at z = -3.
        for (int mode : {BatchKey::kLit, BatchKey::kSeeThrough})
            for (const Instance& i : Shaded(mode))
                if (std::abs(Where(i).z + 3) < 1e-4f) return {i.color[3], mode == BatchKey::kSeeThrough};
        // Records the failure without leaving the function, as a function that returns a value
        // cannot use the ASSERT macros.
        ADD_FAILURE() << "the slab is not drawn";
        return {0, false};
    }
};

TEST(FrameSnapshotTest, ASolidHidingTheFocusFadesToSeeThroughAndBack) {
    HiddenRacer s;
    s.Build();
    EXPECT_EQ(s.Slab(), std::make_pair(1.0f, false)) << "without a focus nothing fades";

    s.frame.SetFocus(s.racer);
    s.Build();
    const auto [first, firstSeeThrough] = s.Slab();
    EXPECT_TRUE(firstSeeThrough);
    EXPECT_GT(first, 0.9f) << "a fade starts, it does not jump";
    // Each build moves the fade on by one frame's time; ten more are enough to bring it to its
    // end.
    for (int i = 0; i < 10; ++i) s.Build();
    EXPECT_NEAR(s.Slab().first, OcclusionFade::kFadedAlpha, 1e-4f);
    EXPECT_TRUE(s.Slab().second);
    for (const Instance& i : s.Shaded(BatchKey::kSeeThrough))
        EXPECT_GT(std::abs(Where(i).z + 1), 1e-4f) << "the racer's own box on the sight line never fades";

    s.frame.SetFocus(nullptr);
    // The fade back also takes several builds, and at full alpha the slab returns to the lit
    // batch.
    for (int i = 0; i < 10; ++i) s.Build();
    EXPECT_EQ(s.Slab(), std::make_pair(1.0f, false)) << "the slab comes back once nothing is kept in sight";
}

TEST(FrameSnapshotTest, AFadeRunsOnDrawnTimeNotOnFrames) {
    struct Case {
        int hertz;
    };
    for (const Case c : {Case{60}, Case{120}}) {
        SCOPED_TRACE(c.hertz);
        HiddenRacer s;
        s.frame.SetFocus(s.racer);
        // Tells the frame how much time one build stands for; the fade advances by this amount.
        s.frame.SetFrameTime(1.0f / static_cast<float>(c.hertz));
        // 60 / 15 is 4 builds and 120 / 15 is 8, the same 4/60 s in both cases. A fade counted in
        // frames would be twice as far along at 120.
        for (int i = 0; i < c.hertz / 15; ++i) s.Build();  // 4/60 s: halfway
        const float eased = 0.5f;
        // Halfway in time is halfway in alpha, between 1 and the faded value. The margin leaves
        // room for rounding.
        EXPECT_NEAR(s.Slab().first, 1 - (1 - OcclusionFade::kFadedAlpha) * eased, 0.03f);
    }
}

/// A racer of the test: a component whose object carries things.
class Racer : public Component, public Carrier {};

TEST(FrameSnapshotTest, ShadowsLieUnderWhatCastsOneExceptWhatACarrierCarries) {
    SmallScene s;
    GameObject& racer = s.scene.CreateObject("Racer");
    racer.AddComponent<Racer>();
    racer.transform().SetPosition({0, 0, 10});
    s.Mesh("Body", MeshKind::Capsule, {0, 0.5f, 10}, "Lit", &racer.transform()).castsShadow = true;
    // The log hangs two levels below the racer, so the carrier has to be found through the
    // ancestors and not just in the direct parent.
    GameObject& stack = s.scene.CreateObject("Stack", &racer.transform());
    MeshRenderer& log = s.Mesh("Log", MeshKind::Cylinder, {0, 1, 9.7f}, "Lit", &stack.transform());
    log.castsShadow = true;
    MeshRenderer& trunk = s.Mesh("Trunk", MeshKind::Cylinder, {2, 1, 10});
    // Two units high and centred at 1, so its foot is at 0 and the shadow belongs just above that.
    trunk.size = Vec3(0.4f, 2, 0.4f);
    trunk.castsShadow = true;
    s.Mesh("Crown", MeshKind::Cone, {2, 2.5f, 10});  // casts none: its template does not say so
    s.Mesh("Floor", MeshKind::Box, {0, -0.5f, 10});
    s.Build();

    auto shadows = [&] {
        std::vector<Vec3> at;
        for (const Instance& i : s.Shaded(BatchKey::kShadow)) at.push_back(Where(i));
        return at;
    };
    ASSERT_EQ(shadows().size(), 2u) << "the racer's body and the trunk; the carried log lies in the racer's";
    // The order within a batch is not assumed: the trunk stands at x = 2 and the racer at 0, so x
    // tells the two shadows apart.
    const Vec3 underTrunk = shadows()[0].x > 1 ? shadows()[0] : shadows()[1];
    EXPECT_NEAR(underTrunk.x, 2, 1e-5f);
    EXPECT_NEAR(underTrunk.y, 0.03f, 1e-5f) << "a hair above the trunk's foot";

    // With the carrier no longer among its ancestors the log counts by itself. It keeps its place
    // in the world, which the search at z = 9.7 below relies on.
    stack.transform().SetParent(nullptr, true);  // the racer drops its stack
    s.Build();
    EXPECT_EQ(shadows().size(), 3u) << "a dropped log casts its own";

    // A log lying on its side: the shadow sits under its round side, not half its length down, and spans it.
    log.gameObject().transform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1)));
    // Lying down, its lowest point is half its thickness below the centre: 1 - 0.05, plus the 0.03
    // lift, gives 0.98. Taking half the length instead would give 0.73.
    log.size = Vec3(0.1f, 0.6f, 0.1f);
    s.Build();
    bool found = false;
    for (const Instance& i : s.Shaded(BatchKey::kShadow))
        if (std::abs(Where(i).z - 9.7f) < 1e-4f) {
            found = true;
            EXPECT_NEAR(Where(i).y, 1 - 0.05f + 0.03f, 1e-5f);
            EXPECT_NEAR(i.model[0], 2 * 0.6f, 1e-5f) << "as wide as the log is long";
        }
    // The checks above sit behind a condition, so without this one a missing shadow would pass
    // unnoticed.
    EXPECT_TRUE(found);
}

}  // namespace
