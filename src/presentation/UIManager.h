#pragma once
#include "flow/Singleton.h"

#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/services/AnalyticsParams.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <string>

class LevelGenerator;
class Player;

/// The screen controller. The start screen, the HUD and the results come with the screens step; here it
/// carries the season badge, which the level generator sets while it builds the course.
class UIManager : public Singleton<UIManager> {
public:
    static constexpr const char* Season = "SEASON ";

    platform::Ref<::Player> player;
    platform::Ref<platform::Label> SeasonTxt;
    platform::Ref<platform::Image> SeasonCol;
    platform::Ref<platform::DropShadow> SeasonColE;
    platform::Ref<LevelGenerator> levelGenerator;

    platform::Ref<platform::GameObject> Hud;
    platform::Ref<platform::Label> coinText;      // coin total on the start screen
    platform::Ref<platform::Label> coinText2;     // coin total on the results screen
    platform::Ref<platform::Label> coinText3;     // coin total on the HUD
    platform::Ref<platform::Label> coinShopText;  // coin total on the shop screen
    platform::Ref<platform::GameObject> Game;
    platform::Ref<platform::GameObject> JoyStick;
    platform::Ref<platform::GameObject> Menu;
    platform::Ref<platform::GameObject> taptostart;
    platform::Ref<platform::GameObject> sfxOff;
    platform::Ref<platform::GameObject> sfxOn;
    int32_t curlvl = 0;
    bool ifLevelActive = false;  // the race has been started (guards the start button)
    bool LevelStarted = false;   // the race clock is running
    float timeC = 0;             // race clock, seconds
    platform::AnalyticsParams eventParameters3;
    std::string key3 = "level";
    static inline std::string eventValue3 = "level_start";

    ::Player* Player() const;

    void Update() override;
    /// The start tap: shows the race layers, releases every racer and reports the level start.
    void StartGame();
    void AllowToMove();
    /// The sound markers: `sfxOff` shown exactly when the sound is off.
    void SetSFX(bool on);
    /// The shop screen's coin label reads the stored total (after a purchase).
    void RefreshCoins();
    /// The start screen's coin label reads the stored total.
    void RefreshCoinsStart();

    /// The season label reads "SEASON " followed by the number.
    void SetSeason(int season);
    /// The badge and its shadow take the level generator's season colours.
    void SetSeasonCol();
};
