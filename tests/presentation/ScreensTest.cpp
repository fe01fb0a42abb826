/*
 * Plays the game as a user would, with pointer taps and fixed 0.02 s frames, and checks what the
 * screens show against the stored values, the analytics events and the recorded sounds. A test
 * seeds the store before it calls Load, because the start steps in the first frame read the saved
 * level and coins. Tests that loop over cases load a new scene each time while the store lives on,
 * so what one case leaves behind has to be reset. The two ResultsScreen tests call GameOver on a
 * lone UIManager instead, where the emoji list and the race clock can be set directly.
 */
#include "level/LevelGenerator.h"
#include "presentation/ScreensFixture.h"
#include "presentation/SoundManager.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Random.h"
#include "platform/input/Joystick.h"

#include <set>

using namespace platform;

namespace {

// Tap and Visible look elements up by name, so these overloads turn a UI reference into one. The
// non-template overload wins for an object reference; a component goes through the object it sits
// on.
std::string NameOf(const Ref<GameObject>& o) { return o->name; }
template <class T>
std::string NameOf(const Ref<T>& c) {
    return c->gameObject().name;
}

}  // namespace

// SetUp installs an empty store, so the values read here were written by the first frame. The
// fallback 0 differs from the expected 1, which makes a key that was not written fail.
TEST_F(ScreensTest, FreshInstallShowsLevelOneWithSoundOnAndTheFirstSkinEquipped) {
    Load();
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL, 0), 1);
    EXPECT_EQ(store().GetInt(Halvarin::SoundManager::SFXKey, 0), 1);
    EXPECT_EQ(store().GetInt(RealContent()->shop.slots[0].Skin_Name, 0), 1);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_SKIN_LAST_SET, 0), 1);
    EXPECT_EQ(ui().CurrentLevelTxt->text, "Level 1");
    EXPECT_EQ(ui().coinText->text, "0");
    // activeSelf reads the marker's own flag. Visible also asks for the parents, so it would be
    // false for both markers here.
    EXPECT_TRUE(ui().sfxOn->activeSelf());  // in the settings panel, which is closed
    EXPECT_FALSE(ui().sfxOff->activeSelf());
    EXPECT_TRUE(Visible(NameOf(ui().StartGameBtn)));
    for (const Ref<GameObject>* hidden :
         {&ui().Hud, &ui().Game, &ui().EndGameView, &ui().Settings, &ui().ShopView})
        EXPECT_FALSE(Visible(NameOf(*hidden))) << (*hidden)->name;
    EXPECT_EQ(shop().PriceTxt->text, "500$");
}

// Load is not used because it runs a frame, and with it the start steps whose order is in
// question.
TEST_F(ScreensTest, StartScreenReadsLevelOneWhicheverStartStepRunsFirst) {
    // The scene is built but no start step has run: the screens set up before the flow controller stores 1.
    scene = std::make_unique<Scene>();
    content::RegisterGameScene(*scene, RealContent());
    scene->LoadScene(content::kGameScene);
    // Guards the premise: with the key already stored, the direct Start call below would prove
    // nothing about a missing level.
    ASSERT_FALSE(store().HasKey(GameManager::SAVED_LEVEL));
    ui().Start();
    EXPECT_EQ(ui().CurrentLevelTxt->text, "Level 1");
    EXPECT_EQ(ui().Cubelvl1->text, "1");
    EXPECT_EQ(ui().Cube1->color, ui().Selectedlvl);
    // This frame runs the scene's start steps, which store level 1; the text set up earlier must
    // still agree with it.
    Frames(1);
    EXPECT_EQ(ui().CurrentLevelTxt->text, "Level 1");
    EXPECT_EQ(store().GetInt(GameManager::SAVED_LEVEL, 0), 1);
}

TEST_F(ScreensTest, ADamagedSavedLevelReadsAsTheLevelPlayed) {
    for (int stored : {0, -5}) {
        SCOPED_TRACE(stored);
        store().SetInt(GameManager::SAVED_LEVEL, stored);
        Load();
        EXPECT_EQ(ui().CurrentLevelTxt->text, "Level 1");
        EXPECT_EQ(ui().Cubelvl1->text, "1");
        EXPECT_EQ(ui().Cube1->color, ui().Selectedlvl);
        ASSERT_TRUE(Tap(NameOf(ui().StartGameBtn)));
        auto events = Events();
        ASSERT_FALSE(events.empty());
        // std::get also pins the type, since it throws when the parameter holds something other
        // than an int32_t.
        EXPECT_EQ(std::get<int32_t>(*events.back().params.Find("level")), 1);
        // Without the reset, the event of the first pass would satisfy the non-empty check of the
        // second.
        platform::AnalyticsClient::ResetInstance();
    }
}

