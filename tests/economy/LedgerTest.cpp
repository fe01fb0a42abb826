#include "economy/EconomyFixture.h"

#include <random>
#include <string>

namespace {

// No coin is created or lost: over runs, claims, purchases, reloads and restarts of the app in any order and
// at any moment (a purchase or a reload in the middle of a count, claims overlapping, the app closed while
// the labels count or the roulette spins), the stored total is the starting total plus every claimed score
// minus every price paid, and the collected coins are the booked scores not claimed yet.
class LedgerTest : public EconomyTest {
protected:
    struct Ledger {
        int64_t start = 0, claimed = 0, paid = 0, booked = 0;
        int64_t Total() const { return start + claimed - paid; }
        int64_t Collected() const { return booked - claimed; }
    };

    /// Holds after every step, counting or not: the transfers book their coins when they start.
    void Check(const Ledger& l, const std::string& after) {
        EXPECT_EQ(coins().TotalCurrency(), l.Total()) << after;
        EXPECT_EQ(coins().CollectedCurrency(), l.Collected()) << after;
    }
};

TEST_F(LedgerTest, TheTotalIsTheStartPlusClaimsMinusPricesAfterEveryStep) {
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, 130);
    Load();
    Ledger ledger;
    ledger.start = 130;
    std::mt19937 pick(20261224);  // the test's own choices, fixed so a failure repeats
    auto roll = [&](int n) { return static_cast<int>(pick() % static_cast<unsigned>(n)); };
    int purchases = 0, reloads = 0, claims = 0;
    for (int step = 0; step < 400; ++step) {
        std::string action;
        switch (roll(6)) {
            case 0:
            case 1: {  // a run ends: its score waits to be claimed
                const int32_t score = roll(700);
                coins().AddCollectedCurrency(score);
                ledger.booked += score;
                action = "booked " + std::to_string(score);
                break;
            }
            case 2: {  // the claim button
                const int32_t c = coins().CollectedCurrency();
                rewards().StartCoroutine(rewards().CRRewardingTotalCoins(c > 0 ? c : 0, 0.3f));
                if (c > 0) rewards().StartCoroutine(rewards().CRRemoveCollectedCoins(0.3f));
                ledger.claimed += c > 0 ? c : 0;
                ++claims;
                action = "claimed " + std::to_string(c);
                break;
            }
            case 3: {  // the buy button, whatever the count is doing
                const int32_t before = coins().TotalCurrency();
                const int32_t price = shop().Price;
                const bool wasSpinning = shop().SpinActive;
                shop().BuySkin();
                if (shop().SpinActive && !wasSpinning) {
                    ledger.paid += price;
                    ++purchases;
                    ASSERT_EQ(coins().TotalCurrency(), before - price);
                } else {
                    ASSERT_EQ(coins().TotalCurrency(), before) << "a refused purchase charges nothing";
                }
                action = "buy at " + std::to_string(before);
                break;
            }
            case 4:  // the results screen's main button, or the app closed and opened again
                if (roll(3) == 0) {
                    Load();  // unclaimed coins are kept in the save and wait for the next claim
                } else {
                    Reload();
                }
                ++reloads;
                action = "reload";
                break;
            default:
                action = "wait";
                break;
        }
        Frames(roll(40));
        Check(ledger, "step " + std::to_string(step) + ": " + action);
        if (roll(4) == 0) {
            ASSERT_TRUE(FinishTransfers()) << action;
            Check(ledger, "step " + std::to_string(step) + " settled: " + action);
        }
        if (HasFailure()) break;  // the first broken step says it all
    }
    ASSERT_TRUE(FinishTransfers());
    FinishSpin();
    Check(ledger, "the end");
    EXPECT_GE(purchases, 3);
    EXPECT_GE(reloads, 20);
    EXPECT_GE(claims, 20);
    EXPECT_EQ(Owned(), 1 + purchases) << "every paid spin unlocked a skin";
}

}  // namespace
