/*
 * Keeps a slot's ownership, button look and axes in step with the store, which holds one key per
 * slot and one shared key for the equipped slot. Equipping writes the store first and then has the
 * shop refresh every slot. In that pass each slot reads the new choice, and the owned ones not
 * chosen hide their axes.
 */
#include "economy/SkinHolder.h"

#include "economy/Shop.h"
#include "flow/GameManager.h"

#include "platform/store/Store.h"

namespace {

// Null for an index outside the list, so a ListNr of 0 or one past the last axe shows nothing.
platform::GameObject* Entry(const std::vector<platform::Ref<platform::GameObject>>& list, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
    return list[static_cast<size_t>(index)].Get();
}

/// Slot 1 is owned from the first start on: it is stored as owned and equipped the first time it is read.
bool OwnFirstSkin(SkinHolder& slot, platform::Store& store) {
    if (slot.SkinStatus != 0 || slot.ListNr != 1) return false;
    // Both keys are saved together, so slot 1 is never stored as owned without also being the
    // equipped choice.
    platform::Store::Transaction together(store);
    store.SetInt(slot.Skin_Name, 1);
    store.SetInt(GameManager::SAVED_SKIN_LAST_SET, 1);
    slot.SkinStatus = 1;
    return true;
}

}  // namespace

void SkinHolder::SmallRefresh() {
    platform::Store& store = platform::Store::Current();
    SkinStatus = store.GetInt(Skin_Name, 0);
    if (SkinStatus == 1) {
        lastSetSkin = store.GetInt(GameManager::SAVED_SKIN_LAST_SET, 0);
        if (lastSetSkin != ListNr) return;
        // Hidden first, then shown: the equipped axe starts every run in place.
        ShowAxes(false);
        ShowAxes(true);
    } else {
        OwnFirstSkin(*this, store);
    }
}

void SkinHolder::Refresh() {
    platform::Store& store = platform::Store::Current();
    Shop* shop = Singleton<Shop>::Instance();
    SkinStatus = store.GetInt(Skin_Name, 0);
    if (SkinStatus == 1) {
        lastSetSkin = store.GetInt(GameManager::SAVED_SKIN_LAST_SET, 0);
        const bool equipped = lastSetSkin == ListNr;
        LookOwned(equipped);
        if (equipped)
            ChangeSkin();
        else
            ShowAxes(false);
    } else if (!OwnFirstSkin(*this, store)) {
        // Slots later in the order may still hold an old status here; the ListAdd that ends
        // Shop::RefreshOnOpen settles the lists.
        if (shop) shop->ListAdd();
    }
    // After the last locked skin was bought no locked slot is left to rebuild the lists.
    if (shop && shop->skinHLocked.size() == 1) shop->ListAdd();
}

void SkinHolder::SelectSkin() {
    platform::Store& store = platform::Store::Current();
    SkinStatus = store.GetInt(Skin_Name, 0);
    if (SkinStatus != 1) return;
    LookOwned(true);
    // Must come before RefreshOnOpen, whose Refresh calls read this key and would otherwise equip
    // the previous skin again.
    store.SetInt(GameManager::SAVED_SKIN_LAST_SET, ListNr);
    ChangeSkin();
    if (Shop* shop = Singleton<Shop>::Instance()) shop->RefreshOnOpen();
}

void SkinHolder::Unclocked() {
    platform::Store& store = platform::Store::Current();
    SkinStatus = 1;
    LookOwned(true);
    store.SetInt(GameManager::SAVED_SKIN_LAST_SET, ListNr);
    store.SetInt(Skin_Name, 1);
    ChangeSkin();
    // This rebuilds skinHLocked without this slot, so an index such as LockC no longer points to
    // it afterwards. The price grows too: a second owned skin takes it from 500 to 1000.
    if (Shop* shop = Singleton<Shop>::Instance()) shop->RefreshOnOpen();
}

void SkinHolder::ChangeSkin() {
    ShowAxes(true);
    // CurrentSkinNr counts from 0: slot 3 stores 2, its index in Axes.
    if (Shop* shop = Singleton<Shop>::Instance()) shop->CurrentSkinNr = ListNr - 1;
}

void SkinHolder::LookOwned(bool equipped) const {
    Shop* shop = Singleton<Shop>::Instance();
    if (shop && SkinBtn) SkinBtn->color = equipped ? shop->SelectedCol : shop->UnlockedCol;
    if (shop && SkinBtnSh) SkinBtnSh->effectColor = equipped ? shop->SelectedColSh : shop->UnlockedColSh;
    if (QuestiMark) QuestiMark->SetActive(false);
    if (SkinIcon) SkinIcon->SetActive(true);
}

void SkinHolder::ShowAxes(bool shown) const {
    Shop* shop = Singleton<Shop>::Instance();
    if (!shop) return;
    if (platform::GameObject* axe = Entry(shop->Axes, ListNr - 1)) axe->SetActive(shown);
    if (platform::GameObject* preview = Entry(shop->AxesShop, ListNr - 1)) preview->SetActive(shown);
}
