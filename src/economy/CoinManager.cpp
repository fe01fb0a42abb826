#include "economy/CoinManager.h"

#include "platform/store/Store.h"

int32_t CoinManager::TotalCurrency() const {
    return platform::Store::Current().GetInt(PPK_TOTALCURRENCY, initialCurrency);
}
