#pragma once
#include "flow/Singleton.h"

#include "platform/anim/Animator.h"
#include "platform/core/Math.h"
#include "platform/core/Sequence.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <vector>

class SkinHolder;

namespace platform {
class Store;
}

/// The skin shop. A purchase pays the current price and starts a roulette spin over the locked slots that
/// stops on a random one, which is then owned and equipped; owned slots are equipped by a tap. The price is
/// 500 per owned skin. The shop's object is never hidden, so a paid spin always finishes, whatever the
/// screens do meanwhile.
class Shop : public Singleton<Shop> {
public:
    static constexpr const char* MonSign = "$";
    /// Store key marking a spin that was paid for and has not unlocked its skin yet (the app was closed
    /// while it ran); the next start of the shop runs it again without charging.
    static constexpr const char* PaidSpinKey = "Halvarin_Paid_Spin";
    static constexpr int32_t PricePerOwnedSkin = 500;
    static constexpr float SpinWait = 0.1f;        // before a slot lights up in the spin's passes
    static constexpr float SpinHighlight = 0.12f;  // a slot lit in the spin's passes
    static constexpr float StopWait = 0.06f;       // before and while a slot is lit in the stop pass

    /// Animation parameter id of the trigger "NoMon", played when a purchase is refused.
    static int anim_NoMon();

    std::vector<platform::Ref<platform::GameObject>> Axes;  // on the player's racer; entry n - 1 is slot n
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
    /// The buy button's offer ("RANDOM SKIN" over the price), and what it says instead once every skin is
    /// owned.
    platform::Ref<platform::GameObject> BuyOfferTxt;
    platform::Ref<platform::GameObject> AllOwnedTxt;

    /// SkinHolder::SmallRefresh on every slot, in order.
    void RefreshSkins();
    /// Turns the axe of the equipped skin back to no rotation (a felling may have swung it).
    void RefreshAxePos();
    /// SkinHolder::Refresh on every slot, in order; the lists and the price are rebuilt at the end.
    void RefreshOnOpen();
    /// Rebuilds the owned and locked lists from the slots' statuses, the price and its label; with no slot
    /// locked the buy button says that every skin is owned instead of offering a price.
    void ListAdd();
    /// Shows the affordability marker exactly when the stored total covers the price and a slot is locked.
    void EnoughToBuyD();
    /// The buy button: pays and starts the spin, or plays "NoMon" (short of coins, or a spin running);
    /// nothing when every skin is owned.
    void BuySkin();

    /// One slot of the spin's two full passes: 0.1 s, lit for 0.12 s, then the next slot or the stop pass.
    platform::Sequence SkinUnlocker();
    /// One slot of the stop pass, at double speed, up to the drawn slot, which is then unlocked.
    platform::Sequence SkinStop();

    /// Shop start: the slots' looks, the lists, the price and the marker; a paid spin that never finished
    /// runs again.
    void Start() override;

private:
    void Corner(int32_t index, const platform::Color& color) const;
    /// Waits `before` seconds, lights the corner frame of the slot at LockC for `lit` seconds, then dims it.
    platform::Sequence LightCorner(float before, float lit);
    void StartSpin();
    /// Equips the first owned skin when the stored choice names none of the owned ones.
    void EquipAnOwnedSkin(platform::Store& store);
};
