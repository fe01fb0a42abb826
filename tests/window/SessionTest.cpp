// Whole sessions played without the mouse, through real key events and a gamepad (SDL's virtual joystick),
// in a window on a virtual display (Xvfb, Mesa's software GL).
#include "economy/Shop.h"
#include "economy/SkinHolder.h"
#include "flow/GameManager.h"
#include "player/Player.h"
#include "presentation/PauseMenu.h"
#include "presentation/SoundManager.h"
#include "window/SessionFixture.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sessiontest {
namespace {

/// One step of a session: what it is called and what it does and checks.
struct Step {
    const char* name;
    std::function<void(Game&, Controls&)> run;
};

/// A whole session from the start screen without the mouse. Each step checks what a person would see.
std::vector<Step> SessionSteps() {
    // The order is part of the test: PlaySession runs the steps on one Game, and each starts on
    // the screen the step before it left. "claim" needs the end view that "results" waited for,
    // and "shop: equip a slot" needs both the skin bought in "shop: buy" and the shop still open.
    // A step moved or removed breaks the ones after it.
    return {
        {"start",
         [](Game& g, Controls& c) {
             ASSERT_TRUE(g.Until(OnStartScreen, 10));
             c.Confirm();
             ASSERT_TRUE(Racing()) << "Enter or the south button did not press START";
         }},
        {"race",
         [](Game& g, Controls& c) {
             Player* player = Ui()->Player();
             // Copied before steering, so the distance below is measured from where the racer
             // stood and not from its current place.
             const platform::Vec3 from = player->transform().position();
             c.Steer(0.7f, 0.7f, 40);
             EXPECT_GT(glm::length(player->transform().position() - from), 1.0f) << "the racer did not move";
             (void)g;
         }},
        {"pause and resume",
         [](Game& g, Controls& c) {
             c.Pause();
             ASSERT_TRUE(app::WindowFront::Paused());
             EXPECT_TRUE(Shown(Singleton<PauseMenu>::Instance()->Panel));
             // Read once the pause has taken hold. Thirty frames must leave it exactly equal, so
             // no tolerance is given; after resuming, the same value is the mark the clock has to
             // pass.
             const double time = g.scene.time();
             g.Frames(30);
             EXPECT_EQ(g.scene.time(), time) << "game time went on while paused";
             // The panel's focus starts on RESUME; the next one down is RESTART.
             c.Move(FocusMove::Down);
             // The first push down only brings the focus out on RESUME; the second one moves it.
             // Two pushes therefore end on RESTART, not one button below it.
             EXPECT_EQ(FocusedOperation(*g.front), "PauseMenu.Resume");
             c.Move(FocusMove::Down);
             EXPECT_EQ(FocusedOperation(*g.front), "PauseMenu.Restart");
             // Confirm presses whatever holds the focus, so the focus has to go back up to RESUME
             // first. From RESTART the press would start another operation.
             ASSERT_TRUE(c.MoveTo(FocusMove::Up, "PauseMenu.Resume"));
             c.Confirm();
             EXPECT_FALSE(app::WindowFront::Paused());
             g.Frames(5);
             EXPECT_GT(g.scene.time(), time);
         }},
        {"results",
         [](Game& g, Controls&) {
             // The racer stands still: the others finish the race.
             ASSERT_TRUE(g.Until([] { return Shown(Ui()->EndGameView); }, 60 * 50)) << "no game over";
             g.Frames(5);
         }},
        {"claim",
         [](Game& g, Controls& c) {
             ASSERT_TRUE(Shown(Ui()->claimCoinsBtn));
             // The load count tells the buttons of the end view apart: CLAIM leaves the scene
             // loaded, while COLLECT or RETRY loads it again. Here the count must stay the same,
             // and in the next step it must grow.
             const uint64_t loads = g.scene.loadCount();
             c.Confirm();
             EXPECT_EQ(g.scene.loadCount(), loads) << "Enter or the south button pressed COLLECT or RETRY";
             EXPECT_TRUE(Shown(Ui()->EndGameView));
             EXPECT_FALSE(Shown(Ui()->claimCoinsBtn)) << "Enter or the south button did not press CLAIM";
             g.Frames(60);  // the coins count up
         }},
        {"collect",
         [](Game& g, Controls& c) {
             // Taken again just before the press, so only a load caused by this press can raise
             // it.
             const uint64_t loads = g.scene.loadCount();
             c.Confirm();
             g.Frames(2);
             EXPECT_GT(g.scene.loadCount(), loads) << "COLLECT or RETRY was not pressed";
             ASSERT_TRUE(g.Until(OnStartScreen, 10));
         }},
        {"settings: toggle the sound, change the volume",
         [](Game& g, Controls& c) {
             ASSERT_TRUE(c.MoveTo(FocusMove::Up, "UIManager.SettingsEnable"));
             c.Confirm();
             ASSERT_TRUE(Shown(Ui()->Settings));
             ASSERT_TRUE(c.MoveTo(FocusMove::Up, "UIManager.ToggleSFX"));
             // Both reads use the default 1, so a key that was never written counts as 1 before
             // the press. The toggle must then leave some other value in the store.
             const int before = platform::Store::Current().GetInt(Halvarin::SoundManager::SFXKey, 1);
             c.Confirm();
             EXPECT_NE(platform::Store::Current().GetInt(Halvarin::SoundManager::SFXKey, 1), before);
             // The volume one step down, by the ring alone.
             ASSERT_TRUE(c.MoveTo(FocusMove::Down, "SettingsPanel.VolumeUp"));
             // The ring gets here sideways from VolumeUp, so this also checks that left moves
             // between the two volume buttons.
             ASSERT_TRUE(c.MoveTo(FocusMove::Left, "SettingsPanel.VolumeDown"));
             const int32_t volume = Halvarin::SoundManager::Volume();
             c.Confirm();
             EXPECT_EQ(Halvarin::SoundManager::Volume(), volume - Halvarin::SoundManager::VolumeStep)
                 << "the volume did not go down";
             // Back must close the panel and nothing more, since the shop step starts from the
             // start screen.
             c.Back();
             EXPECT_FALSE(Shown(Ui()->Settings));
             EXPECT_TRUE(OnStartScreen());
             (void)g;
         }},
        {"shop: buy",
         [](Game& g, Controls& c) {
             ASSERT_TRUE(c.MoveTo(FocusMove::Down, "UIManager.ShopEnable"));
             c.Confirm();
             ASSERT_TRUE(Shown(Ui()->ShopView));
             // Only a drop in coins is checked, not the amount, so a changed price does not break
             // the step as long as the 600 coins put in the save cover it.
             const int32_t before = Coins();
             ASSERT_TRUE(c.MoveTo(FocusMove::Next, "Shop.BuySkin"));
             c.Confirm();
             EXPECT_LT(Coins(), before) << "BUY was not pressed";
             // The spin plays over many frames. The next step looks for the skin that was won, so
             // it must not begin before the spin has ended.
             ASSERT_TRUE(g.Until([] { return !Singleton<Shop>::Instance()->SpinActive; }, 60 * 20));
             g.Frames(5);
         }},
        {"shop: equip a slot",
         [](Game& g, Controls& c) {
             Shop* shop = Singleton<Shop>::Instance();
             // Two are needed: the one being worn and another to change to.
             ASSERT_GE(shop->unlockedSkinsList.size(), 2u);
             // The slot just won, not the one worn.
             const int32_t worn = platform::Store::Current().GetInt(GameManager::SAVED_SKIN_LAST_SET, 1);
             const SkinHolder* won = nullptr;
             // A skin counts as owned when the store holds 1 under its Skin_Name. Empty holders
             // are skipped, and if several skins matched, the last would be taken.
             for (const auto& h : shop->skinH)
                 if (h && h->ListNr != worn && platform::Store::Current().GetInt(h->Skin_Name, 0) == 1)
                     won = h.Get();
             ASSERT_TRUE(won);
             // The slot is picked out by its own Button component, because the skin won is only
             // known once the loop above has found it.
             ASSERT_TRUE(c.MoveTo(FocusMove::Right, "", won->gameObject().GetComponent<platform::Button>()));
             c.Confirm();
             // The store keeps the worn skin by its ListNr, so equipping is checked through the
             // saved value and not through how the slot looks.
             EXPECT_EQ(platform::Store::Current().GetInt(GameManager::SAVED_SKIN_LAST_SET, 0), won->ListNr);
             (void)g;
         }},
        {"close",
         [](Game& g, Controls& c) {
             ASSERT_TRUE(c.MoveTo(FocusMove::Up, "UIManager.ShopDisable"));
             c.Confirm();
             EXPECT_FALSE(Shown(Ui()->ShopView));
             ASSERT_TRUE(g.Until(OnStartScreen, 10));
         }},
        {"start again",
         [](Game& g, Controls& c) {
             ASSERT_TRUE(c.MoveTo(FocusMove::Down, "UIManager.StartGame"));
             c.Confirm();
             EXPECT_TRUE(Racing());
             (void)g;
         }},
    };
}

// An ASSERT inside a step returns from that step's lambda only, so the loop itself has to look for
// a fatal failure and stop. A failed EXPECT lets the session go on. The trace puts the step's name
// into each failure message.
void PlaySession(Game& game, Controls& controls) {
    for (const Step& step : SessionSteps()) {
        SCOPED_TRACE(step.name);
        step.run(game, controls);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST_F(SessionTest, AWholeSessionByKeyboard) {
    // The coins are stored before Game is built on the same folder, so they are already there when
    // the shop step comes to spend them.
    platform::Store::UseDataDir(m_data).SetInt("TOTALCURRENCY", 600);  // enough for one skin
    Game game(m_data);
    ASSERT_TRUE(game.front);
    Keyboard keys(game);
    PlaySession(game, keys);
}

TEST_F(SessionTest, AWholeSessionByGamepad) {
    platform::Store::UseDataDir(m_data).SetInt("TOTALCURRENCY", 600);
    Game game(m_data);
    ASSERT_TRUE(game.front);
    Pad pad(game);
    PlaySession(game, pad);
    // PlaySession returns normally even after a fatal failure. The checks below need the race that
    // "start again" leaves running, so they are skipped when the session stopped early.
    if (HasFatalFailure()) return;
    // Off the race the left stick moves the focus as the d-pad does: its first push shows the ring.
    pad.Pause();
    ASSERT_TRUE(app::WindowFront::Paused());
    // A y of -1 is a push down: the first brings out RESUME, the second goes on to RESTART, as in
    // the "pause and resume" step.
    pad.Flick(0, -1);
    EXPECT_EQ(FocusedOperation(*game.front), "PauseMenu.Resume");
    pad.Flick(0, -1);
    EXPECT_EQ(FocusedOperation(*game.front), "PauseMenu.Restart");
}
}  // namespace
}  // namespace sessiontest