TEST_F(ScreensTest, MarkersShowTheLevelsBlockOfFour) {
    // The look expected of each marker. Content means the colour the screen data gives it, which
    // the fourth marker keeps until its level is the current one.
    enum Look { Ahead, Passed, Current, Content };
    // A block starts at level - (level - 1) % 4: level 6 gives 6 - 1 = 5 and labels 5 to 7, and
    // level 1000 gives 1000 - 3 = 997. The fill depends on the place in the block alone and is not
    // linear: 0, 0.4, 0.75 and 1.
    struct Case {
        int level;
        const char* labels[3];
        Look looks[4];
        float fill;
    };
    // From 1000 on the markers keep following the blocks of four, as below it.
    const Case cases[] = {
        {1, {"1", "2", "3"}, {Current, Ahead, Ahead, Content}, 0},
        {3, {"1", "2", "3"}, {Passed, Passed, Current, Content}, 0.75f},
        {4, {"1", "2", "3"}, {Passed, Passed, Passed, Current}, 1},
        {5, {"5", "6", "7"}, {Current, Ahead, Ahead, Content}, 0},
        {6, {"5", "6", "7"}, {Passed, Current, Ahead, Content}, 0.4f},
        {8, {"5", "6", "7"}, {Passed, Passed, Passed, Current}, 1},
        {999, {"997", "998", "999"}, {Passed, Passed, Current, Content}, 0.75f},
        {1000, {"997", "998", "999"}, {Passed, Passed, Passed, Current}, 1},
        {1001, {"1001", "1002", "1003"}, {Current, Ahead, Ahead, Content}, 0},
    };
    const auto& screens = RealContent()->screens;
    // Takes the fourth marker's colour from the content itself, through the element name bound to
    // the Cube4 field, so a restyled screen does not break the test. If no element has that name,
    // the default colour is compared instead.
    const Color contentLook = [&] {
        for (const auto& e : screens.elements)
            if (e.name == screens.ui.fields.at("Cube4")) return e.image->color;
        return Color{};
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        store().SetInt(GameManager::SAVED_LEVEL, c.level);
        Load();
        UIManager& u = ui();
        EXPECT_EQ(u.CurrentLevelTxt->text, "Level " + std::to_string(c.level));
        const Ref<Label>* labels[3] = {&u.Cubelvl1, &u.Cubelvl2, &u.Cubelvl3};
        for (int i = 0; i < 3; ++i) EXPECT_EQ((*labels[i])->text, c.labels[i]) << "label " << i + 1;
        const Ref<Image>* cubes[4] = {&u.Cube1, &u.Cube2, &u.Cube3, &u.Cube4};
        const Ref<DropShadow>* shadows[4] = {&u.CubeShadow1, &u.CubeShadow2, &u.CubeShadow3, &u.CubeShadow4};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("marker " + std::to_string(i + 1));
            const Color want = c.looks[i] == Ahead     ? u.notreachedlvl
                               : c.looks[i] == Passed  ? u.reachedlvl
                               : c.looks[i] == Current ? u.Selectedlvl
                                                       : contentLook;
            EXPECT_EQ((*cubes[i])->color, want);
            // The shadow colour is checked for the current marker alone; the table says nothing
            // about the shadows of the others.
            if (c.looks[i] == Current) {
                EXPECT_EQ((*shadows[i])->effectColor, u.SelectedShadowlvl);
            }
            // A marker with the Content look is left out, as no sprite is expected of it here.
            if (c.looks[i] != Content) {
                EXPECT_EQ((*cubes[i])->sprite, u.NotReachedlvlImg);
            }
        }
        EXPECT_FLOAT_EQ(u.LevelProgressSlider->fillAmount(), c.fill);
        // The star stays up and the fourth label stays hidden in every case, which is why Case
        // holds just three labels.
        EXPECT_TRUE(u.BonuslvlStar->gameObject().activeInHierarchy());
        EXPECT_FALSE(u.Cubelvl4->gameObject().activeInHierarchy());
    }
}

