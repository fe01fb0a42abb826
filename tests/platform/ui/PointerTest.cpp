/*
 * Drives a Pointer with screen coordinates against small scenes of buttons, panels and canvases,
 * and checks which element takes each press, what the button log then reads and what the joystick
 * is left with. Presses count rows from the top of the screen while the layout counts units from
 * the bottom, so many taps are written as 960 minus a canvas height. Press picks the target, Move
 * steers when no button or panel took the press, and Release reports whether a click ran. Tap
 * stands for a whole press and release.
 */
#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Panel.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UIRect.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

/// A 540 x 960 canvas at one pixel per unit, and buttons that log their name when they run.
struct PointerRig {
    // Must stay the first member: the canvas object and the pointer are initialised from it in
    // declaration order, and it is destroyed after them.
    Scene scene;
    GameObject& canvasObject = scene.CreateObject("Canvas");
    Canvas& canvas = canvasObject.AddComponent<Canvas>();
    Pointer pointer{scene};
    Joystick stick;
    std::string log;

    PointerRig() {
        canvas.referenceResolution = {540, 960};
        canvasObject.AddComponent<UIRect>().Stretch();
        pointer.SetScreenSize(540, 960);
        // The pointer keeps the address of this rig's own stick, so a rig has to stay where it was
        // built.
        pointer.joystick = &stick;
    }
    /// A button whose lower-left corner is at (x, y) in canvas units measured from the bottom left.
    Button& AddButton(const std::string& name, GameObject& parent, Vec2 lowerLeft, Vec2 size) {
        GameObject& o = scene.CreateObject(name, &parent.transform());
        auto& r = o.AddComponent<UIRect>();
        // Both anchors and the pivot sit at the lower-left corner, which makes anchoredPosition
        // the button's own lower-left corner and sizeDelta its full size.
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.anchoredPosition = lowerLeft;
        r.sizeDelta = size;
        auto& b = o.AddComponent<Button>();
        // The name is captured by value because the operation outlives this call, while the log is
        // reached through the rig itself.
        b.onClick.push_back([this, name] { log += name + ";"; });
        return b;
    }
};

}  // namespace

