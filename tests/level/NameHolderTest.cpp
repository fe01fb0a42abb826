/*
 * Covers the name tags above the racers: the text they show and how they turn to match the camera.
 * The Tag helper builds a tag with a text child, and the test then runs the starts or a whole
 * frame, which is when the tag picks up its name and the flow controller's camera. Rotations are
 * compared after a frame has finished, so a tag that lags one frame behind the camera fails.
 */
#include "level/GeneratorContentFixture.h"

#include "platform/render/Camera.h"
#include "platform/ui/WorldText.h"

#include <functional>

namespace {

class NameHolderTest : public CourseTest {
protected:
    NameHolder& Tag(bool playerB, const std::string& authored) {
        auto& o = scene->CreateObject("Tag");
        auto& text = scene->CreateObject("Text", &o.transform());
        text.AddComponent<platform::WorldText>().text = authored;
        auto& tag = o.AddComponent<NameHolder>();
        // TextName and PlayerB are set after the component exists, so the tag must not use them
        // before its start step. Tests likewise set NameString between this helper and the first
        // RunStarts or Frame.
        tag.TextName = text;
        tag.PlayerB = playerB;
        return tag;
    }
};

TEST_F(NameHolderTest, StartWritesTheNameAndTakesTheMainCamera) {
    auto& flow = scene->CreateObject("GameFlow");
    auto& manager = flow.AddComponent<GameManager>();
    auto& camObject = scene->CreateObject("Camera");
    manager.Cam = &camObject.AddComponent<platform::Camera>();
    NameHolder& tag = Tag(false, "");
    tag.NameString = "Solvig";
    scene->RunStarts();
    EXPECT_EQ(tag.TextName->GetComponent<platform::WorldText>()->text, "Solvig");
    EXPECT_EQ(tag.cam.Get(), manager.Cam.Get());
}

TEST_F(NameHolderTest, PlayersTagKeepsItsAuthoredText) {
    scene->CreateObject("GameFlow").AddComponent<GameManager>();
    NameHolder& tag = Tag(true, "YOU");
    tag.NameString = "Ignored";
    scene->RunStarts();
    // With PlayerB set, the start step leaves both the text and cam alone, so NameString has no
    // effect.
    EXPECT_EQ(tag.TextName->GetComponent<platform::WorldText>()->text, "YOU");
    EXPECT_FALSE(tag.cam);
}

TEST_F(NameHolderTest, EveryTagTurnsWithTheCameraInTheSameFrame) {
    auto& flow = scene->CreateObject("GameFlow");
    auto& manager = flow.AddComponent<GameManager>();
    auto& camObject = scene->CreateObject("Camera");
    manager.Cam = &camObject.AddComponent<platform::Camera>();
    NameHolder& a = Tag(false, "");
    NameHolder& b = Tag(false, "");
    b.transform().SetPosition({4, 1, 9});
    // This first frame runs the starts, which give the tags their camera. The camera turns
    // afterwards, so the second frame tests following and not the initial aim.
    scene->Frame(0.02f);
    camObject.transform().SetEulerAngles({20, 35, 0});
    scene->Frame(0.02f);
    const platform::Quat want = camObject.transform().rotation();
    for (NameHolder* t : {&a, &b}) {
        const platform::Quat got = t->transform().rotation();
        // A quaternion and its negation describe the same rotation, so the dot product may be 1 or
        // -1; the absolute value accepts both.
        EXPECT_NEAR(std::fabs(glm::dot(got, want)), 1.0f, 1e-4f);
    }
    EXPECT_NEAR(glm::length(b.transform().position() - platform::Vec3(4, 1, 9)), 0, 1e-6f);
}

// A tag aims again only when something changed its aim; whatever changed, after the frame it faces the
// camera: the camera turning, the racer under it turning or walking, or other code turning the tag itself.
TEST_F(NameHolderTest, TagFacesTheCameraAfterAnyChangeOfItsAim) {
    auto& flow = scene->CreateObject("GameFlow");
    auto& manager = flow.AddComponent<GameManager>();
    auto& camObject = scene->CreateObject("Camera");
    manager.Cam = &camObject.AddComponent<platform::Camera>();
    auto& racer = scene->CreateObject("Racer");
    NameHolder& tag = Tag(false, "");
    // As a child of the racer, the tag inherits its turns. Yawing the racer by 70 degrees drags
    // the tag off its aim although the camera has not moved, and the tag has to correct for that.
    tag.transform().SetParent(&racer.transform(), false);
    tag.transform().SetLocalPosition({0, 2, 0});
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases run in this order on one scene and their changes add up: the racer is still turned
    // by 70 degrees when it walks. The closing case checks that a frame without changes keeps the
    // aim restored just before.
    const Case cases[] = {
        {"nothing", [] {}},
        {"the camera turns",
         [&] {
             camObject.transform().SetEulerAngles({25, 10, 0});
         }},
        {"the racer turns",
         [&] {
             racer.transform().SetEulerAngles({0, 70, 0});
         }},
        {"the racer walks",
         [&] {
             racer.transform().SetPosition({3, 0, 7});
         }},
        {"other code turns the tag",
         [&] {
             tag.transform().SetLocalEulerAngles({0, 0, 40});
         }},
        {"nothing again", [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        scene->Frame(0.02f);
        const platform::Quat want = camObject.transform().rotation();
        EXPECT_NEAR(std::fabs(glm::dot(tag.transform().rotation(), want)), 1.0f, 1e-4f);
    }
}

}  // namespace