TEST_F(ScreensTest, SoundButtonTogglesTheSettingTheMarkersAndTheEffectsSource) {
    Load();
    auto* sound = Halvarin::ServicesManager::Instance()->SoundManager();
    ASSERT_TRUE(Tap("SettingsBtn"));
    // The button is found as the parent of the sfxOn marker. Unlike the marker, it stays shown in
    // both states, so one name serves all three taps.
    const std::string toggle = ui().sfxOn->transform().parent()->gameObject().name;
    // A fresh install starts at 1, so the first tap gives 0. Ending on 0 matters for the reload
    // below: falling back to the default 1 would be noticed.
    for (int expected : {0, 1, 0}) {
        SCOPED_TRACE(expected);
        ASSERT_TRUE(Tap(toggle));
        EXPECT_EQ(store().GetInt(Halvarin::SoundManager::SFXKey, -1), expected);
        EXPECT_EQ(Visible(NameOf(ui().sfxOn)), expected == 1);
        EXPECT_EQ(Visible(NameOf(ui().sfxOff)), expected == 0);
        EXPECT_EQ(sound->sfxSource->enabled(), expected == 1);
    }
    // The setting holds across a reload: the markers read it from the store.
    gm().Reload();
    Frames(2);
    EXPECT_FALSE(ui().sfxOn->activeSelf());
    EXPECT_TRUE(ui().sfxOff->activeSelf());
}

TEST_F(ScreensTest, SettingsAndShopHideTheStartButtonUntilClosed) {
    Load();
    const std::string start = NameOf(ui().StartGameBtn);
    struct Case {
        const char* open;
        const char* close;
    };
    for (Case c : {Case{"SettingsBtn", "CloseSettings"}, Case{"ShopBtn", "CloseShop"}}) {
        SCOPED_TRACE(c.open);
        ASSERT_TRUE(Tap(c.open));
        EXPECT_FALSE(Visible(start));
        // Tap would throw here, because Element finds shown objects only. TapWhere works out the
        // spot from the hidden button's rectangle.
        TapWhere(start);  // where the start button was, nothing starts
        EXPECT_FALSE(ui().ifLevelActive);
        ASSERT_TRUE(Tap(c.close));
        EXPECT_TRUE(Visible(start));
        EXPECT_TRUE(Visible(NameOf(ui().Menu)));
    }
}

// While the shop is up, the racer's object is switched off and the skin preview is on; closing has
// to swap them back.
TEST_F(ScreensTest, ClosingTheShopPutsTheRacerBackStandingStill) {
    Load();
    Player* player = ui().Player();
    ASSERT_TRUE(Tap("ShopBtn"));
    EXPECT_FALSE(player->gameObject().activeSelf());
    EXPECT_TRUE(shop().SkinPreview->activeInHierarchy());
    EXPECT_TRUE(Visible(NameOf(ui().AxePreview)));
    EXPECT_EQ(ui().coinShopText->text, "0");
    ASSERT_TRUE(Tap("CloseShop"));
    EXPECT_TRUE(player->gameObject().activeSelf());
    EXPECT_FALSE(shop().SkinPreview->activeInHierarchy());
    EXPECT_FALSE(Visible(NameOf(ui().ShopView)));
    // Switching the racer's object on again must not set it moving, since no start tap has been
    // made.
    EXPECT_FALSE(player->canMove);
}

TEST_F(ScreensTest, TheStartTapStartsOnceAndASecondTapChangesNothing) {
    store().SetInt(GameManager::SAVED_LEVEL, 7);
    Load();
    Frames(30);  // time on the start screen does not count
    ASSERT_TRUE(Tap(NameOf(ui().StartGameBtn)));
    EXPECT_TRUE(ui().ifLevelActive);
    EXPECT_TRUE(Visible(NameOf(ui().Hud)));
    EXPECT_TRUE(Visible(NameOf(ui().JoyStick)));
    EXPECT_FALSE(Visible(NameOf(ui().Menu)));
    EXPECT_FALSE(TapWhere(NameOf(ui().StartGameBtn)));  // hidden with the menu: the press steers instead
    ui().StartGame();                                   // and even a direct second call is turned away
    Frames(50);
    // 50 frames of 0.02 s make 1.0 s. Had the clock run since loading, the 31 earlier frames would
    // add 0.62 s. The tolerance absorbs the rounding of 50 float additions.
    EXPECT_NEAR(ui().timeC, 1.0f, 1e-3f);
    auto events = Events();
    // A single event proves that neither the tap on the hidden button nor the direct StartGame
    // call reported a second start.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "level_start");
    EXPECT_EQ(std::get<int32_t>(*events[0].params.Find("level")), 7);
}

