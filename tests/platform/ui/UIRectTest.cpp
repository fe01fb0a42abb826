/*
 * Checks how a UI rectangle is worked out in screen pixels from its anchors, pivot, position and
 * size, and how the canvas scale enters into it. The tests build small object trees in a scene,
 * ask an element for its ScreenRect at a given screen size and compare the result with numbers
 * worked out by hand. Screen coordinates have their origin at the bottom left, with y growing
 * upwards. The canvas tests check the scale factor by itself, including windows with no width.
 */
#include "platform/core/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UIRect.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

struct Layout {
    // The cases fill these by position, so the order of the members matters.
    Vec2 anchorMin, anchorMax, pivot, position, size;
};

UIRect& AddRect(GameObject& o, const Layout& l) {
    auto& r = o.AddComponent<UIRect>();
    r.anchorMin = l.anchorMin;
    r.anchorMax = l.anchorMax;
    r.pivot = l.pivot;
    r.anchoredPosition = l.position;
    r.sizeDelta = l.size;
    return r;
}

// Compares with a small tolerance, because fractions such as an anchor at one third are not exact
// in float.
void ExpectRect(const PixelRect& r, const PixelRect& expected) {
    EXPECT_NEAR(r.x, expected.x, 1e-3f);
    EXPECT_NEAR(r.y, expected.y, 1e-3f);
    EXPECT_NEAR(r.width, expected.width, 1e-3f);
    EXPECT_NEAR(r.height, expected.height, 1e-3f);
}

// A canvas at one canvas unit per pixel, so the cases read in pixels.
class UIRectTest : public ::testing::Test {
protected:
    UIRectTest() {
        Canvas& c = canvas.AddComponent<Canvas>();
        c.scaleWithScreenSize = false;
        canvas.AddComponent<UIRect>().sizeDelta = {5, 5};  // ignored: the canvas object is the screen
    }
    // Must stay declared before canvas, whose initialiser creates the object in this scene.
    Scene scene;
    GameObject& canvas = scene.CreateObject("Canvas");
};

}  // namespace

TEST_F(UIRectTest, AnchorsPivotAndPositionPlaceAnElementInTheScreen) {
    struct Case {
        const char* what;
        Layout layout;
        PixelRect expected;
    };
    // Size is the anchor span plus sizeDelta, and the pivot point lands on the anchors plus the
    // position. For the top right case the pivot is at 800 - 10 = 790 both ways, so a 100 x 50
    // element starts at 790 - 100 = 690 and 790 - 50 = 740.
    const Case cases[] = {
        {"centred fixed size",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
         {300, 350, 200, 100}},
        {"stretched with a margin", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}}, {10, 20, 780, 760}},
        {"top right corner, pivot in its corner",
         {{1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 50}},
         {690, 740, 100, 50}},
        {"bottom strip, pivot at its foot", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 30}, {0, 60}}, {0, 30, 800, 60}},
        {"left half, moved right", {{0, 0}, {0.5f, 1}, {0, 0.5f}, {15, 0}, {0, 0}}, {15, 0, 400, 800}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject& o = scene.CreateObject(c.what, &canvas.transform());
        ExpectRect(AddRect(o, c.layout).ScreenRect(800, 800), c.expected);
    }
}

