// The course drawn by the renderer alone in a window on the test's display: what the view leaves out, and the
// see-through fade of a floor between the camera and the player, and the still frames left out.
#include "app/Runner.h"
#include "content/GameContent.h"
#include "player/Player.h"
#include "window/WindowFixture.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/store/Store.h"
#include "platform/ui/Label.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using windowtest::WindowTest;

namespace {

/// Hue in degrees and saturation of a colour in 0..1.
std::pair<float, float> HueSaturation(float r, float g, float b) {
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b}), span = hi - lo;
    if (span <= 0 || hi <= 0) return {0, 0};
    float h = hi == r ? (g - b) / span : hi == g ? 2 + (b - r) / span : 4 + (r - g) / span;
    h *= 60;
    if (h < 0) h += 360;
    return {h, span / hi};
}

/// The course of a level drawn by the renderer alone in a window on the test's display, one frame run.
struct CourseInWindow {
    platform::Scene scene;
    std::unique_ptr<platform::Window> window;
    platform::GlRenderer renderer;  // after the window: its GL objects go before the context
    platform::GameObject* player = nullptr;
    platform::Camera* camera = nullptr;
    std::string error;
    bool ready = false;

    CourseInWindow(const std::string& display, const fs::path& data, int level) {
        setenv("DISPLAY", display.c_str(), 1);
        platform::Store::UseDataDir(data);
        platform::Store::Current().SetInt("Halvarin_SAVED_LEVEL", level);
        content::RegisterGameScene(scene, std::make_shared<const content::Content>(
                                              content::LoadContent(content::DefaultContentDir())));
        scene.LoadScene(content::kGameScene);
        platform::Window::Settings settings;
        settings.vsync = false;
        window = platform::Window::Open(settings, error);
        if (!window || window->width() != 540 || !renderer.Init(error)) return;
        app::Runner(scene, 0.02).Step();
        auto players = scene.FindObjectsOfType<Player>();
        camera = platform::Camera::Main(scene);
        if (players.size() != 1 || !camera) return;
        player = &players[0]->gameObject();
        ready = true;
    }
    /// Puts the player's feet at `feet` and draws one frame there; returns the triangles it drew.
    int64_t TrianglesWithThePlayerAt(const platform::Vec3& feet) {
        player->transform().SetPosition(feet);
        renderer.Capture(scene);
        renderer.Capture(scene);
        renderer.Draw(scene, 540, 960, 1.0f);
        return renderer.stats().triangles;
    }
};

TEST_F(WindowTest, OnlyWhatLiesWhollyOutsideTheViewIsLeftOut) {
    CourseInWindow course(s_display, m_data, 20);
    ASSERT_TRUE(course.ready) << course.error;
    // The camera where the race starts from, looking down the course.
    const platform::Vec3 eye(0.0f, 2.62f, -4.8f);
    course.camera->transform().SetPosition(eye);
    course.camera->transform().SetEulerAngles({22.0f, 0.0f, 0.0f});
    const platform::Quat turn = course.camera->transform().rotation();
    const platform::Vec3 forward = turn * platform::Vec3(0, 0, 1), right = turn * platform::Vec3(1, 0, 0);
    // Where the left edge of the view runs, 6 units ahead.
    const float halfWide = std::tan(glm::radians(course.camera->fieldOfView / 2)) * 540.0f / 960.0f * 6.0f;
    const platform::Vec3 ahead = eye + forward * 6.0f, leftEdge = ahead - right * halfWide;
    const platform::Vec3 body(0, 0.5f, 0);  // from the feet to the middle of the body

    const int64_t without = course.TrianglesWithThePlayerAt(eye - forward * 20.0f - body);
    const int64_t inView = course.TrianglesWithThePlayerAt(ahead - body) - without;
    ASSERT_GT(inView, 100) << "the player ahead of the camera is not drawn";
    struct Case {
        const char* name;
        platform::Vec3 middle;  // of the player's body
        bool drawn;
    };
    for (const Case& c : {Case{"straddling the left edge", leftEdge, true},
                          Case{"just inside the left edge", leftEdge + right * 0.3f, true},
                          Case{"behind the camera", eye - forward * 3.0f, false},
                          Case{"well past the left edge", leftEdge - right * 3.0f, false}}) {
        SCOPED_TRACE(c.name);
        const int64_t drawn = course.TrianglesWithThePlayerAt(c.middle - body) - without;
        if (c.drawn)
            EXPECT_GT(drawn, inView / 2);
        else
            EXPECT_EQ(drawn, 0);
    }
}