TEST_F(ScreensTest, GameOverBuildsTheResultsScreenForEitherOutcome) {
    struct Case {
        bool won;
        const char* headline;
        const char* caption;
        const char* result;
    };
    for (Case c :
         {Case{true, "LEVEL COMPLETED!", "COLLECT", "win"}, Case{false, "LEVEL FAILED!", "RETRY", "lose"}}) {
        SCOPED_TRACE(c.result);
        platform::AnalyticsClient::ResetInstance();
        store().SetInt(GameManager::SAVED_LEVEL, 12);
        store().SetInt(CoinManager::PPK_TOTALCURRENCY, 40);
        Load();
        // Read after Load and compared as a difference, so the check holds whatever amount was
        // already collected.
        const int32_t collectedBefore = coins().CollectedCurrency();
        ASSERT_TRUE(Tap(NameOf(ui().StartGameBtn)));
        ui().Player()->Score = 23;
        gm().GameOver(c.won);
        EXPECT_EQ(ui().LevelResult->text, c.headline);
        EXPECT_EQ(ui().LevelResultBtn->text, c.caption);
        EXPECT_EQ(ui().ResultBaner->color, c.won ? ui().VictoryColor : ui().LostColor);
        EXPECT_FALSE(Visible(NameOf(ui().Multiplier)));
        EXPECT_FALSE(Visible(NameOf(ui().Hud)));
        EXPECT_TRUE(Visible(NameOf(ui().EndGameView)));
        EXPECT_TRUE(Visible(NameOf(ui().claimCoinsBtn)));
        // A lost run books its score exactly like a won one.
        EXPECT_EQ(coins().CollectedCurrency(), collectedBefore + 23);
        EXPECT_EQ(ui().collectedCoinsTxt->text, "23");
        // The 23 coins are booked as collected but not yet paid out, so the total still reads the
        // seeded 40 until they are claimed.
        EXPECT_EQ(ui().coinText2->text, "40");
        EXPECT_FALSE(ui().LevelStarted);
        auto events = Events();
        // The start tap sends the first event and GameOver the second. Events lists the sent ones
        // before the buffered ones, which keeps that order.
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].name, "level_finish");
        EXPECT_EQ(std::get<int32_t>(*events[1].params.Find("level")), 12);
        EXPECT_EQ(std::get<std::string>(*events[1].params.Find("result")), c.result);
        // Clears the coins booked by this case so that they do not carry over into the next one.
        coins().SetCollectedCurrency(0);
    }
}

TEST_F(ScreensTest, ClaimCountsTheCollectedCoinsIntoTheTotalOnce) {
    struct Case {
        int32_t score;
    };
    // A score of 0 is the edge case: the transfer still has to run and finish, leaving 100. A
    // score of 37 gives 137.
    for (Case c : {Case{0}, Case{37}}) {
        SCOPED_TRACE(c.score);
        store().SetInt(CoinManager::PPK_TOTALCURRENCY, 100);
        Load();
        ASSERT_TRUE(Tap(NameOf(ui().StartGameBtn)));
        ui().Player()->Score = c.score;
        gm().GameOver(false);
        // Emptied just before the claim, so the count of "rewarded" below covers the claim alone.
        AudioBackend::BuiltInRecorder().Clear();
        const std::string claim = NameOf(ui().claimCoinsBtn);
        ASSERT_TRUE(Tap(claim));
        EXPECT_FALSE(Visible(claim));
        EXPECT_FALSE(TapWhere(claim));  // the claim works once per results screen
        EXPECT_EQ(ui().rewy, c.score);
        EXPECT_EQ(AudioBackend::BuiltInRecorder().CountOf("rewarded"), 1);
        EXPECT_GT(transfers().RunningTransfers(), 0);  // it counts, even with nothing to count
        // Total and labels are checked only once the transfers have ended. The helper gives up
        // after 500 frames, or 10 s of game time, so a stuck transfer fails instead of hanging the
        // test.
        ASSERT_TRUE(FinishTransfers());
        EXPECT_EQ(coins().TotalCurrency(), 100 + c.score);
        EXPECT_EQ(coins().CollectedCurrency(), 0);
        const std::string total = std::to_string(100 + c.score);
        EXPECT_EQ(ui().coinText2->text, total);
        EXPECT_EQ(ui().coinText3->text, total);
        EXPECT_EQ(ui().coinText->text, total);
        // The main button starts the next run, whose start screen shows the new total.
        ASSERT_TRUE(Tap("MainBtn"));
        Frames(2);
        EXPECT_EQ(ui().coinText->text, total);
        EXPECT_TRUE(Visible(NameOf(ui().StartGameBtn)));
        store().SetInt(CoinManager::PPK_TOTALCURRENCY, 100);
    }
}

