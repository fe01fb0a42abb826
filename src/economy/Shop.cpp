#include "economy/Shop.h"

#include "economy/CoinManager.h"
#include "economy/SkinHolder.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "presentation/UIManager.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/store/Store.h"

#include <string>

namespace {

CoinManager* Coins() {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    return services ? services->CoinManager() : nullptr;
}

}  // namespace

int Shop::anim_NoMon() {
    static const int id = platform::Animator::StringToHash("NoMon");
    return id;
}

void Shop::Start() {
    RefreshOnOpen();
    EnoughToBuyD();
    platform::Store& store = platform::Store::Current();
    EquipAnOwnedSkin(store);
    if (!store.HasKey(PaidSpinKey)) return;
    if (skinHLocked.empty() || !gameObject().activeInHierarchy()) {
        store.DeleteKey(PaidSpinKey);
        return;
    }
    StartSpin();
}

void Shop::RefreshSkins() {
    for (auto& slot : skinH)
        if (SkinHolder* s = slot.Get()) s->SmallRefresh();
}

void Shop::RefreshOnOpen() {
    for (auto& slot : skinH)
        if (SkinHolder* s = slot.Get()) s->Refresh();
    // A slot refresh rebuilds the lists only while a slot is locked; with every skin owned from the start
    // the price and its label would otherwise never be set.
    ListAdd();
}

void Shop::ListAdd() {
    SkinCorn.clear();
    lockedSkinsList.clear();
    skinHLocked.clear();
    unlockedSkinsList.clear();
    for (auto& ref : skinH) {
        SkinHolder* slot = ref.Get();
        if (!slot) continue;
        if (slot->SkinStatus == 1) {
            unlockedSkinsList.push_back(slot->ListNr);
        } else {
            SkinCorn.push_back(slot->SkinBtnCorners);
            skinHLocked.emplace_back(slot);
            lockedSkinsList.push_back(slot->ListNr);
        }
    }
    Price = PricePerOwnedSkin * static_cast<int32_t>(unlockedSkinsList.size());
    if (PriceTxt) PriceTxt->text = std::to_string(Price) + MonSign;
    const bool allOwned = skinHLocked.empty();
    if (PriceTxt) PriceTxt->gameObject().SetActive(!allOwned);
    if (BuyOfferTxt) BuyOfferTxt->SetActive(!allOwned);
    if (AllOwnedTxt) AllOwnedTxt->SetActive(allOwned);
}

void Shop::EnoughToBuyD() {
    CoinManager* coins = Coins();
    const bool affordable = coins && coins->TotalCurrency() >= Price && !skinHLocked.empty();
    if (EnoughToBuy) EnoughToBuy->SetActive(affordable);
}

void Shop::BuySkin() {
    CoinManager* coins = Coins();
    const bool anyLocked = !skinHLocked.empty();
    // A spin can only run on a shown object: never pay for one that could not start.
    if (coins && anyLocked && !SpinActive && coins->TotalCurrency() >= Price &&
        gameObject().activeInHierarchy()) {
        // Marked as the price is paid, in one save: a spin cut short by closing the app is owed, never lost,
        // and never owed unpaid.
        {
            platform::Store::Transaction payment;
            platform::Store::Current().SetInt(PaidSpinKey, 1);
            coins->RemoveTotalCurrency(Price);
        }
        if (UIManager* ui = Singleton<UIManager>::Instance()) ui->RefreshCoins();
        StartSpin();
        EnoughToBuyD();
    } else if (anyLocked) {
        if (notEnoughMon) notEnoughMon->SetTrigger(anim_NoMon());
    }
}

void Shop::EquipAnOwnedSkin(platform::Store& store) {
    const int32_t chosen = store.GetInt(GameManager::SAVED_SKIN_LAST_SET, 0);
    SkinHolder* firstOwned = nullptr;
    for (auto& ref : skinH) {
        SkinHolder* slot = ref.Get();
        if (!slot || slot->SkinStatus != 1) continue;
        if (slot->ListNr == chosen) return;
        if (!firstOwned) firstOwned = slot;
    }
    if (!firstOwned) return;
    // A stored choice that names no owned skin (a damaged or edited save) would leave the racer without an
    // axe.
    platform::Log::Warning("the equipped skin " + std::to_string(chosen) + " is not an owned one; skin " +
                           std::to_string(firstOwned->ListNr) + " is equipped instead");
    firstOwned->SelectSkin();
}

void Shop::StartSpin() {
    SpinActive = true;
    retTimes = 0;
    LockC = 0;
    StartCoroutine(SkinUnlocker());
}

void Shop::Corner(int32_t index, const platform::Color& color) const {
    if (index < 0 || index >= static_cast<int32_t>(SkinCorn.size())) return;
    if (platform::Image* corner = SkinCorn[static_cast<size_t>(index)].Get()) corner->color = color;
}

platform::Sequence Shop::LightCorner(float before, float lit) {
    co_await platform::Wait{before};
    Corner(LockC, ShuffleCol);
    co_await platform::Wait{lit};
    Corner(LockC, NormalCol);
}

platform::Sequence Shop::SkinUnlocker() {
    co_await LightCorner(SpinWait, SpinHighlight);
    const int32_t count = static_cast<int32_t>(lockedSkinsList.size());
    if (LockC >= count - 1) {
        LockC = 0;
        if (retTimes == 1) {
            // 0 .. count - 2: the last locked slot is won only once it is the only one left.
            stopvalue = platform::Random::Range(0, count - 1);
            StartCoroutine(SkinStop());
        } else {
            retTimes += 1;
            StartCoroutine(SkinUnlocker());
        }
    } else {
        LockC += 1;
        StartCoroutine(SkinUnlocker());
    }
}

platform::Sequence Shop::SkinStop() {
    co_await LightCorner(StopWait, StopWait);
    const int32_t count = static_cast<int32_t>(skinHLocked.size());
    // The pass also ends on the last locked slot, so a stop value the lists no longer reach cannot spin on.
    if (stopvalue == LockC || LockC >= count - 1) {
        {
            // The skin is owned as the spin stops owing it, in one save.
            platform::Store::Transaction unlock;
            if (LockC >= 0 && LockC < count)
                if (SkinHolder* won = skinHLocked[static_cast<size_t>(LockC)].Get()) won->Unclocked();
            platform::Store::Current().DeleteKey(PaidSpinKey);
        }
        SpinActive = false;
        // The price has grown and the total has dropped since the marker was last set.
        EnoughToBuyD();
    } else {
        LockC += 1;
        StartCoroutine(SkinStop());
    }
}

void Shop::RefreshAxePos() {
    if (CurrentSkinNr < 0 || static_cast<size_t>(CurrentSkinNr) >= Axes.size()) return;
    if (platform::GameObject* axe = Axes[static_cast<size_t>(CurrentSkinNr)].Get())
        axe->transform().SetLocalEulerAngles({0, 0, 0});
}
