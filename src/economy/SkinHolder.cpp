#include "economy/SkinHolder.h"

#include "economy/Shop.h"
#include "flow/GameManager.h"

#include "platform/store/Store.h"

namespace {

platform::GameObject* Entry(const std::vector<platform::Ref<platform::GameObject>>& list, int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
    return list[index].Get();
}

}  // namespace

void SkinHolder::SmallRefresh() {
    platform::Store& store = platform::Store::Current();
    SkinStatus = store.GetInt(Skin_Name, 0);
    if (SkinStatus == 1) {
        lastSetSkin = store.GetInt(GameManager::SAVED_SKIN_LAST_SET, 0);
        if (lastSetSkin != ListNr) return;
        Shop* shop = Singleton<Shop>::Instance();
        if (!shop) return;
        platform::GameObject* axe = Entry(shop->Axes, ListNr - 1);
        platform::GameObject* preview = Entry(shop->AxesShop, ListNr - 1);
        // Hidden first, then shown: the equipped axe starts every run in place.
        if (axe) axe->SetActive(false);
        if (preview) preview->SetActive(false);
        if (axe) axe->SetActive(true);
        if (preview) preview->SetActive(true);
    } else if (SkinStatus == 0 && ListNr == 1) {
        store.SetInt(Skin_Name, 1);
        store.SetInt(GameManager::SAVED_SKIN_LAST_SET, 1);
        SkinStatus = 1;
    }
}
