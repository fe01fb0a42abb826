#include "economy/Shop.h"

#include "economy/SkinHolder.h"

void Shop::RefreshSkins() {
    for (auto& slot : skinH)
        if (SkinHolder* s = slot.Get()) s->SmallRefresh();
}