TEST(Pointer, TapRunsTheButtonUnderThePointWithTheOriginAtTheTopLeft) {
    PointerRig rig;
    rig.AddButton("Low", rig.canvasObject, {100, 100}, {200, 80});   // screen rows 780..859 from the top
    rig.AddButton("High", rig.canvasObject, {100, 800}, {200, 80});  // screen rows 80..159 from the top
    struct Case {
        float x, y;
        bool took;
        const char* log;
    };
    // The last three cases probe the edges of Low, which spans x 100 to 300. The left edge at 100
    // belongs to the button, the right edge at 300 does not, and 99.9 already misses. Row 859.5 is
    // half a pixel above the foot, since 960 - 859.5 = 100.5 lies just over the button's lower
    // edge at 100.
    for (Case c : {Case{150, 820, true, "Low;"}, Case{150, 100, true, "High;"}, Case{150, 500, false, ""},
                   Case{100, 859.5f, true, "Low;"}, Case{300, 820, false, ""}, Case{99.9f, 820, false, ""}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Cleared per case, so that a miss is seen as an empty log and not as the name left by the
        // case before.
        rig.log.clear();
        EXPECT_EQ(rig.pointer.Tap(c.x, c.y), c.took);
        EXPECT_EQ(rig.log, c.log);
    }
}

TEST(Pointer, FrontMostButtonTakesThePress) {
    PointerRig rig;
    rig.AddButton("Back", rig.canvasObject, {0, 0}, {300, 300});
    rig.AddButton("Front", rig.canvasObject, {100, 100}, {300, 300});  // later sibling: drawn on top
    GameObject& panel = rig.scene.CreateObject("Panel", &rig.canvasObject.transform());
    panel.AddComponent<UIRect>().Stretch();
    rig.AddButton("Child", panel, {250, 250}, {100, 100});  // under a later panel: on top of both
    GameObject& popupObject = rig.scene.CreateObject("Popup");
    popupObject.AddComponent<Canvas>().sortingOrder = 5;
    popupObject.GetComponent<Canvas>()->referenceResolution = {540, 960};
    rig.AddButton("Popup", popupObject, {0, 0}, {60, 60});  // a canvas drawn on top of the first

    // Each tap lands where one more candidate overlaps. Canvas point (200, 50) lies in Back alone,
    // (150, 150) in Back and Front, (280, 280) in those two and Child, and (30, 30) in Back and
    // Popup, where the higher sortingOrder decides.
    EXPECT_TRUE(rig.pointer.Tap(200, 960 - 50));
    EXPECT_TRUE(rig.pointer.Tap(150, 960 - 150));
    EXPECT_TRUE(rig.pointer.Tap(280, 960 - 280));
    EXPECT_TRUE(rig.pointer.Tap(30, 960 - 30));
    EXPECT_EQ(rig.log, "Back;Front;Child;Popup;");
}

TEST(Pointer, HiddenElementsAndTheirChildrenTakeNoPresses) {
    PointerRig rig;
    rig.AddButton("Under", rig.canvasObject, {0, 0}, {540, 960});
    GameObject& panel = rig.scene.CreateObject("Settings", &rig.canvasObject.transform());
    panel.AddComponent<UIRect>().Stretch();
    Button& close = rig.AddButton("Close", panel, {200, 200}, {100, 100});

    // The same point is tapped four times, and Under covers the whole canvas, so it catches each
    // press that Close does not take. Close is put out of play in turn through its parent, its own
    // object and its component, and is restored before the next step so that one cause acts at a
    // time.
    panel.SetActive(false);
    EXPECT_TRUE(rig.pointer.Tap(250, 960 - 250));
    panel.SetActive(true);
    close.gameObject().SetActive(false);
    EXPECT_TRUE(rig.pointer.Tap(250, 960 - 250));
    close.gameObject().SetActive(true);
    close.SetEnabled(false);
    EXPECT_TRUE(rig.pointer.Tap(250, 960 - 250));
    close.SetEnabled(true);
    EXPECT_TRUE(rig.pointer.Tap(250, 960 - 250));
    EXPECT_EQ(rig.log, "Under;Under;Under;Close;");
}

TEST(Pointer, ReleaseOffTheButtonCancelsAndANonInteractableButtonSwallowsThePress) {
    PointerRig rig;
    Button& start = rig.AddButton("Start", rig.canvasObject, {100, 100}, {200, 100});
    EXPECT_TRUE(rig.pointer.Press(150, 960 - 150));
    EXPECT_EQ(rig.pointer.target(), Pointer::Target::Button);
    // The button ends at x 300, so a release at 400 is outside it and the press ends without a
    // click.
    EXPECT_FALSE(rig.pointer.Release(400, 960 - 150));  // slid off
    EXPECT_EQ(rig.log, "");

    start.interactable = false;
    EXPECT_TRUE(rig.pointer.Press(150, 960 - 150));  // taken, so the joystick stays put
    EXPECT_EQ(rig.pointer.target(), Pointer::Target::Button);
    EXPECT_FALSE(rig.pointer.Release(150, 960 - 150));
    EXPECT_EQ(rig.log, "");
    EXPECT_EQ(rig.stick.RawX(), 0);
}

TEST(Pointer, PressOnNoButtonDrivesTheFloatingJoystick) {
    PointerRig rig;
    rig.AddButton("Corner", rig.canvasObject, {0, 0}, {60, 60});
    // Press returns false here although the pointer now holds a target: the result says whether an
    // element of the UI took the press, and the play area is not one.
    EXPECT_FALSE(rig.pointer.Press(270, 600));
    EXPECT_EQ(rig.pointer.target(), Pointer::Target::PlayArea);
    // 45 pixels give 0.5, so the stick's full travel is 90 pixels on this screen. The 300 pixels
    // in the next move are cut down to 1.
    rig.pointer.Move(270 + 45, 600);  // half the radius to the right
    EXPECT_FLOAT_EQ(rig.stick.RawX(), 0.5f);
    EXPECT_FLOAT_EQ(rig.stick.RawY(), 0);
    rig.pointer.Move(270, 600 - 300);  // far up the screen: forward, held to the unit disc
    EXPECT_FLOAT_EQ(rig.stick.RawX(), 0);
    EXPECT_FLOAT_EQ(rig.stick.RawY(), 1);
    // Dragging over a button keeps steering; releasing there runs nothing.
    rig.pointer.Move(30, 960 - 30);
    EXPECT_FALSE(rig.pointer.Release(30, 960 - 30));
    EXPECT_EQ(rig.log, "");
    // Letting go recentres the stick, wherever the finger was at that moment.
    EXPECT_EQ(rig.stick.RawX(), 0);
    EXPECT_EQ(rig.stick.RawY(), 0);
}

TEST(Pointer, LayoutFollowsTheScreenSize) {
    PointerRig rig;
    rig.AddButton("Start", rig.canvasObject, {170, 100}, {200, 100});
    rig.pointer.SetScreenSize(1080, 1920);  // twice the reference: every canvas unit is two pixels
    // At two pixels per unit the button covers x 340 to 740 and rows 1520 to 1720. The point that
    // would hit at the reference size, (200, 810), now misses, and its doubled counterpart (400,
    // 1620) hits.
    EXPECT_FALSE(rig.pointer.Tap(200, 960 - 150));
    EXPECT_TRUE(rig.pointer.Tap(2 * 200, 1920 - 2 * 150));
    EXPECT_EQ(rig.log, "Start;");
}

TEST(Pointer, AButtonThatHidesItselfRunsOnceAndTheNextTapFallsThrough) {
    PointerRig rig;
    rig.AddButton("Under", rig.canvasObject, {0, 0}, {540, 960});
    Button& claim = rig.AddButton("Claim", rig.canvasObject, {100, 100}, {200, 100});
    // Added behind the logging operation, so the name is logged before the button goes away. The
    // second tap at the same point then finds Under.
    claim.onClick.push_back([&] { claim.gameObject().SetActive(false); });
    EXPECT_TRUE(rig.pointer.Tap(150, 960 - 150));
    EXPECT_TRUE(rig.pointer.Tap(150, 960 - 150));
    EXPECT_EQ(rig.log, "Claim;Under;");
}

TEST(Pointer, AFilledPanelInFrontTakesThePressesOverWhatLiesBehind) {
    PointerRig rig;
    rig.AddButton("Behind", rig.canvasObject, {0, 0}, {540, 960});
    GameObject& group = rig.scene.CreateObject("Group", &rig.canvasObject.transform());
    group.AddComponent<UIRect>().Stretch();
    group.AddComponent<Panel>();  // a container only: nothing drawn, nothing taken
    GameObject& dim = rig.scene.CreateObject("Dim", &rig.canvasObject.transform());
    dim.AddComponent<UIRect>().Stretch();
    dim.AddComponent<Panel>().backgroundColor = Color{0, 0, 0, 0.6f};
    rig.AddButton("Close", dim, {200, 200}, {100, 100});

    // Dim lies over the whole screen and has a visible background, so it takes the press: Behind
    // stays silent and the stick stays at rest. Release still returns false because a panel has
    // nothing to run.
    EXPECT_TRUE(rig.pointer.Press(50, 960 - 50));
    EXPECT_EQ(rig.pointer.target(), Pointer::Target::Panel);
    EXPECT_FALSE(rig.pointer.Release(50, 960 - 50));
    EXPECT_EQ(rig.stick.RawX(), 0);
    EXPECT_TRUE(rig.pointer.Tap(250, 960 - 250));  // the panel's own button is in front of it
    dim.SetActive(false);
    // With Dim hidden, the press passes through Group, which is still active in front of Behind,
    // and so shows that an undrawn panel does not block.
    EXPECT_TRUE(rig.pointer.Tap(50, 960 - 50));
    EXPECT_EQ(rig.log, "Close;Behind;");
}

TEST(Pointer, ASecondFingerTapsAButtonWhileTheFirstSteers) {
    PointerRig rig;
    rig.AddButton("Corner", rig.canvasObject, {0, 0}, {100, 100});
    // One pointer per finger: both act on the same scene and stick, but each follows its own
    // press. The second finger's tap must therefore neither recentre the stick nor end the first
    // finger's drag.
    Pointer second{rig.scene};
    second.SetScreenSize(540, 960);
    second.joystick = &rig.stick;
    EXPECT_FALSE(rig.pointer.Press(270, 500));
    rig.pointer.Move(270 + 45, 500);
    EXPECT_TRUE(second.Tap(50, 960 - 50));
    EXPECT_FLOAT_EQ(rig.stick.RawX(), 0.5f);  // still steering
    rig.pointer.Release(315, 500);
    EXPECT_EQ(rig.stick.RawX(), 0);
    EXPECT_EQ(rig.log, "Corner;");
}