TEST_F(ScreensTest, HudCoinFollowsTheTotalPlusEachAddedCoinAfterItsWait) {
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, 10);
    Load();
    ASSERT_TRUE(Tap(NameOf(ui().StartGameBtn)));
    for (int i = 0; i < 3; ++i) ui().PlayerMoneyAdd();
    Frames(25);  // 0.5 s
    EXPECT_EQ(ui().coinText3->text, "10");
    // Now 31 frames, or 0.62 s, have passed, so the wait ends after 0.5 s and by 0.62 s. The three
    // calls overlap, yet each adds its own coin: 10 + 3 = 13.
    Frames(6);
    EXPECT_EQ(ui().coinText3->text, "13");
}

namespace {

/// The screen controller alone, with its results fields, for the draws and the clock.
struct ResultsRig {
    // Declared ahead of scene, so the in-memory store is already current when the scene is
    // constructed.
    std::unique_ptr<Store> previous = Store::SetCurrent(Store::OpenInMemory());
    Scene scene;
    UIManager* ui = nullptr;
    ResultsRig() {
        AnalyticsClient::ResetInstance();
        GameManager::OnGameOver.Clear();
        // Just the emoji image is wired up, so GameOver runs here with the controller's other
        // screen fields left unset by the rig.
        scene.Build([&](Scene& s) {
            ui = &s.CreateObject("ui").AddComponent<UIManager>();
            ui->EmojiImg = &s.CreateObject("emoji").AddComponent<Image>();
        });
        scene.Frame(0.02f);
    }
    ~ResultsRig() {
        AnalyticsClient::ResetInstance();
        Store::SetCurrent(std::move(previous));
    }
};

}  // namespace

TEST(ResultsScreen, EmojiDrawLeavesOutTheLastSpriteUnlessItIsTheOnlyOne) {
    ResultsRig rig;
    struct Case {
        std::vector<std::string> sprites;
        std::set<std::string> seen;
    };
    for (const Case& c : {Case{{"party", "star", "cool"}, {"party", "star"}}, Case{{"only"}, {"only"}}}) {
        std::set<std::string> seen;
        // Seeding each draw makes the test repeatable. Even seeds win and odd ones lose, so each
        // list is drawn from 100 times, enough for every allowed sprite to turn up and for a
        // wrongly allowed last one to show.
        for (int seed = 1; seed <= 200; ++seed) {
            Random::InitState(seed);
            rig.ui->OnVictoryEmoji = c.sprites;
            rig.ui->OnLoseEmoji = c.sprites;
            rig.ui->GameOver(seed % 2 == 0);
            seen.insert(rig.ui->EmojiImg->sprite);
        }
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(ResultsScreen, RaceClockIsReportedRoundedHalvesToEven) {
    ResultsRig rig;
    struct Case {
        float seconds;
        int32_t reported;
    };
    // The .5 values are exact in a float, so they are true ties. Rounding halves up would report
    // 13 for 12.5, and cutting off the fraction would report 13 for 13.5.
    for (Case c :
         {Case{12.5f, 12}, Case{13.5f, 14}, Case{41.5f, 42}, Case{40.5f, 40}, Case{12.49f, 12}, Case{0, 0}}) {
        SCOPED_TRACE(c.seconds);
        AnalyticsClient::ResetInstance();
        rig.ui->timeC = c.seconds;
        rig.ui->GameOver(true);
        auto& a = AnalyticsClient::Instance();
        // Gathers events as the fixture's Events does, which a plain TEST cannot reach: an event
        // may be sent already or still buffered.
        std::vector<AnalyticsEvent> events = a.Sent();
        events.insert(events.end(), a.Buffered().begin(), a.Buffered().end());
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].name, "level_finish");
        EXPECT_EQ(std::get<int32_t>(*events[0].params.Find("time")), c.reported);
    }
}