TEST_F(WindowTest, AFloorBetweenTheCameraAndThePlayerFadesOut) {
    // The real course of a level with three floors. The player stands on the second floor and the camera
    // sits under it, so the floor hides the player from the camera.
    CourseInWindow course(s_display, m_data, 20);
    ASSERT_TRUE(course.ready) << course.error;
    platform::Scene& scene = course.scene;
    platform::GameObject& player = *course.player;
    platform::Camera* camera = course.camera;
    platform::Window* window = course.window.get();
    platform::GlRenderer& renderer = course.renderer;
    const platform::Vec3 feet(0.0f, 2.02f, 21.5f), eye(0.0f, 1.2f, 17.0f);
    player.transform().SetPosition(feet);
    const platform::Vec3 look = feet + platform::Vec3(0, 0.6f, 0) - eye;
    camera->transform().SetPosition(eye);
    camera->transform().SetEulerAngles(
        {-glm::degrees(std::atan2(look.y, look.z)), 0.0f, 0.0f});  // +x tips the view down
    platform::Color body{};
    for (platform::MeshRenderer* r : player.GetComponentsInChildren<platform::MeshRenderer>())
        if (r->gameObject().name == "Body") body = r->material()->color();
    const auto [bodyHue, bodySaturation] = HueSaturation(body.r, body.g, body.b);
    ASSERT_GT(bodySaturation, 0.3f);

    // Where the player's body shows on screen: pixels from the top left.
    const glm::vec4 clip = camera->ProjectionMatrix(540.0f / 960.0f) * camera->ViewMatrix() *
                           glm::vec4(feet + platform::Vec3(0, 0.6f, 0), 1.0f);
    ASSERT_GT(clip.w, 0);
    const int cx = static_cast<int>((clip.x / clip.w * 0.5f + 0.5f) * 540);
    const int cy = static_cast<int>((0.5f - clip.y / clip.w * 0.5f) * 960);
    ASSERT_TRUE(cx > 40 && cx < 500 && cy > 40 && cy < 920) << cx << "," << cy;

    renderer.Capture(scene);
    renderer.Capture(scene);
    // Draws `frames` frames and counts the pixels of the player's hue around where the player stands.
    auto drawAndCount = [&](int frames, const std::string& shot) {
        for (int frame = 0; frame < frames; ++frame) renderer.Draw(scene, 540, 960, 1.0f);
        const std::vector<uint8_t> rgba = window->ReadPixels();
        std::string e;
        platform::WritePng((Artifacts() / ("occluded-" + shot + ".png")).string(), 540, 960, rgba, e);
        int matching = 0;
        for (int y = cy - 30; y <= cy + 30; ++y)
            for (int x = cx - 30; x <= cx + 30; ++x) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * 540 + x) * 4];
                const auto [hue, saturation] = HueSaturation(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
                const float off = std::fabs(hue - bodyHue);
                if (saturation > 0.3f && std::min(off, 360 - off) < 12) ++matching;
            }
        return matching;
    };
    const platform::Ref<platform::GameObject> nobody, thePlayer(&player);
    EXPECT_LT(drawAndCount(12, "solid"), 40) << "the fixture does not hide the player: it tests nothing";
    renderer.SetFocus(thePlayer);
    EXPECT_LT(drawAndCount(1, "fading"), 40) << "the floor vanished at once instead of fading";
    EXPECT_GT(drawAndCount(11, "faded"), 400)
        << "the player is not seen through the floor around " << cx << "," << cy;
    renderer.SetFocus(nobody);
    EXPECT_LT(drawAndCount(12, "back"), 40)
        << "the floor did not come back once nothing was to be kept in sight";
}

TEST_F(WindowTest, AStillFrameIsLeftOutAndAnyChangeIsDrawn) {
    CourseInWindow course(s_display, m_data, 1);
    ASSERT_TRUE(course.ready) << course.error;
    platform::GlRenderer& renderer = course.renderer;
    platform::Scene& scene = course.scene;
    renderer.Capture(scene);
    renderer.Capture(scene);
    // Left alone, the renderer draws every frame, still or not (screenshots and counted frames).
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    renderer.SetSkipStill(true);
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f)) << "the first frame asked to skip is not drawn";
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.3f)) << "a still frame at another blend is drawn again";
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.7f));

    // A move between two captures is drawn at every blend between them, then once more where it stops.
    const platform::Vec3 feet = course.player->transform().position();
    course.player->transform().SetPosition(feet + platform::Vec3(0.2f, 0, 0));
    renderer.Capture(scene);
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.25f));
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.5f)) << "the same blend of the same captures";
    renderer.Capture(scene);
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.5f));

    // So is a changed text, a window of another size, and a frame asked for.
    platform::Label* shown = nullptr;
    for (platform::Label* label : scene.FindObjectsOfType<platform::Label>())
        if (!shown && label->enabled() && label->gameObject().activeInHierarchy() && !label->text.empty())
            shown = label;
    ASSERT_NE(shown, nullptr) << "no text on the screen";
    shown->text += "!";
    EXPECT_TRUE(renderer.Draw(scene, 540, 960, 0.5f)) << "the text '" << shown->text << "' was not drawn";
    EXPECT_FALSE(renderer.Draw(scene, 540, 960, 0.5f));
    EXPECT_TRUE(renderer.Draw(scene, 540, 900, 0.5f));
    renderer.RedrawNext();
    EXPECT_TRUE(renderer.Draw(scene, 540, 900, 0.5f));
    EXPECT_FALSE(renderer.Draw(scene, 540, 900, 0.5f));
}

// Needs no display and no GL, so it runs in the sanitizer build too.

}  // namespace