TEST_F(UIRectTest, NestedAnchorsComposeThroughEveryParent) {
    // A panel over the top half, a bar across its lower third with side margins, a button in the bar's
    // right end; a plain grouping object without a rect sits between bar and button.
    GameObject& panel = scene.CreateObject("Panel", &canvas.transform());
    AddRect(panel, {{0, 0.5f}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    GameObject& bar = scene.CreateObject("Bar", &panel.transform());
    AddRect(bar, {{0, 0}, {1, 1.0f / 3}, {0.5f, 0.5f}, {0, 0}, {-100, 0}});
    GameObject& group = scene.CreateObject("Group", &bar.transform());
    GameObject& button = scene.CreateObject("Button", &group.transform());
    // The bar ends at x 950 and its middle is at y 350. The pivot on the button's right edge goes
    // to 950 - 5 = 945, so the button starts at 945 - 80 = 865 and 350 - 20 = 330. The group adds
    // nothing.
    UIRect& rect = AddRect(button, {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-5, 0}, {80, 40}});

    // Screen 1000 x 600: panel (0, 300, 1000, 300); bar (50, 300, 900, 100); button right edge at 945.
    ExpectRect(rect.ScreenRect(1000, 600), {865, 330, 80, 40});
    {
        SCOPED_TRACE("anchors follow the screen's size");
        // The panel is now (0, 600, 500, 600) and the bar (50, 600, 400, 200), so the right edge
        // is at 450 - 5 = 445 and the middle at y 700. The margins and the button's size stay the
        // same.
        ExpectRect(rect.ScreenRect(500, 1200), {365, 680, 80, 40});
    }
    EXPECT_TRUE(rect.ScreenRect(1000, 600).Contains({900, 350}));
    EXPECT_FALSE(rect.ScreenRect(1000, 600).Contains({945, 350}))
        << "the right edge belongs to the neighbour";
}

TEST_F(UIRectTest, TheCanvasScaleAppliesToPositionsAndSizesNotToAnchors) {
    Canvas& c = *canvas.GetComponent<Canvas>();
    c.scaleWithScreenSize = true;
    c.referenceResolution = {1080, 1920};
    // A match of 0 takes the scale from the width alone.
    c.matchWidthOrHeight = 0;
    GameObject& o = scene.CreateObject("Coin", &canvas.transform());
    UIRect& r = AddRect(o, {{0, 1}, {0, 1}, {0, 1}, {40, -40}, {200, 100}});
    // Half the reference width: half a pixel per canvas unit.
    EXPECT_FLOAT_EQ(c.ScaleFactor(540, 960), 0.5f);
    // The anchor stays at the real top left corner, (0, 960). The offset of 40 shrinks to 20 and
    // the size to 100 x 50, which gives y = 960 - 20 - 50 = 890.
    ExpectRect(r.ScreenRect(540, 960), {20, 960 - 20 - 50, 100, 50});
}

TEST(Canvas, ScaleBlendsWidthAndHeightMatch) {
    Canvas c;
    c.referenceResolution = {1000, 2000};
    struct Case {
        float match, width, height, scale;
    };
    // The blend is geometric: 2000 x 1000 gives ratios of 2 and 0.5, which at a match of 0.5 meet
    // at 1, where a plain average would give 1.25. A window without width falls back to a scale of
    // 1.
    for (Case k : {Case{0, 500, 500, 0.5f}, Case{1, 500, 500, 0.25f}, Case{0.5f, 2000, 1000, 1.0f},
                   Case{0.5f, 0, 1000, 1.0f}}) {
        SCOPED_TRACE(k.match);
        c.matchWidthOrHeight = k.match;
        EXPECT_NEAR(c.ScaleFactor(k.width, k.height), k.scale, 1e-5f);
    }
}

TEST(Canvas, ExpandFitsTheWholeReferenceCanvasInAnyWindowShape) {
    Canvas c;
    c.referenceResolution = {540, 960};
    c.screenMatchMode = ScreenMatchMode::Expand;
    c.matchWidthOrHeight = 0;  // not read in this mode
    struct Case {
        float width, height, scale;
    };
    // Wider than 9:16 the height decides, narrower the width: the reference canvas always fits whole.
    for (Case k : {Case{540, 960, 1}, Case{960, 540, 0.5625f}, Case{1920, 1080, 1.125f}, Case{1080, 2400, 2},
                   Case{300, 533, 533.0f / 960}, Case{0, 960, 1}}) {
        SCOPED_TRACE(std::to_string(k.width) + " x " + std::to_string(k.height));
        EXPECT_NEAR(c.ScaleFactor(k.width, k.height), k.scale, 1e-5f);
        // At zero width the fallback scale of 1 can't fit the reference canvas, so that case is
        // left out. For 960 x 540 the scale of 0.5625 leaves about 1707 x 960 units, enough for
        // 540 x 960.
        if (k.width > 0) {
            EXPECT_GE(k.width / c.ScaleFactor(k.width, k.height), 540 - 1e-3f);
            EXPECT_GE(k.height / c.ScaleFactor(k.width, k.height), 960 - 1e-3f);
        }
    }
}

TEST(UIRect, WithoutACanvasTheScreenIsTheParentAtOnePixelPerUnit) {
    Scene scene;
    GameObject& root = scene.CreateObject("root");
    UIRect& parent = root.AddComponent<UIRect>();
    parent.Stretch();
    GameObject& child = scene.CreateObject("child", &root.transform());
    UIRect& r = child.AddComponent<UIRect>();
    // Only the size is set, so the result rests on the default anchors and pivot, which centre the
    // element: 50 - 5 = 45 and 25 - 10 = 15.
    r.sizeDelta = {10, 20};
    ExpectRect(r.ScreenRect(100, 50), {45, 15, 10, 20});
    // A screen without width gives an empty rectangle at the origin, not one with a negative
    // offset.
    ExpectRect(r.ScreenRect(0, 50), {0, 0, 0, 0});
}
