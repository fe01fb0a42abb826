/*
 * Holds the tables that tie names in the screens file to members of the screen components. Wire in
 * ScreensBuilder.cpp walks a table, looks each name up in the matching section of the file, and
 * writes the element, part or colour found into the member. Each table is built on the first call
 * and then shared, so the returned references stay valid until the program ends. A new wired field
 * needs a row here as well as an entry in the screens file.
 */
#include "content/ScreenFields.h"

namespace content {

// Each name is the key looked up in the file's ui section, and a key missing there makes Wire
// throw std::out_of_range. It must therefore match the file's spelling exactly, even if the member
// is renamed.
const std::vector<ElementField<UIManager>>& UIManagerElementFields() {
    using U = UIManager;
    // The member's type picks the alternative of ElementMember, which decides both what Wire
    // fetches and what NeededPart asks of the element. A member whose type is not one of the five
    // alternatives does not compile. The order of the rows does not matter.
    static const std::vector<ElementField<U>> fields = {
        {"EndGameView", &U::EndGameView},
        {"LevelResult", &U::LevelResult},
        {"LevelResultBtn", &U::LevelResultBtn},
        {"Multiplier", &U::Multiplier},
        {"coinText2", &U::coinText2},
        {"collectedCoinsTxt", &U::collectedCoinsTxt},
        {"claimCoinsBtn", &U::claimCoinsBtn},
        {"ResultBaner", &U::ResultBaner},
        {"EmojiImg", &U::EmojiImg},
        {"Hud", &U::Hud},
        {"coinText3", &U::coinText3},
        {"Game", &U::Game},
        {"CurrentLevelTxt", &U::CurrentLevelTxt},
        {"JoyStick", &U::JoyStick},
        {"Menu", &U::Menu},
        {"Settings", &U::Settings},
        {"ShopView", &U::ShopView},
        {"AxePreview", &U::AxePreview},
        {"ShopBackground", &U::ShopBackground},
        {"sfxOff", &U::sfxOff},
        {"sfxOn", &U::sfxOn},
        {"musicOff", &U::musicOff},
        {"musicOn", &U::musicOn},
        {"Cubelvl1", &U::Cubelvl1},
        {"Cubelvl2", &U::Cubelvl2},
        {"Cubelvl3", &U::Cubelvl3},
        {"Cubelvl4", &U::Cubelvl4},
        {"CubeShadow1", &U::CubeShadow1},
        {"CubeShadow2", &U::CubeShadow2},
        {"CubeShadow3", &U::CubeShadow3},
        {"CubeShadow4", &U::CubeShadow4},
        {"Cube1", &U::Cube1},
        {"Cube2", &U::Cube2},
        {"Cube3", &U::Cube3},
        {"Cube4", &U::Cube4},
        {"BonuslvlStar", &U::BonuslvlStar},
        {"LevelProgressSlider", &U::LevelProgressSlider},
        {"StartGameBtn", &U::StartGameBtn},
        {"taptostart", &U::taptostart},
        {"SeasonCol", &U::SeasonCol},
        {"SeasonColE", &U::SeasonColE},
        {"coinText", &U::coinText},
        {"coinShopText", &U::coinShopText},
        {"SeasonTxt", &U::SeasonTxt},
    };
    return fields;
}

// Colours are copied into the component when it is wired, so a later change to the ScreensDef does
// not reach it.
const std::vector<ColorField<UIManager>>& UIManagerColorFields() {
    using U = UIManager;
    static const std::vector<ColorField<U>> colors = {
        {"notreachedlvl", &U::notreachedlvl}, {"notreachedShadowlvl", &U::notreachedShadowlvl},
        {"reachedlvl", &U::reachedlvl},       {"reachedShadowlvl", &U::reachedShadowlvl},
        {"Selectedlvl", &U::Selectedlvl},     {"SelectedShadowlvl", &U::SelectedShadowlvl},
        {"VictoryColor", &U::VictoryColor},   {"LostColor", &U::LostColor},
    };
    return colors;
}

// notEnoughMon is an animator field: Wire adds the animator if the element has none, and WireShop
// then gives it its controller.
const std::vector<ElementField<Shop>>& ShopElementFields() {
    static const std::vector<ElementField<Shop>> fields = {{"PriceTxt", &Shop::PriceTxt},
                                                           {"EnoughToBuy", &Shop::EnoughToBuy},
                                                           {"notEnoughMon", &Shop::notEnoughMon},
                                                           {"BuyOfferTxt", &Shop::BuyOfferTxt},
                                                           {"AllOwnedTxt", &Shop::AllOwnedTxt}};
    return fields;
}

// There is no colour table to go with this one; BuildSettingsPanel passes an empty list instead.
const std::vector<ElementField<SettingsPanel>>& SettingsPanelElementFields() {
    using S = SettingsPanel;
    static const std::vector<ElementField<S>> fields = {
        {"fullscreenOn", &S::fullscreenOn}, {"fullscreenOff", &S::fullscreenOff},
        {"VolumeTxt", &S::VolumeTxt},       {"VolumeFill", &S::VolumeFill},
        {"SettingsCard", &S::SettingsCard}, {"ResetConfirm", &S::ResetConfirm},
    };
    return fields;
}

// Read from the shop section's colours, apart from those of the screen controller, so the same
// name could be used in both without a clash.
const std::vector<ColorField<Shop>>& ShopColorFields() {
    static const std::vector<ColorField<Shop>> colors = {
        {"ShuffleCol", &Shop::ShuffleCol},   {"NormalCol", &Shop::NormalCol},
        {"UnlockedCol", &Shop::UnlockedCol}, {"UnlockedColSh", &Shop::UnlockedColSh},
        {"SelectedCol", &Shop::SelectedCol}, {"SelectedColSh", &Shop::SelectedColSh},
    };
    return colors;
}

// "Hud" is also a row of the UIManager table. The two are looked up in different sections of the
// file, so each section has to name its element itself.
const std::vector<ElementField<RaceHud>>& RaceHudElementFields() {
    using H = RaceHud;
    static const std::vector<ElementField<H>> fields = {
        {"Hud", &H::Hud},
        {"LogCount", &H::LogCount},
        {"StepsBox", &H::StepsBox},
        {"StepCount", &H::StepCount},
        {"PlaceTxt", &H::PlaceTxt},
        {"PlaceOfTxt", &H::PlaceOfTxt},
        {"Hint", &H::Hint},
        {"HintTxt", &H::HintTxt},
        {"HintArrow", &H::HintArrow},
        {"ResultPlace", &H::ResultPlace},
    };
    return fields;
}

// The race HUD takes no colours from the file. The empty table lets WireRaceHud call Wire like the
// others, and its colour loop then runs zero times.
const std::vector<ColorField<RaceHud>>& RaceHudColorFields() {
    static const std::vector<ColorField<RaceHud>> colors;
    return colors;
}

}  // namespace content
