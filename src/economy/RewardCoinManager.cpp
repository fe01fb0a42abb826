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

/// One eased count from a start value towards an end value, moving `amount` coins in all. The shown value
/// follows the game's count (ease-out over the run time, the parameter clamped after easing, truncated);
/// the coins moved never pass `amount`, and the step that ends the count moves what is left.
class Count {
public:
    Count(int32_t start, int32_t end, int32_t amount) : m_start(start), m_end(end), m_amount(amount) {}

    bool Over() const { return m_t >= RewardCoinManager::RunTime; }

    /// Advances by the frame time; returns the coins this step moves.
    int32_t Step(float dt) {
        m_t += dt;
        int64_t moved = m_amount;
        if (!Over()) {
            const float p = m_t / RewardCoinManager::RunTime;
            const float e = EasyType::MatchedLerpType(LerpType::EaseOutQuad, p);
            const float a = static_cast<float>(m_start);
            const float v = a + (static_cast<float>(m_end) - a) * std::clamp(e, 0.0f, 1.0f);
            const double shown = std::trunc(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
            moved = std::clamp<int64_t>(static_cast<int64_t>(shown) - m_start, std::min<int64_t>(0, m_amount),
                                        std::max<int64_t>(0, m_amount));
        }
        const int64_t delta = moved - m_moved;
        m_moved = moved;
        return static_cast<int32_t>(delta);
    }

private:
    int32_t m_start, m_end, m_amount;
    int64_t m_moved = 0;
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

void RewardCoinManager::RewardTotalCoins(int32_t amount, float delay) {
    StartCoroutine(CRRewardingTotalCoins(amount, delay));
}

platform::Sequence RewardCoinManager::CRRewardingTotalCoins(int32_t amount, float delay) {
    Running running(*this);
    PlayRewarded();
    co_await platform::Wait{delay};
    ::CoinManager* coins = Coins();
    if (!coins) co_return;
    const int32_t start = coins->TotalCurrency();
    // The shown count aims one above the amount so that its truncated last value reaches it; the coins
    // moved stop at the amount.
    Count count(start, Saturate(int64_t{start} + amount + 1), amount);
    while (!count.Over()) {
        if (const int32_t delta = count.Step(platform::Time::deltaTime())) coins->AddTotalCurrency(delta);
        // The screen controller of the moment: a reload while counting brings a new one.
        if (UIManager* ui = Singleton<UIManager>::Instance()) {
            const std::string total = std::to_string(coins->TotalCurrency());
            if (ui->coinText) ui->coinText->text = total;
            if (ui->coinText2) ui->coinText2->text = total;
            if (ui->coinText3) ui->coinText3->text = total;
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
    co_await platform::Wait{delay};
    ::CoinManager* coins = Coins();
    if (!coins) co_return;
    const int32_t start = coins->CollectedCurrency();
    Count count(start, Saturate(int64_t{start} + amount), amount);
    while (!count.Over()) {
        if (const int32_t delta = count.Step(platform::Time::deltaTime())) coins->AddCollectedCurrency(delta);
        co_await platform::NextFrame{};
    }
}

void RewardCoinManager::RemoveCollectedCoins(float delay) {
    StartCoroutine(CRRemoveCollectedCoins(delay));
}

platform::Sequence RewardCoinManager::CRRemoveCollectedCoins(float delay) {
    Running running(*this);
    // The amount is fixed when the removal starts, together with the claim's total transfer, so that the two
    // move the same coins.
    ::CoinManager* coins = Coins();
    if (!coins) co_return;
    const int32_t start = coins->CollectedCurrency();
    co_await platform::Wait{delay};
    coins = Coins();
    if (!coins) co_return;
    Count count(start, 0, Saturate(-int64_t{start}));
    while (!count.Over()) {
        if (const int32_t delta = count.Step(platform::Time::deltaTime())) coins->AddCollectedCurrency(delta);
        co_await platform::NextFrame{};
    }
}
