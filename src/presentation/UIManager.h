#pragma once
#include "flow/Singleton.h"

#include "platform/core/Sequence.h"
#include "platform/services/AnalyticsParams.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <string>
#include <vector>

class LevelGenerator;
class Player;
class Shop;

/// The screen controller: the start screen with its level markers, the HUD, settings, the opening and closing
/// of the shop, the sound markers, the start tap, the race clock, and at game over the results screen with
/// the coin claim and the two level events.
class UIManager : public Singleton<UIManager> {
public:
    static constexpr const char* Season = "SEASON ";
    static constexpr const char* Victory = "LEVEL COMPLETED!";
    static constexpr const char* Failed = "LEVEL FAILED!";
    static constexpr const char* FailedBtn = "RETRY";
    static constexpr const char* VictoryBtn = "COLLECT";
    static constexpr const char* level = "Level ";
    static constexpr const char* game_result = "win";
    static constexpr const char* game_result2 = "lose";
    static constexpr const char* result = "result";
    static constexpr const char* time = "time";
    static constexpr const char* level2 = "level";
    static constexpr const char* game_result3 = "level";
    static constexpr const char* game_event = "level_finish";
    static constexpr const char* game_event3 = "level_start";

    platform::Ref<::Player> player;
    platform::Ref<platform::GameObject> EndGameView;
    platform::Ref<platform::Label> LevelResult;
    platform::Ref<platform::Label> LevelResultBtn;
    platform::Ref<platform::GameObject> Multiplier;
    platform::Ref<platform::Label> coinText2;  // coin total on the results screen
    int32_t rewy = 0;                          // coins of the last claim
    int32_t curlvl = 0;                        // saved level as last read
    platform::Ref<platform::Label> collectedCoinsTxt;
    platform::Ref<platform::GameObject> claimCoinsBtn;
    int32_t PlayerMoney = 0;  // coins added to the HUD label by PlayerMoneyAdd
    platform::Color VictoryColor{0, 0, 0, 0};
    platform::Color LostColor{0, 0, 0, 0};
    platform::Ref<platform::Image> ResultBaner;
    std::vector<std::string> OnVictoryEmoji;  // sprite names
    std::vector<std::string> OnLoseEmoji;
    platform::Ref<platform::Image> EmojiImg;
    platform::Ref<platform::GameObject> Hud;
    platform::Ref<platform::Label> coinText3;  // coin label of the HUD
    platform::Ref<platform::GameObject> Game;
    platform::Ref<platform::Label> CurrentLevelTxt;
    platform::Ref<platform::GameObject> JoyStick;
    platform::Ref<platform::GameObject> Menu;
    platform::Ref<platform::GameObject> Settings;
    platform::Ref<platform::GameObject> ShopView;
    platform::Ref<platform::GameObject> AxePreview;
    platform::Ref<::Shop> shopControler;
    platform::Ref<platform::GameObject> ShopBackground;
    platform::Ref<platform::GameObject> sfxOff;
    platform::Ref<platform::GameObject> sfxOn;
    platform::Ref<platform::GameObject> musicOff;
    platform::Ref<platform::GameObject> musicOn;
    platform::Ref<platform::Label> Cubelvl1, Cubelvl2, Cubelvl3, Cubelvl4;
    platform::Ref<platform::DropShadow> CubeShadow1, CubeShadow2, CubeShadow3, CubeShadow4;
    platform::Ref<platform::Image> Cube1, Cube2, Cube3, Cube4;
    platform::Ref<platform::Image> BonuslvlStar;
    platform::Color notreachedlvl{0, 0, 0, 0}, notreachedShadowlvl{0, 0, 0, 0};
    platform::Color reachedlvl{0, 0, 0, 0}, reachedShadowlvl{0, 0, 0, 0};
    platform::Color Selectedlvl{0, 0, 0, 0}, SelectedShadowlvl{0, 0, 0, 0};
    platform::Ref<platform::Image> LevelProgressSlider;
    std::string NotReachedlvlImg;  // sprite every marker is given
    platform::Ref<platform::GameObject> StartGameBtn;
    platform::Ref<platform::GameObject> taptostart;
    platform::Ref<platform::Image> SeasonCol;
    platform::Ref<platform::DropShadow> SeasonColE;
    platform::Ref<platform::Label> coinText;      // coin label of the start screen
    platform::Ref<platform::Label> coinShopText;  // coin label of the shop screen
    int32_t cubeVal = 0;                          // index of the current block of four levels
    int32_t cubeValLvl = 0;      // position of the current level in its block, 0 = the fourth
    int32_t roundednr = 0;       // last level of the previous block
    bool ifLevelActive = false;  // the race has been started (guards the start button)
    platform::Ref<LevelGenerator> levelGenerator;
    platform::Ref<platform::Label> SeasonTxt;
    bool LevelStarted = false;  // the race clock is running
    float timeC = 0;            // race clock, seconds
    std::string key;            // result value of the finish event
    platform::AnalyticsParams eventParameters3;
    std::string key3 = "level";

    static inline std::string eventValue = "level_finish";
    static inline std::string eventValue3 = "level_start";

    ::Player* Player() const;

    void OnEnable() override;
    void OnDisable() override;
    /// The start screen: level label, markers, coin label and sound markers.
    void Start() override;
    void Update() override;

    /// The start tap: shows the race layers, releases every racer and reports the level start.
    void StartGame();
    void AllowToMove();
    void SetSeason(int season);
    void SetSeasonCol();
    void SettingsEnable();
    void SettingsDisable();
    void ShopEnable();
    void ShopDisable();
    void RefreshCoins();
    void RefreshCoinsStart();
    void ToggleSFX();
    /// The sound markers: `sfxOff` shown exactly when the sound is off.
    void SetSFX(bool value);
    /// The music markers: `musicOff` shown exactly when the music is off.
    void SetMusic(bool value);
    void PlayClickButtonSound();

    /// Books the run's coins, fills in and shows the results screen and reports the level finish.
    void GameOver(bool playerWon);
    void EndCollectedCoins();
    /// Counts the collected coins into the stored total; the button hides itself, so it works once.
    void ClaimCoinsBtn();
    void PlayerMoneyAdd();
    platform::Sequence AddCoin();

    /// The saved level as the course plays it: 1 while nothing is stored (the flow controller writes 1 on the
    /// first start, in whichever order the start steps run), a level the tables do not cover as the level
    /// played instead.
    int32_t SavedLevel() const;
    /// Works out the block values and draws the four markers and the bar for level `L`.
    void DrawMarkers(int32_t L);

private:
    int32_t StoredTotal() const;
};