TEST_F(ScreensTest, ShopButtonsWorkThroughThePointerAndAPaidSpinEndsWithTheScreenClosed) {
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, 500);  // exactly the first price
    Load();
    EXPECT_TRUE(shop().EnoughToBuy->activeSelf());
    ASSERT_TRUE(Tap("ShopBtn"));
    EXPECT_EQ(ui().coinShopText->text, "500");
    // A locked slot tapped changes nothing.
    ASSERT_TRUE(Tap("Slot2"));
    EXPECT_EQ(store().GetInt(GameManager::SAVED_SKIN_LAST_SET, 0), 1);
    // The stored skin number counts from 1 and CurrentSkinNr from 0, so 1 and 0 both mean the
    // first skin.
    EXPECT_EQ(shop().CurrentSkinNr, 0);
    ASSERT_TRUE(Tap("BuyBtn"));
    // The price is taken at the tap, while the spin is still running: 500 - 500 = 0.
    EXPECT_EQ(coins().TotalCurrency(), 0);
    EXPECT_EQ(ui().coinShopText->text, "0");
    EXPECT_TRUE(shop().SpinActive);
    // Closing the screen mid-spin does not stop the paid spin.
    ASSERT_TRUE(Tap("CloseShop"));
    // The cap of 500 frames turns a spin that never ends into a failure instead of a hang.
    for (int i = 0; i < 500 && shop().SpinActive; ++i) Frames(1);
    EXPECT_FALSE(shop().SpinActive);
    // The first skin plus the one just won. Which skin that is depends on the spin, so the check
    // below only asks that it is not the first.
    EXPECT_EQ(shop().unlockedSkinsList.size(), 2u);
    const int32_t equipped = store().GetInt(GameManager::SAVED_SKIN_LAST_SET, 0);
    EXPECT_NE(equipped, 1);
    // Back in the shop: the first skin is equipped again by a tap, and a purchase without coins is refused
    // with the hint.
    ASSERT_TRUE(Tap("ShopBtn"));
    ASSERT_TRUE(Tap("Slot1"));
    EXPECT_EQ(store().GetInt(GameManager::SAVED_SKIN_LAST_SET, 0), 1);
    EXPECT_EQ(shop().CurrentSkinNr, 0);
    EXPECT_EQ(shop().PriceTxt->text, "1000$");
    EXPECT_FALSE(Visible("NoMoney"));
    ASSERT_TRUE(Tap("BuyBtn"));
    Frames(2);
    EXPECT_TRUE(Visible("NoMoney"));
    EXPECT_EQ(coins().TotalCurrency(), 0);
    EXPECT_FALSE(shop().SpinActive);
    // Another 75 frames, or 1.5 s, by which time the hint has to be gone.
    Frames(75);
    EXPECT_FALSE(Visible("NoMoney"));
}

TEST_F(ScreensTest, APressOnNoButtonSteersTheRacerWithTheFloatingJoystick) {
    Load();
    ASSERT_TRUE(Tap(NameOf(ui().StartGameBtn)));
    Player* player = ui().Player();
    const float startZ = player->transform().position().z;
    Pointer pointer(*scene);
    pointer.SetScreenSize(540, 960);
    ASSERT_FALSE(pointer.Press(270, 700));  // the middle of the HUD holds no button
    pointer.Move(270 + 10, 700 - 120);      // drag up the screen, a finger's width off straight: forward
    // Pointer y grows downwards, so 700 - 120 is a drag up. The drag is about 120.4 long, and 120
    // / 120.4 = 0.997 of it points up, so 0.98 leaves a little room.
    EXPECT_GT(Joystick::Current().Vertical(), 0.98f);
    Frames(30);
    EXPECT_GT(player->transform().position().z, startZ + 0.5f);
    // Released at the last Move position, so the release itself adds no further steering.
    pointer.Release(280, 580);
    EXPECT_EQ(Joystick::Current().RawY(), 0);
}

TEST_F(ScreensTest, APraisePopUpShowsForAMomentAndHidesAgain) {
    Load();
    GameObject* pool = scene->Find("PopUps");
    ASSERT_NE(pool, nullptr);
    GameObject& popUp = pool->transform().GetChild(0).gameObject();
    auto* anim = popUp.GetComponent<Animator>();
    anim->SetTrigger("AddPts");
    Frames(5);
    GameObject& text = popUp.transform().GetChild(0).gameObject();
    EXPECT_TRUE(text.activeSelf());
    // 65 frames, or 1.3 s, after the trigger the text is hidden. The second trigger then checks
    // that the animator is back in a state that accepts it.
    Frames(60);
    EXPECT_FALSE(text.activeSelf());
    anim->SetTrigger("AddPts");  // and again, from the start
    Frames(5);
    EXPECT_TRUE(text.activeSelf());
}
