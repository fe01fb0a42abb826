/*
 * Changes two stored coin balances along one path. The stored value is read, the result is
 * computed in 64 bits and cut to range by Saturate, and that balance's setter writes it. Callers
 * can join these writes to others in a store transaction, as Shop::BuySkin does.
 */
#include "economy/CoinManager.h"

#include "platform/store/Store.h"

#include <limits>

namespace {

int32_t Saturate(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

int32_t CoinManager::TotalCurrency() const {
    // The default is not written back; the first add stores it plus the amount, and from then on
    // initialCurrency is ignored.
    return platform::Store::Current().GetInt(PPK_TOTALCURRENCY, initialCurrency);
}

void CoinManager::SetTotalCurrency(int32_t amount) {
    platform::Store::Current().SetInt(PPK_TOTALCURRENCY, amount);
}

void CoinManager::AddTotalCurrency(int32_t amount) {
    // Widened before adding: 2147483640 plus 50 makes 2147483690, stored as 2147483647.
    SetTotalCurrency(Saturate(int64_t{TotalCurrency()} + amount));
}

void CoinManager::AddRewardedCurrency() { AddTotalCurrency(RewardedAmount); }

void CoinManager::RemoveTotalCurrency(int32_t amount) {
    SetTotalCurrency(Saturate(int64_t{TotalCurrency()} - amount));
}

int32_t CoinManager::CollectedCurrency() const { return platform::Store::Current().GetInt(PPK_UNCLAIMED, 0); }

void CoinManager::SetCollectedCurrency(int32_t amount) {
    platform::Store& store = platform::Store::Current();
    // No claim waiting is no key, as on a save that never had one.
    if (amount == 0)
        store.DeleteKey(PPK_UNCLAIMED);
    else
        store.SetInt(PPK_UNCLAIMED, amount);
}

void CoinManager::AddCollectedCurrency(int32_t amount) {
    SetCollectedCurrency(Saturate(int64_t{CollectedCurrency()} + amount));
}

void CoinManager::DoubleCollectedCurrency() {
    SetCollectedCurrency(Saturate(int64_t{CollectedCurrency()} * 3));
}

void CoinManager::RemoveCollectedCurrency(int32_t amount) {
    // Removing exactly the collected amount gives 0, so the setter deletes the key.
    SetCollectedCurrency(Saturate(int64_t{CollectedCurrency()} - amount));
}
