#pragma once
#include "platform/core/Component.h"
#include "platform/core/Sequence.h"

#include <cstdint>

class CoinManager;

/// The animated coin transfer service: coin amounts change as an eased count over half a second, so the
/// coin labels visibly count. It lives on the registry's object, so transfers run on across reloads.
///
/// Every transfer moves exactly its amount: it books the whole amount in the store when it is started and
/// only the labels count. So a purchase, a game over or another transfer made while it counts stays booked,
/// and closing the app mid-count loses nothing.
class RewardCoinManager : public platform::Component {
public:
    static constexpr float RunTime = 0.5f;  // seconds of counting

    /// Starts the total transfer on this component.
    void RewardTotalCoins(int32_t amount, float delay);
    /// The total transfer: the reward sound and `amount` added to the stored total, then after `delay`
    /// seconds the screen controller's coin labels count up to it; at the end the shop's marker follows the
    /// total.
    platform::Sequence CRRewardingTotalCoins(int32_t amount, float delay);
    /// Starts the collected-coin transfer on this component.
    void RewardCollectedCoins(int32_t amount, float delay);
    /// The collected-coin transfer: the reward sound and `amount` added to the collected coins, then
    /// `delay` seconds and half a second of count (no label shows the collected coins).
    platform::Sequence CRRewardingCollectedCoins(int32_t amount, float delay);
    /// Starts the removal of the collected coins on this component.
    void RemoveCollectedCoins(float delay);
    /// The removal: the collected coins present when it is started are taken out (together with the claim's
    /// total transfer, which adds the same coins), then `delay` seconds and half a second of count. Coins
    /// collected meanwhile stay.
    platform::Sequence CRRemoveCollectedCoins(float delay);

    /// Transfers started and not over yet (waiting for their delay or counting).
    int32_t RunningTransfers() const { return m_running; }

private:
    class Running;

    static ::CoinManager* Coins();
    /// The delay and then the frames of a count that shows nothing (no label shows the collected coins).
    static platform::Sequence Counting(float delay);
    void PlayRewarded() const;

    int32_t m_running = 0;
};
