#pragma once
#include "platform/core/Component.h"
#include "platform/core/Sequence.h"

#include <cstdint>

class CoinManager;

/// The animated coin transfer service: coin amounts change as an eased count over half a second, so the
/// coin labels visibly count. It lives on the registry's object, so transfers run on across reloads.
///
/// Every transfer moves exactly its amount, whatever happens while it counts: each step adds the change
/// since its previous step to the stored amount (never an absolute value), so a purchase, a game over or
/// another transfer made meanwhile stays booked, and the last step moves whatever is left.
class RewardCoinManager : public platform::Component {
public:
    static constexpr float RunTime = 0.5f;  // seconds of counting

    /// Starts the total transfer on this component.
    void RewardTotalCoins(int32_t amount, float delay);
    /// The total transfer: the reward sound, `delay` seconds, then the stored total counts up by `amount`
    /// while the screen controller's coin labels follow it; at the end the shop's marker follows the total.
    platform::Sequence CRRewardingTotalCoins(int32_t amount, float delay);
    /// Starts the collected-coin transfer on this component.
    void RewardCollectedCoins(int32_t amount, float delay);
    /// The collected-coin transfer: the reward sound, `delay` seconds, then the collected coins count up by
    /// `amount`.
    platform::Sequence CRRewardingCollectedCoins(int32_t amount, float delay);
    /// Starts the removal of the collected coins on this component.
    void RemoveCollectedCoins(float delay);
    /// The removal: after `delay` seconds the collected coins present when it was started count down to none.
    /// Coins collected meanwhile stay.
    platform::Sequence CRRemoveCollectedCoins(float delay);

    /// Transfers started and not over yet (waiting for their delay or counting).
    int32_t RunningTransfers() const { return m_running; }

private:
    class Running;

    static ::CoinManager* Coins();
    void PlayRewarded() const;

    int32_t m_running = 0;
};
