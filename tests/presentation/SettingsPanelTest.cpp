// The settings panel's full-screen switch, volume and reset of progress, used through the screen's buttons.
#include "economy/SkinHolder.h"
#include "presentation/ScreensFixture.h"
#include "presentation/SettingsPanel.h"
#include "presentation/SoundManager.h"

#include "platform/services/Display.h"

namespace {

// Drives the settings panel by tapping its buttons through the pointer path, then checks each
// setting where it takes effect: in the store, on the audio gain or the display, and in the labels
// and images on screen. ScreensTest puts an in-memory store in place before each test, so values
// that must be there at start are written before Load. Load, then OpenSettings, has to come before
// a tap on anything inside the panel.
class SettingsPanelTest : public ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        // The base fixture resets the store, the log and the analytics but not the display, so
        // without this a test could start in the full screen left by another.
        platform::Display::StandIn().SetFullscreen(false);
    }
    void TearDown() override {
        platform::Display::StandIn().SetFullscreen(false);
        // The gain belongs to the audio backend, not to the scene, so a lowered volume would
        // otherwise carry over into later tests.
        platform::AudioBackend::SetMasterGain(1);
        ScreensTest::TearDown();
    }
    // Needs the start screen up, because Tap throws when SettingsBtn is not shown. The extra frame
    // gives the panel a pass before its labels are read.
    void OpenSettings() {
        ASSERT_TRUE(Tap("SettingsBtn"));
        Frames(1);
    }
    // The default of -1 tells a key that was never written from a stored 0, which is a real value
    // for the volume and the switches.
    int Stored(const char* key, int absent = -1) { return store().GetInt(key, absent); }
    int Clicks() { return platform::AudioBackend::BuiltInRecorder().CountOf("click"); }
};

TEST_F(SettingsPanelTest, VolumeStepsByTenWithinZeroToAHundredAndIsTheMasterGain) {
    Load();
    OpenSettings();
    EXPECT_EQ(Text("VolumeValue"), "100%") << "full volume while nothing is stored";
    EXPECT_FLOAT_EQ(platform::AudioBackend::MasterGain(), 1);
    struct Step {
        const char* button;
        int times, stored;
    };
    // The steps carry on from each other: 100 - 30 = 70, then 80, then 80 + 40 held at 100, then
    // 100 - 120 held at 0.
    for (Step s : {Step{"VolumeDown", 3, 70}, Step{"VolumeUp", 1, 80}, Step{"VolumeUp", 4, 100},
                   Step{"VolumeDown", 12, 0}}) {
        SCOPED_TRACE(std::string(s.button) + " x " + std::to_string(s.times));
        // Tap must report a button even at the limits: the last two of the twelve taps down find
        // the volume already at 0.
        for (int i = 0; i < s.times; ++i) ASSERT_TRUE(Tap(s.button));
        EXPECT_EQ(Stored(Halvarin::SoundManager::VolumeKey), s.stored);
        EXPECT_EQ(Text("VolumeValue"), std::to_string(s.stored) + "%");
        EXPECT_FLOAT_EQ(platform::AudioBackend::MasterGain(), static_cast<float>(s.stored) / 100);
        EXPECT_FLOAT_EQ(Element("VolumeFill").GetComponent<platform::Image>()->fillAmount(),
                        static_cast<float>(s.stored) / 100);
        // Each recorded play keeps the gain it was played at, so this holds only if a tap sets the
        // gain before it plays its click. At volume 0 the click is still recorded, with gain 0.
        const auto& plays = platform::AudioBackend::BuiltInRecorder().Plays();
        ASSERT_FALSE(plays.empty());
        EXPECT_FLOAT_EQ(plays.back().masterGain, static_cast<float>(s.stored) / 100)
            << "the click sounds at the new volume";
    }
    // The sound toggle still mutes, and leaves the volume as it was.
    ASSERT_TRUE(Tap("VolumeUp"));
    ASSERT_TRUE(Tap("SoundBtn"));
    // Counted after the mute tap, so it does not matter whether that tap itself clicked.
    const int clicks = Clicks();
    ASSERT_TRUE(Tap("VolumeUp"));
    EXPECT_EQ(Clicks(), clicks) << "muted: the volume buttons play nothing";
    // One tap before muting and one after: 0 + 10 + 10. Muting silences the buttons but does not
    // stop them from changing the volume.
    EXPECT_EQ(Stored(Halvarin::SoundManager::VolumeKey), 20);
    EXPECT_EQ(Stored(Halvarin::SoundManager::SFXKey), 0);
}

TEST_F(SettingsPanelTest, TheStoredVolumeIsTheGainFromTheStartAndAStrangeOneReadsInRange) {
    struct Case {
        int stored, shown;
    };
    // A value in range is kept, 250 reads as 100 and -5 reads as 0.
    for (Case k : {Case{30, 30}, Case{250, 100}, Case{-5, 0}}) {
        SCOPED_TRACE(k.stored);
        store().SetInt(Halvarin::SoundManager::VolumeKey, k.stored);
        // The sound service applies it once per application start: a fresh game each time.
        scene.reset();
        // Back to full gain, so that 0.3 or 0 below must come from this start and not from the
        // case before.
        platform::AudioBackend::SetMasterGain(1);
        Load();
        // Checked before the panel opens: the stored volume must not wait for a visit to the
        // settings.
        EXPECT_FLOAT_EQ(platform::AudioBackend::MasterGain(), static_cast<float>(k.shown) / 100);
        OpenSettings();
        EXPECT_EQ(Text("VolumeValue"), std::to_string(k.shown) + "%");
        ASSERT_TRUE(Tap("VolumeUp"));
        // The step counts from the value as read, not as stored: -5 reads as 0 and goes to 10, not
        // 5, while 250 stays at 100.
        EXPECT_EQ(Stored(Halvarin::SoundManager::VolumeKey), std::min(100, k.shown + 10));
    }
}

