/*
 * Covers how a scene picks its main camera, which way the view and projection matrices face, and
 * what becomes of clip settings that cannot be drawn. Each test builds its own Scene, adds Camera
 * components to new objects and checks what the camera returns. The last test also reads the
 * shared Log, so it clears the log first and turns echo back on when it ends.
 */
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Camera, MainIsTheShownTaggedCameraElseTheFirstShown) {
    Scene scene;
    EXPECT_EQ(Camera::main(), nullptr);
    auto& first = scene.CreateObject("minimap").AddComponent<Camera>();
    auto& tagged = scene.CreateObject("Main Camera").AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), &first) << "without a tag the first camera draws";
    tagged.gameObject().tag = Camera::kMainCameraTag;
    EXPECT_EQ(Camera::main(), &tagged);
    // Hiding the object takes its camera out of the choice although the tag stays; disabling the
    // other component then leaves no candidate, hence null.
    tagged.gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(scene), &first);
    first.SetEnabled(false);
    EXPECT_EQ(Camera::Main(scene), nullptr);
}

TEST(Camera, PointsInFrontLandInsideTheViewAndBehindOutside) {
    Scene scene;
    auto& cam = scene.CreateObject("cam").AddComponent<Camera>();
    cam.transform().SetPosition({0, 3, -6});
    cam.transform().SetEulerAngles({20, 0, 0});  // looking forward and a little down
    glm::mat4 viewProj = cam.ProjectionMatrix(9.0f / 16.0f) * cam.ViewMatrix();
    auto ndc = [&](Vec3 p) {
        // Dividing by w gives normalised device coordinates, where the visible range is -1 to 1 on
        // each axis.
        glm::vec4 c = viewProj * glm::vec4(p, 1);
        return Vec3(c) / c.w;
    };
    Vec3 ahead = ndc(cam.transform().position() + cam.transform().forward() * 10.0f);
    EXPECT_NEAR(ahead.x, 0, 1e-4f);
    EXPECT_NEAR(ahead.y, 0, 1e-4f);
    EXPECT_GT(ahead.z, -1);
    EXPECT_LT(ahead.z, 1);
    Vec3 right =
        ndc(cam.transform().position() + cam.transform().forward() * 10.0f + cam.transform().right());
    EXPECT_GT(right.x, 0) << "the camera's right is the screen's right";
    Vec3 up = ndc(cam.transform().position() + cam.transform().forward() * 10.0f + cam.transform().up());
    EXPECT_GT(up.y, 0);
    // Here w is checked undivided: dividing by a negative w would flip the signs and could make
    // the point look visible.
    glm::vec4 behind = viewProj * glm::vec4(cam.transform().position() - cam.transform().forward() * 5.0f, 1);
    EXPECT_LT(behind.w, 0) << "behind the camera is clipped";
}

TEST(Camera, SettingsThatCannotBeDrawnAreReportedOnceAndReplaced) {
    Log::SetEcho(false);
    Log::Clear();
    Scene scene;
    auto& cam = scene.CreateObject("cam").AddComponent<Camera>();
    glm::mat4 good = cam.ProjectionMatrix(1.5f);
    // Three bad values at once: no opening angle, and a near plane at 5 beyond the far one at 1.
    // The matrix must equal the one from the untouched defaults, and the repeated call must not
    // log a second error.
    cam.fieldOfView = 0;
    cam.nearClipPlane = 5;
    cam.farClipPlane = 1;
    glm::mat4 fixed = cam.ProjectionMatrix(1.5f);
    cam.ProjectionMatrix(1.5f);
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) EXPECT_NEAR(fixed[col][row], good[col][row], 1e-5f);
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("cam"), std::string::npos);
    Log::SetEcho(true);
}
