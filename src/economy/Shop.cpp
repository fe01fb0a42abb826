#include "economy/Shop.h"

#include "economy/SkinHolder.h"

void Shop::RefreshSkins() {
    for (auto& slot : skinH)
        if (SkinHolder* s = slot.Get()) s->SmallRefresh();
}

void Shop::RefreshAxePos() {
    if (CurrentSkinNr < 0 || static_cast<size_t>(CurrentSkinNr) >= Axes.size()) return;
    if (platform::GameObject* axe = Axes[static_cast<size_t>(CurrentSkinNr)].Get())
        axe->transform().SetLocalEulerAngles({0, 0, 0});
}