TEST_F(SettingsPanelTest, FullScreenSwitchIsRememberedAndFollowsF11) {
    Load();
    OpenSettings();
    EXPECT_TRUE(Visible("FullscreenOff"));
    EXPECT_FALSE(Visible("FullscreenOn"));
    ASSERT_TRUE(Tap("FullscreenBtn"));
    EXPECT_TRUE(platform::Display::Current().Fullscreen());
    EXPECT_EQ(Stored(SettingsPanel::FullscreenKey), 1);
    EXPECT_TRUE(Visible("FullscreenOn"));
    EXPECT_FALSE(Visible("FullscreenOff"));
    ASSERT_TRUE(Tap("FullscreenBtn"));
    EXPECT_FALSE(platform::Display::Current().Fullscreen());
    EXPECT_EQ(Stored(SettingsPanel::FullscreenKey), 0);

    // F11 flips the display itself; the window remembers it, and the open panel follows.
    platform::Display::Current().SetFullscreen(true);
    // The second tap left 0 in the store, so the 1 read below shows that a change made outside the
    // button is saved as well.
    SettingsPanel::RememberFullscreen();
    Frames(1);
    EXPECT_EQ(Stored(SettingsPanel::FullscreenKey), 1);
    EXPECT_TRUE(Visible("FullscreenOn"));
    // The next start of the game opens as it was left.
    platform::Display::Current().SetFullscreen(false);
    // The display is windowed but the store still holds 1, so full screen can only return by
    // reading the key.
    SettingsPanel::ApplyStoredFullscreen();
    EXPECT_TRUE(platform::Display::Current().Fullscreen());
}

TEST_F(SettingsPanelTest, ResetAsksFirstThenLeavesLevelOneNoCoinsAndTheFirstSkinOnly) {
    store().SetInt(GameManager::SAVED_LEVEL, 7);
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, 1234);
    store().SetInt(Halvarin::SoundManager::SFXKey, 1);
    store().SetInt(Halvarin::SoundManager::VolumeKey, 40);
    store().SetInt(SettingsPanel::FullscreenKey, 1);
    Load();
    // Ownership is stored under each skin's name, which is known only once the scene is loaded.
    // The list counts from 0 and the saved skin number from 1, so index 2 goes with 3.
    const std::string third = shop().skinH[2]->Skin_Name;
    store().SetInt(third, 1);
    store().SetInt(GameManager::SAVED_SKIN_LAST_SET, 3);
    store().SetInt(Shop::PaidSpinKey, 1);
    coins().SetCollectedCurrency(50);

    OpenSettings();
    ASSERT_TRUE(Tap("ResetBtn"));
    EXPECT_TRUE(Visible("ResetConfirm"));
    EXPECT_FALSE(Visible("SettingsCard")) << "only the question's two buttons are there to press";
    ASSERT_TRUE(Tap("ResetNo"));
    EXPECT_FALSE(Visible("ResetConfirm"));
    EXPECT_TRUE(Visible("SettingsCard"));
    EXPECT_EQ(Stored(GameManager::SAVED_LEVEL), 7) << "cancelled: nothing reset";
    EXPECT_EQ(Stored(CoinManager::PPK_TOTALCURRENCY), 1234);

    // Closing the panel on the question opens it next time at its first page.
    ASSERT_TRUE(Tap("ResetBtn"));
    ui().SettingsDisable();
    OpenSettings();
    EXPECT_FALSE(Visible("ResetConfirm"));

    ASSERT_TRUE(Tap("ResetBtn"));
    ASSERT_TRUE(Tap("ResetYes"));
    // A single frame would only reach the reload; the second runs the new scene before it is
    // examined.
    Frames(2);  // the reload happens at the end of the frame
    EXPECT_EQ(Stored(GameManager::SAVED_LEVEL), 1);
    EXPECT_EQ(Stored(CoinManager::PPK_TOTALCURRENCY), 0);
    EXPECT_EQ(Stored(GameManager::SAVED_SKIN_LAST_SET), 1);
    EXPECT_EQ(coins().CollectedCurrency(), 0);
    // The key itself must be gone; a stored 0 would fail here.
    EXPECT_FALSE(store().HasKey(Shop::PaidSpinKey));
    for (size_t i = 0; i < shop().skinH.size(); ++i) {
        SCOPED_TRACE(shop().skinH[i]->Skin_Name);
        // With 0 as the default, a missing key and a stored 0 both count as not owned.
        EXPECT_EQ(store().GetInt(shop().skinH[i]->Skin_Name, 0), shop().skinH[i]->ListNr == 1 ? 1 : 0);
    }
    // The settings are the player's, not progress.
    EXPECT_EQ(Stored(Halvarin::SoundManager::VolumeKey), 40);
    EXPECT_EQ(Stored(Halvarin::SoundManager::SFXKey), 1);
    EXPECT_EQ(Stored(SettingsPanel::FullscreenKey), 1);
    // The game starts again at its start screen of level 1.
    EXPECT_TRUE(Visible("StartGameBtn"));
    EXPECT_FALSE(Visible("Settings"));
    EXPECT_EQ(Text("LevelLabel"), "Level 1");
    EXPECT_EQ(Text("CoinTotal"), "0");
    // Only one skin is owned again, so the price is back to a single PricePerOwnedSkin.
    EXPECT_EQ(shop().Price, Shop::PricePerOwnedSkin);
}

}  // namespace
