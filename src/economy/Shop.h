#pragma once
#include "flow/Singleton.h"

#include "platform/anim/Animator.h"
#include "platform/core/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <vector>

class SkinHolder;

/// The skin shop. Buying and equipping come with the shop step; here the slots are loaded from the store
/// while the course is built.
class Shop : public Singleton<Shop> {
public:
    static constexpr const char* MonSign = "$";

    std::vector<platform::Ref<platform::GameObject>> Axes;      // on the player's racer; entry n - 1 is slot n
    std::vector<platform::Ref<platform::GameObject>> AxesShop;  // in the shop preview
    int32_t CurrentSkinNr = 0;
    platform::Ref<platform::GameObject> SkinPreview;
    platform::Color ShuffleCol;
    platform::Color NormalCol;
    platform::Color UnlockedCol;
    platform::Color UnlockedColSh;
    platform::Color SelectedCol;
    platform::Color SelectedColSh;
    int32_t retTimes = 0;
    int32_t Price = 250;
    platform::Ref<platform::Label> PriceTxt;
    int32_t stopvalue = 0;
    std::vector<platform::Ref<SkinHolder>> skinH;  // every slot, in the content's order
    std::vector<platform::Ref<SkinHolder>> skinHLocked;
    std::vector<int32_t> unlockedSkinsList;
    std::vector<int32_t> lockedSkinsList;
    int32_t LockC = 0;
    std::vector<platform::Ref<platform::Image>> SkinCorn;
    bool SpinActive = false;
    platform::Ref<platform::Animator> notEnoughMon;
    platform::Ref<platform::GameObject> EnoughToBuy;

    /// SkinHolder::SmallRefresh on every slot, in order.
    void RefreshSkins();
    /// Turns the axe of the equipped skin back to no rotation (a felling may have swung it).
    void RefreshAxePos();
};
