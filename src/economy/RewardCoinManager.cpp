#include "economy/RewardCoinManager.h"

#include "economy/CoinManager.h"
#include "economy/Shop.h"
#include "flow/ServicesManager.h"
#include "presentation/EasyType.h"
#include "presentation/SoundManager.h"
#include "presentation/UIManager.h"

#include "platform/core/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace {

int32_t Saturate(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

/// The shown value of one eased count from `from` by `amount`: ease-out over the run time, the parameter
/// clamped after easing, computed in floats and truncated. It aims one above the amount so that a last
/// step a little past the run time still reaches it; the shown value never passes the amount, and the step
/// that ends the count shows exactly `from` + `amount`.
class Count {
public:
    Count(int32_t from, int32_t amount) : m_from(from), m_amount(amount) {}

    bool Over() const { return m_t >= RewardCoinManager::RunTime; }

    /// Advances by the frame time; returns the value to show.
    int32_t Step(float dt) {
        m_t += dt;
        if (Over()) return Saturate(int64_t{m_from} + m_amount);
        const float p = m_t / RewardCoinManager::RunTime;
        const float e = EasyType::MatchedLerpType(LerpType::EaseOutQuad, p);
        const float a = static_cast<float>(m_from);
        const float b = static_cast<float>(Saturate(int64_t{m_from} + m_amount + (m_amount >= 0 ? 1 : -1)));
        const float v = a + (b - a) * std::clamp(e, 0.0f, 1.0f);
        const double shown = std::trunc(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
        const int64_t moved =
            std::clamp<int64_t>(static_cast<int64_t>(shown) - m_from, std::min<int64_t>(0, m_amount),
                                std::max<int64_t>(0, m_amount));
        return Saturate(m_from + moved);
    }

private:
    int32_t m_from, m_amount;
    float m_t = 0;
};

}  // namespace

/// Counts a transfer as running from its first step until it ends or is torn down.
class RewardCoinManager::Running {
public:
    explicit Running(RewardCoinManager& owner) : m_owner(&owner) { ++owner.m_running; }
    ~Running() {
        if (RewardCoinManager* o = m_owner.Get()) --o->m_running;
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    platform::Ref<RewardCoinManager> m_owner;
};

::CoinManager* RewardCoinManager::Coins() {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    return services ? services->CoinManager() : nullptr;
}

void RewardCoinManager::PlayRewarded() const {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    if (Halvarin::SoundManager* sound = services ? services->SoundManager() : nullptr)
        sound->PlayOneSound(sound->rewarded);
}

platform::Sequence RewardCoinManager::Counting(float delay) {
    co_await platform::Wait{delay};
    for (float t = 0; t < RunTime;) {
        t += platform::Time::deltaTime();
        co_await platform::NextFrame{};
    }
}

void RewardCoinManager::RewardTotalCoins(int32_t amount, float delay) {
    StartCoroutine(CRRewardingTotalCoins(amount, delay));
}

platform::Sequence RewardCoinManager::CRRewardingTotalCoins(int32_t amount, float delay) {
    Running running(*this);
    PlayRewarded();
    ::CoinManager* coins = Coins();
    if (!coins) co_return;
    coins->AddTotalCurrency(amount);
    co_await platform::Wait{delay};
    coins = Coins();
    if (!coins) co_return;
    // The count shows the total going up by the amount towards what is stored now.
    Count count(Saturate(int64_t{coins->TotalCurrency()} - amount), amount);
    // The labels of the screens the claim was made on. A reload while counting brings new screens, which
    // show the stored total from the start: counting there would drop the label and count it up again.
    const platform::Ref<UIManager> claimedOn = Singleton<UIManager>::Instance();
    while (!count.Over()) {
        const int32_t shown = count.Step(platform::Time::deltaTime());
        // The last step shows the stored total itself: purchases and other transfers may have changed it.
        const std::string text = std::to_string(count.Over() ? coins->TotalCurrency() : shown);
        if (UIManager* ui = claimedOn.Get()) {
            if (ui->coinText) ui->coinText->text = text;
            if (ui->coinText2) ui->coinText2->text = text;
            if (ui->coinText3) ui->coinText3->text = text;
        }
        co_await platform::NextFrame{};
    }
    if (Shop* shop = Singleton<Shop>::Instance()) shop->EnoughToBuyD();
}

void RewardCoinManager::RewardCollectedCoins(int32_t amount, float delay) {
    StartCoroutine(CRRewardingCollectedCoins(amount, delay));
}

platform::Sequence RewardCoinManager::CRRewardingCollectedCoins(int32_t amount, float delay) {
    Running running(*this);
    PlayRewarded();
    ::CoinManager* coins = Coins();
    if (!coins) co_return;
    coins->AddCollectedCurrency(amount);
    co_await Counting(delay);
}

void RewardCoinManager::RemoveCollectedCoins(float delay) { StartCoroutine(CRRemoveCollectedCoins(delay)); }

platform::Sequence RewardCoinManager::CRRemoveCollectedCoins(float delay) {
    Running running(*this);
    ::CoinManager* coins = Coins();
    if (!coins) co_return;
    const int32_t start = coins->CollectedCurrency();
    coins->RemoveCollectedCurrency(start);
    co_await Counting(delay);
}
