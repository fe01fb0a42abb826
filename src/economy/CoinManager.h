#pragma once
#include "platform/core/Component.h"

#include <cstdint>

/// The currency store service: the coin total, persisted under "TOTALCURRENCY", and the coins of finished
/// runs that wait to be claimed, persisted under "Halvarin_Unclaimed_Coins" so that a game closed before the
/// claim keeps them for the next one; neither is cached. Nothing clamps at zero; a sum that would pass the
/// 32-bit range stops at its end instead of wrapping.
class CoinManager : public platform::Component {
public:
    static constexpr const char* PPK_TOTALCURRENCY = "TOTALCURRENCY";
    static constexpr const char* PPK_UNCLAIMED = "Halvarin_Unclaimed_Coins";
    static constexpr int32_t RewardedAmount = 50;

    int32_t initialCurrency = 0;  // the total while nothing is stored

    /// The stored coin total, `initialCurrency` while nothing is stored; reading writes nothing.
    int32_t TotalCurrency() const;
    void SetTotalCurrency(int32_t amount);
    void AddTotalCurrency(int32_t amount);
    /// Adds 50 to the total.
    void AddRewardedCurrency();
    void RemoveTotalCurrency(int32_t amount);

    /// Coins of finished runs not claimed yet, as stored; 0 while nothing is stored.
    int32_t CollectedCurrency() const;
    void SetCollectedCurrency(int32_t amount);
    void AddCollectedCurrency(int32_t amount);
    /// Multiplies the collected coins by three (three, not two, whatever the name says).
    void DoubleCollectedCurrency();
    void RemoveCollectedCurrency(int32_t amount);
    void ResetCollectedCurrency() { SetCollectedCurrency(0); }
};
