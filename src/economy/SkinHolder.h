#pragma once
#include "platform/core/Component.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"

#include <cstdint>
#include <string>

/// One slot of the skin shop.
class SkinHolder : public platform::Component {
public:
    int32_t SkinStatus = 0;  // 1 = owned
    int32_t ListNr = 0;      // slot number from 1; entry ListNr - 1 of the shop's axe lists
    platform::Ref<platform::Image> SkinBtnCorners;
    platform::Ref<platform::Image> SkinBtn;
    platform::Ref<platform::DropShadow> SkinBtnSh;
    platform::Ref<platform::GameObject> QuestiMark;
    platform::Ref<platform::GameObject> SkinIcon;
    std::string Skin_Name;  // the slot's own store key
    int32_t lastSetSkin = 0;

    /// Loads the slot's status from the store at the start of every run and puts the equipped axe on the
    /// racer and in the preview; on a fresh install the first slot becomes owned and equipped.
    void SmallRefresh();
    /// Loads the status and styles the slot: equipped, owned, or locked (which rebuilds the shop's lists).
    void Refresh();
    /// The slot's button: equips the skin when it is owned; a locked slot changes nothing.
    void SelectSkin();
    /// The end of a spin that stopped here: the skin becomes owned and equipped.
    void Unclocked();
    /// Shows this skin's axe on the racer and in the preview and makes it the shop's current skin.
    void ChangeSkin();

private:
    void LookOwned(bool equipped) const;
    void ShowAxes(bool shown) const;
};
