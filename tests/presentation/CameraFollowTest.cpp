/*
 * Tests how the camera glides towards its target plus an offset. Each frame makes two passes: the
 * first moves y and z, the second x, y and z, and both cover a fraction of the distance left. The
 * offset counts in y and z only, so with the racer at (2, 1, 10) and the offset (0, 3, -6) the
 * camera's goal is (2, 4, 4).
 */
#include "presentation/CameraFollow.h"

#include "platform/core/Scene.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct CameraFixture : ::testing::Test {
    Scene scene;
    // Members are initialised in the order they are declared, so the scene must stay above the
    // references made from it.
    GameObject& racer = scene.CreateObject("racer");
    GameObject& camera = scene.CreateObject("camera");
    CameraFollow& follow = camera.AddComponent<CameraFollow>();

    void SetUp() override {
        follow.target = &racer;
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
    // 40 s of frames, enough for the shrinking distance to fall below the tolerance.
    Steps(2000);
    Vec3 p = camera.transform().position();
    EXPECT_NEAR(p.x, 2, 1e-3);
    EXPECT_NEAR(p.y, 4, 1e-3);
    EXPECT_NEAR(p.z, 4, 1e-3);
}

// In y and z the first pass gives 0.24 and the second adds 3.76 * 0.06 = 0.2256, so 0.4656. x gets
// the second pass only, so 0.12.
TEST_F(CameraFixture, OneStepFollowsBothPassesExactly) {
    Steps(1);
    // First pass a = 0.06 moves y and z; the second pass b = 0.06 moves x, y and z again.
    float y1 = 4 * 0.06f, z1 = 4 * 0.06f;
    Vec3 p = camera.transform().position();
    EXPECT_NEAR(p.x, 2 * 0.06f, 1e-5);
    EXPECT_NEAR(p.y, y1 + (4 - y1) * 0.06f, 1e-5);
    EXPECT_NEAR(p.z, z1 + (4 - z1) * 0.06f, 1e-5);
}

// With the second pass at a standstill, x stays at 0, while the first pass alone puts y and z on 4
// without overshooting.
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
    // If the sideways offset counted, x would settle at 7 instead of 2.
    follow.offset.x = 5;
    Steps(2000);
    EXPECT_NEAR(camera.transform().position().x, 2, 1e-3);
    EXPECT_FLOAT_EQ(glm::dot(before, camera.transform().rotation()), 1.0f);
}

TEST_F(CameraFixture, GlidesToANewTarget) {
    Steps(2000);
    auto& other = scene.CreateObject("winner");
    other.transform().SetPosition({-3, 1, 20});
    follow.target = &other;
    Steps(1);
    EXPECT_LT(camera.transform().position().z, 15) << "no jump";
    // The new goal is the winner's (-3, 1, 20) plus the offset, so x = -3 and z = 14.
    Steps(2000);
    EXPECT_NEAR(camera.transform().position().x, -3, 1e-3);
    EXPECT_NEAR(camera.transform().position().z, 14, 1e-3);
}
