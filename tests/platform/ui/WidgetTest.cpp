/*
 * Checks the value rules of Image's fill amount and the conditions under which a Button runs its
 * bound operations. The image tests set a number and read it back, with the process-wide Log as
 * witness for a rejected one. The button tests go through Click, whose result says whether the
 * operations ran, and change the state of the button, its object or its parent beforehand.
 */
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace platform;

TEST(Image, FillAmountIsClampedToZeroToOne) {
    Scene scene;
    Image& bar = scene.CreateObject("LevelProgressSlider").AddComponent<Image>();
    EXPECT_EQ(bar.fillAmount(), 1.0f);
    struct Case {
        float in, out;
    };
    // Infinities count as ordinary values beyond the range and land on its ends, unlike a value
    // that is not a number.
    for (Case c : {Case{0.25f, 0.25f}, Case{-0.5f, 0}, Case{1.5f, 1}, Case{0, 0}, Case{1, 1},
                   Case{-INFINITY, 0}, Case{INFINITY, 1}}) {
        SCOPED_TRACE(c.in);
        bar.SetFillAmount(c.in);
        EXPECT_EQ(bar.fillAmount(), c.out);
    }
}

TEST(Image, FillAmountThatIsNotANumberIsReportedAndKept) {
    Log::SetEcho(false);
    // Log is shared by all tests in the process, so older errors have to go before the count of
    // exactly one can hold.
    Log::Clear();
    Scene scene;
    Image& bar = scene.CreateObject("LevelProgressSlider").AddComponent<Image>();
    bar.SetFillAmount(0.75f);
    // NaN fails every ordered comparison, so limiting by comparison alone cannot bring it into
    // range. The earlier 0.75 has to survive, and the error has to name the object.
    bar.SetFillAmount(NAN);
    EXPECT_EQ(bar.fillAmount(), 0.75f);
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("LevelProgressSlider"), std::string::npos);
    Log::SetEcho(true);
}

namespace {

// The members build on one another in declaration order: screen, the object under it, then the
// button on that object. The bound operation captures this, so a rig must not be copied or moved.
struct ButtonRig {
    Scene scene;
    GameObject& screen = scene.CreateObject("Menu");
    GameObject& object = scene.CreateObject("StartGameBtn", &screen.transform());
    Button& button = object.AddComponent<Button>();
    int clicks = 0;
    ButtonRig() {
        button.onClick.push_back([this] { ++clicks; });
    }
};

}  // namespace

TEST(Button, ClickRunsTheBoundOperationsOnlyWhenShownAndInteractable) {
    struct Case {
        const char* state;
        std::function<void(ButtonRig&)> set;
        bool runs;
    };
    const Case cases[] = {
        {"shown and interactable", [](ButtonRig&) {}, true},
        {"hidden itself", [](ButtonRig& r) { r.object.SetActive(false); }, false},
        {"its screen hidden", [](ButtonRig& r) { r.screen.SetActive(false); }, false},
        {"not interactable", [](ButtonRig& r) { r.button.interactable = false; }, false},
        {"switched off", [](ButtonRig& r) { r.button.SetEnabled(false); }, false},
        {"hidden and shown again",
         [](ButtonRig& r) {
             r.screen.SetActive(false);
             r.screen.SetActive(true);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        // A new rig per case, so that neither the state nor the click count carries over.
        ButtonRig rig;
        c.set(rig);
        EXPECT_EQ(rig.button.Click(), c.runs);
        EXPECT_EQ(rig.clicks, c.runs ? 1 : 0);
    }
}

TEST(Button, OperationsRunInOrderEvenWhenOneHidesTheButtonOrBindsAnother) {
    ButtonRig rig;
    std::vector<std::string> order;
    rig.button.onClick = {
        [&] {
            order.push_back("hide");
            rig.screen.SetActive(false);
        },
        [&] {
            order.push_back("bind");
            rig.button.onClick.push_back([&] { order.push_back("late"); });
        },
        nullptr,
        [&] { order.push_back("last"); },
    };
    // Whether the button is shown is decided once, before the first operation, so hiding its
    // screen halfway does not stop the rest. The operation bound during the click waits for the
    // next one, and the empty entry is skipped.
    EXPECT_TRUE(rig.button.Click());
    EXPECT_EQ(order, (std::vector<std::string>{"hide", "bind", "last"}));
    EXPECT_FALSE(rig.button.Click()) << "now hidden";
    rig.screen.SetActive(true);
    order.clear();
    // Dropping the hiding operation leaves bind, the empty entry, last and the late one from the
    // first click. This click binds another late one, yet the order shows late once, because
    // additions again wait.
    rig.button.onClick.erase(rig.button.onClick.begin());
    rig.button.Click();
    EXPECT_EQ(order, (std::vector<std::string>{"bind", "last", "late"}));
}
