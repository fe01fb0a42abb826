#pragma once
#include "flow/Singleton.h"

#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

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

    ::Player* Player() const;

    /// The season label reads "SEASON " followed by the number.
    void SetSeason(int season);
    /// The badge and its shadow take the level generator's season colours.
    void SetSeasonCol();
};
