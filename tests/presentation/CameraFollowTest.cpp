/*
 * Checks a camera that eases towards a target plus an offset, and the separate look-ahead
 * calculation that keeps a racer and its next stair in view. The fixture runs the follow component
 * through scene frames of fixed length, so the expected positions can be worked out by hand. The
 * look-ahead test runs no frames: it asks for a shift, moves the camera by it and projects both
 * points through CameraView to see whether they are on screen.
 */
#include "presentation/CameraFollow.h"
#include "presentation/CameraView.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Members are initialised in the order they are declared, so scene has to stay ahead of the
// references made from it.
struct CameraFixture : ::testing::Test {
    Scene scene;
    GameObject& racer = scene.CreateObject("racer");
    GameObject& camera = scene.CreateObject("camera");
    CameraFollow& follow = camera.AddComponent<CameraFollow>();

    void SetUp() override {
        follow.target = &racer;
        // With the racer at (2, 1, 10) the camera comes to rest at (2, 4, 4): y is 1 + 3 and z is
        // 10 - 6, while x is the target's own.
        follow.offset = {0, 3, -6};
        racer.transform().SetPosition({2, 1, 10});
        camera.transform().SetPosition({0, 0, 0});
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) scene.Frame(0.02f);
    }
};

}  // namespace

TEST_F(CameraFixture, SettlesBehindAndAboveAStillTarget) {
    // Each pass leaves 94% of the remaining distance, so after 2000 steps what is left is far
    // below the tolerance.
    Steps(2000);
    Vec3 p = camera.transform().position();
    EXPECT_NEAR(p.x, 2, 1e-3);
    EXPECT_NEAR(p.y, 4, 1e-3);
    EXPECT_NEAR(p.z, 4, 1e-3);
}

TEST_F(CameraFixture, OneStepFollowsBothPassesExactly) {
    Steps(1);
    // First pass a = 0.06 moves y and z; the second pass b = 0.06 moves x, y and z again.
    float y1 = 4 * 0.06f, z1 = 4 * 0.06f;
    // Starting from 0 with a goal of 4, y and z reach 0.24 in the first pass and 0.24 + 3.76 *
    // 0.06 = 0.4656 in the second. x is moved once, to 0.12.
    Vec3 p = camera.transform().position();
    EXPECT_NEAR(p.x, 2 * 0.06f, 1e-5);
    EXPECT_NEAR(p.y, y1 + (4 - y1) * 0.06f, 1e-5);
    EXPECT_NEAR(p.z, z1 + (4 - z1) * 0.06f, 1e-5);
}

TEST_F(CameraFixture, SpeedsAreClampedAndZeroStopsAPass) {
    follow.SmoothSpeed = 1000;   // factor clamped to 1: all the way in one pass
    follow.TurnSmoothSpeed = 0;  // never follows sideways
    Steps(1);
    Vec3 p = camera.transform().position();
    EXPECT_FLOAT_EQ(p.x, 0);
    EXPECT_FLOAT_EQ(p.y, 4);
    EXPECT_FLOAT_EQ(p.z, 4);
}

TEST_F(CameraFixture, SidewaysOffsetHasNoEffectAndRotationNeverChanges) {
    camera.transform().SetEulerAngles({20, 0, 0});
    Quat before = camera.transform().rotation();
    // If the sideways offset counted, the camera would settle at x = 7 instead of 2.
    follow.offset.x = 5;
    Steps(2000);
    EXPECT_NEAR(camera.transform().position().x, 2, 1e-3);
    // The dot product of two unit quaternions is 1 when they are the same rotation, so one
    // comparison covers all axes.
    EXPECT_FLOAT_EQ(glm::dot(before, camera.transform().rotation()), 1.0f);
}

TEST_F(CameraFixture, GlidesToANewTarget) {
    Steps(2000);
    auto& other = scene.CreateObject("winner");
    other.transform().SetPosition({-3, 1, 20});
    follow.target = &other;
    Steps(1);
    // The new goal is z = 20 - 6 = 14. One step from 4 goes to 4.6 and then to about 5.16.
    EXPECT_LT(camera.transform().position().z, 15) << "no jump";
    Steps(2000);
    EXPECT_NEAR(camera.transform().position().x, -3, 1e-3);
    EXPECT_NEAR(camera.transform().position().z, 14, 1e-3);
}

namespace {

// The look-ahead from a camera pitched down as the game's is: where the stair the player needs next lies, and
// how far the camera may go back.
struct LookAheadCase {
    const char* name;
    Vec3 stair;      // the racer stands at (0, 0, 0)
    float maxPull;   // world units
    bool moves;      // the camera has to move for the stair
    bool bothShown;  // after the move, racer and stair are on screen
};

void PrintTo(const LookAheadCase& c, std::ostream* os) { *os << c.name; }

class LookAheadTest : public ::testing::TestWithParam<LookAheadCase> {};

TEST_P(LookAheadTest, KeepsTheRacerAndItsStairOnScreenWithTheLeastMove) {
    const LookAheadCase& c = GetParam();
    Scene scene;
    GameObject& camera = scene.CreateObject("camera");
    camera.transform().SetEulerAngles({22, 0, 0});
    auto& cam = camera.AddComponent<Camera>();
    cam.fieldOfView = 60;
    auto& follow = camera.AddComponent<CameraFollow>();
    follow.LookAheadMargin = 0.8f;
    follow.LookAheadMaxPull = c.maxPull;
    // Has to match the aspect given to CameraView::Of below, or the shift would be worked out for
    // one screen shape and checked on another.
    follow.LookAheadAspect = 0.5625f;

    const Vec3 racer(0, 0, 0), rest(0, 2.2f, -3.2f);
    const Vec2 shift = follow.LookAheadShift(rest, racer, c.stair);
    EXPECT_EQ(shift != Vec2(0), c.moves) << shift.x << ", " << shift.y;
    EXPECT_GE(shift.y, 0) << "it only ever goes back";
    EXPECT_LE(shift.y, c.maxPull + 1e-5f);

    // shift.x slides the camera along its own right and shift.y moves it back against its forward.
    // As it is pitched 22 degrees down, going back also lifts it: a pull of 8 raises it by about 3
    // units.
    camera.transform().SetPosition(rest + camera.transform().right() * shift.x -
                                   camera.transform().forward() * shift.y);
    const CameraView view = CameraView::Of(cam, 0.5625f);
    // Slightly wider than the margin of 0.8, because the smallest sufficient move may leave a
    // point exactly on that edge.
    EXPECT_EQ(view.Shows(racer, 0.801f) && view.Shows(c.stair, 0.801f), c.bothShown);
    EXPECT_TRUE(view.Shows(racer)) << "the racer itself never leaves the screen";
}

// The case with a pull of only 0.5 covers the limit: the camera still moves, but the stair cannot
// be brought within the margin, and the racer has to stay on screen all the same.
INSTANTIATE_TEST_SUITE_P(
    Stairs, LookAheadTest,
    ::testing::Values(LookAheadCase{"StraightAhead", {0, 0, 8}, 8, false, true},
                      LookAheadCase{"AheadAndALittleAside", {1.5f, 0, 9}, 8, false, true},
                      LookAheadCase{"FarAside", {7, 0, 5}, 8, true, true},
                      LookAheadCase{"AsideAtTheRacersDepth", {-6, 0, 0.5f}, 8, true, true},
                      LookAheadCase{"FarAsideWithLittlePull", {9, 0, 1}, 0.5f, true, false},
                      LookAheadCase{"UpAStair", {0, 2.5f, 3}, 8, false, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
