#pragma once
#include "platform/core/Component.h"

#include <cstdint>

/// The currency store service: the coin total, persisted under "TOTALCURRENCY" and never cached, and the
/// coins of finished runs that wait to be claimed, in memory for as long as the registry lives. Nothing
/// clamps at zero; a sum that would pass the 32-bit range stops at its end instead of wrapping.
class CoinManager : public platform::Component {
public:
    static constexpr const char* PPK_TOTALCURRENCY = "TOTALCURRENCY";
    static constexpr int32_t RewardedAmount = 50;

    int32_t initialCurrency = 0;  // the total while nothing is stored

    /// The stored coin total, `initialCurrency` while nothing is stored; reading writes nothing.
    int32_t TotalCurrency() const;
    void SetTotalCurrency(int32_t amount);
    void AddTotalCurrency(int32_t amount);
    /// Adds 50 to the total.
    void AddRewardedCurrency();
    void RemoveTotalCurrency(int32_t amount);

    /// Coins of finished runs not claimed yet; 0 at creation.
    int32_t CollectedCurrency() const { return m_CollectedCurrency; }
    void SetCollectedCurrency(int32_t amount) { m_CollectedCurrency = amount; }
    void AddCollectedCurrency(int32_t amount);
    /// Multiplies the collected coins by three (three, not two, whatever the name says).
    void DoubleCollectedCurrency();
    void RemoveCollectedCurrency(int32_t amount);
    void ResetCollectedCurrency() { m_CollectedCurrency = 0; }

private:
    int32_t m_CollectedCurrency = 0;
};
