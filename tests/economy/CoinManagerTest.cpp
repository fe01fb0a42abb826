/*
 * Checks the two coin balances: a total kept in the store under one key, and collected coins held
 * in memory. Tests drive the manager directly, then compare its getters with the raw stored value.
 */
#include "economy/EconomyFixture.h"

#include <limits>

namespace {

class CoinManagerTest : public EconomyTest {
protected:
    void SetUp() override {
        EconomyTest::SetUp();
        // coins() dereferences the services singleton, so the scene has to be loaded before a test
        // body runs.
        Load();
    }
};

TEST_F(CoinManagerTest, FreshInstallReadsTheContentTotalAndWritesNothing) {
    EXPECT_EQ(coins().TotalCurrency(), Content()->shop.initialCurrency);
    EXPECT_FALSE(store().HasKey(CoinManager::PPK_TOTALCURRENCY));
    // The reward builds on the content's default although no key exists yet, and this first change
    // writes the key.
    coins().AddRewardedCurrency();
    EXPECT_EQ(store().GetInt(CoinManager::PPK_TOTALCURRENCY), Content()->shop.initialCurrency + 50);
}

TEST_F(CoinManagerTest, TotalIsReadFromTheStoreEveryTime) {
    coins().SetTotalCurrency(120);
    coins().AddTotalCurrency(30);
    // 120 + 30 - 200 leaves -50.
    coins().RemoveTotalCurrency(200);
    EXPECT_EQ(store().GetInt(CoinManager::PPK_TOTALCURRENCY), -50) << "nothing clamps at zero";
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, 7);  // written behind its back
    EXPECT_EQ(coins().TotalCurrency(), 7);
}

TEST_F(CoinManagerTest, CollectedCoinsLiveInMemory) {
    coins().AddCollectedCurrency(7);
    coins().DoubleCollectedCurrency();
    EXPECT_EQ(coins().CollectedCurrency(), 21) << "the reward button triples";
    coins().RemoveCollectedCurrency(5);
    EXPECT_EQ(coins().CollectedCurrency(), 16);
    coins().ResetCollectedCurrency();
    EXPECT_EQ(coins().CollectedCurrency(), 0);
    EXPECT_FALSE(store().HasKey(CoinManager::PPK_TOTALCURRENCY));
}

TEST_F(CoinManagerTest, UnclaimedCoinsWaitAcrossAReloadAndAreAddedTo) {
    coins().AddCollectedCurrency(40);
    CoinManager* before = &coins();
    Reload();
    // The same instance outlives the reload, which is why the 40 is still there to make 65.
    EXPECT_EQ(&coins(), before);
    coins().AddCollectedCurrency(25);
    EXPECT_EQ(coins().CollectedCurrency(), 65);
}

TEST_F(CoinManagerTest, SumsBeyondThe32BitRangeStopAtItsEnds) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    coins().SetTotalCurrency(kMax - 10);
    coins().AddTotalCurrency(50);
    EXPECT_EQ(coins().TotalCurrency(), kMax);
    // Tripling 1073741823 gives 3221225469, past the maximum of 2147483647.
    coins().SetCollectedCurrency(kMax / 2);
    coins().DoubleCollectedCurrency();
    EXPECT_EQ(coins().CollectedCurrency(), kMax);
    coins().SetTotalCurrency(std::numeric_limits<int32_t>::min() + 1);
    coins().RemoveTotalCurrency(5);
    EXPECT_EQ(coins().TotalCurrency(), std::numeric_limits<int32_t>::min());
}

}  // namespace
