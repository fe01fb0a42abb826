#include "common/CaseName.h"
#include "economy/EconomyFixture.h"

#include <string>
#include <vector>

namespace {

class RewardCoinManagerTest : public EconomyTest {
protected:
    void SetUp() override {
        EconomyTest::SetUp();
        Load();
        WireLabels();
    }
    /// The screen controller's three coin labels, as the transfer writes them.
    void WireLabels() {
        ui().coinText = &NewLabel("coinText");
        ui().coinText2 = &NewLabel("coinText2");
        ui().coinText3 = &NewLabel("coinText3");
    }
    /// The claim of the results screen: the total up by the collected coins, the collected coins down to 0.
    void Claim(float delay = 0.3f) {
        // Read before either transfer starts, because the removal takes the collected amount down
        // to 0 as it begins. With 50 collected, the total gains 50 and the removal clears the same
        // 50.
        const int32_t c = coins().CollectedCurrency();
        rewards().StartCoroutine(rewards().CRRewardingTotalCoins(c, delay));
        rewards().StartCoroutine(rewards().CRRemoveCollectedCoins(delay));
    }
    // Counts all plays recorded so far, so callers take the number before acting and compare the
    // difference.
    static int Rewarded() { return platform::AudioBackend::BuiltInRecorder().CountOf("rewarded"); }
};

struct ClaimCase {
    const char* name;
    int32_t total;
    int32_t collected;
    float frame;  // seconds per frame while counting
};
using testcases::PrintTo;

class ClaimTest : public RewardCoinManagerTest, public ::testing::WithParamInterface<ClaimCase> {};

// The count aims one above the amount and eases past its end, so the frame time decides where its last
// step lands: exactly on the end (0.125 s), a little past it (0.17 s: 2 % over), or far past it after a
// stall. The stored amounts end exact in every case, and the labels count visibly on the way.
TEST_P(ClaimTest, MovesExactlyTheCollectedCoinsWhileTheLabelsCount) {
    const ClaimCase& c = GetParam();
    coins().SetTotalCurrency(c.total);
    coins().SetCollectedCurrency(c.collected);
    const int before = Rewarded();
    Claim();
    EXPECT_EQ(Rewarded(), before + 1) << "the total transfer plays the reward sound once, at once";
    std::vector<std::string> shown;
    // The cap of 200 frames ends the loop if a transfer never finishes, and the check after it
    // then fails. At 60 frames a second a claim needs about 48 frames: 0.3 s of delay and 0.5 s of
    // count.
    for (int frame = 0; frame < 200 && rewards().RunningTransfers() > 0; ++frame) {
        scene->Frame(c.frame);
        if (shown.empty() || shown.back() != ui().coinText->text) shown.push_back(ui().coinText->text);
        EXPECT_EQ(coins().TotalCurrency(), c.total + c.collected)
            << "the stored total holds the claim throughout";
        EXPECT_EQ(coins().CollectedCurrency(), 0);
        // The label stays empty until the delay has passed, and std::stoll throws on an empty
        // string.
        if (!ui().coinText->text.empty()) {
            const long long label = std::stoll(ui().coinText->text);
            EXPECT_LE(label, c.total + c.collected) << "the count never shows a coin too many";
            EXPECT_GE(label, c.total);
        }
    }
    EXPECT_EQ(rewards().RunningTransfers(), 0);
    EXPECT_EQ(coins().TotalCurrency(), c.total + c.collected);
    EXPECT_EQ(coins().CollectedCurrency(), 0) << "nothing left for the next claim to count again";
    const std::string end = std::to_string(c.total + c.collected);
    EXPECT_EQ(ui().coinText->text, end);
    EXPECT_EQ(ui().coinText2->text, end);
    EXPECT_EQ(ui().coinText3->text, end);
    // Long frames leave room for only a few steps in half a second, so they are left out. The
    // three entries may include the empty text seen during the delay.
    if (c.collected > 0 && c.frame < 0.1f) {
        EXPECT_GE(shown.size(), 3u) << "the labels count, not jump";
    }
}

// Four frames of 0.125 s make exactly 0.5 s, three of 0.17 s make 0.51 s, and two of 0.45 s make
// 0.9 s. The total of 30000000 lies above 2^24, where a float no longer holds every whole number,
// so the end of 30000007 must not come from a rounded float.
INSTANTIATE_TEST_SUITE_P(FrameTimes, ClaimTest,
                         ::testing::Values(ClaimCase{"LastStepExactlyAtTheEnd", 100, 50, 0.125f},
                                           ClaimCase{"LastStepTwoPercentPast", 100, 50, 0.17f},
                                           ClaimCase{"SixtyFramesASecond", 100, 50, 1.0f / 60},
                                           ClaimCase{"BigClaimAtSixty", 12, 100000, 1.0f / 60},
                                           ClaimCase{"BigClaimTwoPercentPast", 0, 100000, 0.17f},
                                           ClaimCase{"OneCoin", 3, 1, 0.125f},
                                           ClaimCase{"AStall", 500, 999, 0.45f},
                                           ClaimCase{"BigTotalSmallClaim", 30000000, 7, 1.0f / 30}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The labels at each frame of an eighth of a second, where every value is exact in floats: the eased share
// (2 - p) p of the way from the old total to one above the new, cut to a whole coin, then the stored total
// itself at the end. Frames 1 and 2 fall in the 0.3 s delay.
TEST_F(RewardCoinManagerTest, TheLabelsShowTheEasedCountCutToWholeCoinsAtEachFrame) {
    struct Case {
        int32_t total, claim;
        std::vector<std::string> labels;  // after frames 1, 2, ...
    };
    const Case cases[] = {
        // 100 + 51 * {0.4375, 0.75, 0.9375} = 122.3125, 138.25, 147.8125
        {100, 50, {"", "", "122", "138", "147", "150"}},
        // 1001 * {0.4375, 0.75, 0.9375} = 437.9375, 750.75, 938.4375
        {0, 1000, {"", "", "437", "750", "938", "1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.claim);
        coins().SetTotalCurrency(c.total);
        rewards().RewardTotalCoins(c.claim, 0.3f);
        std::vector<std::string> shown;
        for (size_t i = 0; i < c.labels.size(); ++i) {
            scene->Frame(0.125f);
            shown.push_back(ui().coinText->text);
        }
        EXPECT_EQ(shown, c.labels);
        ASSERT_TRUE(FinishTransfers());
        EXPECT_EQ(ui().coinText->text, c.labels.back()) << "the end stays on show";
        for (platform::Label* l : {ui().coinText.Get(), ui().coinText2.Get(), ui().coinText3.Get()})
            l->text.clear();
    }
}

TEST_F(RewardCoinManagerTest, StepsBeginWhenTheDelayEndsAndLastHalfASecond) {
    coins().SetTotalCurrency(100);
    rewards().RewardTotalCoins(50, 0.3f);
    EXPECT_EQ(coins().TotalCurrency(), 150) << "booked at once, so closing the app now loses nothing";
    Frames(14);  // 0.28 s
    EXPECT_EQ(ui().coinText->text, "") << "nothing written while waiting";
    Frames(1);  // 0.30 s: the delay ends and the first step runs in the same frame
    const int shown = std::stoi(ui().coinText->text);
    EXPECT_GT(shown, 100);
    EXPECT_LT(shown, 110) << "the count starts from the old total";
    EXPECT_EQ(ui().coinText2->text, ui().coinText->text);
    EXPECT_EQ(ui().coinText3->text, ui().coinText->text);
    // 15 + 23 frames make 0.76 s, so 0.46 s of the count have passed.
    Frames(23);
    EXPECT_EQ(rewards().RunningTransfers(), 1) << "still counting before half a second has passed";
    EXPECT_TRUE(FinishTransfers());
    EXPECT_EQ(coins().TotalCurrency(), 150);
}

TEST_F(RewardCoinManagerTest, AZeroClaimStillSoundsCountsAndRefreshesTheShopMarker) {
    coins().SetTotalCurrency(600);
    platform::GameObject& marker = scene->CreateObject("EnoughToBuy");
    marker.SetActive(false);
    shop().EnoughToBuy = marker;
    const int before = Rewarded();
    rewards().RewardTotalCoins(0, 0.3f);
    EXPECT_EQ(Rewarded(), before + 1);
    Frames(30);
    EXPECT_EQ(rewards().RunningTransfers(), 1) << "counts for half a second after the delay";
    // The marker is refreshed when the count ends at 0.8 s, not when the amount is booked.
    EXPECT_FALSE(marker.activeSelf());
    EXPECT_TRUE(FinishTransfers());
    EXPECT_EQ(coins().TotalCurrency(), 600) << "a count of nothing ends where it began";
    EXPECT_TRUE(marker.activeSelf()) << "600 covers the price of 500";
}

TEST_F(RewardCoinManagerTest, APurchaseWhileTheTotalCountsStaysPaid) {
    coins().SetTotalCurrency(400);
    coins().SetCollectedCurrency(700);
    Claim();
    // After 0.40 s the count has run for 0.1 s and the stored total already stands at 1100. If the
    // count wrote its end value back to the store, the 500 paid here would return.
    Frames(20);
    ASSERT_GT(rewards().RunningTransfers(), 0) << "the purchase must fall inside the count";
    const int32_t price = shop().Price;
    shop().BuySkin();
    ASSERT_TRUE(shop().SpinActive);
    EXPECT_TRUE(FinishTransfers());
    EXPECT_GE(FinishSpin(), 0);
    EXPECT_EQ(coins().TotalCurrency(), 400 + 700 - price);
    EXPECT_EQ(Owned(), 2);
}

TEST_F(RewardCoinManagerTest, ATransferRunsOnAcrossAReloadAndLeavesTheNewScreenAtTheTotal) {
    coins().SetTotalCurrency(10);
    coins().SetCollectedCurrency(300);
    Claim();
    Frames(20);  // into the count
    ASSERT_GT(std::stoi(ui().coinText->text), 10);
    ASSERT_LT(std::stoi(ui().coinText->text), 310);
    platform::Ref<UIManager> old(ui());
    Reload();
    ASSERT_FALSE(old) << "the screen controller of the first scene is gone";
    ASSERT_NE(UIManager::Instance(), nullptr);
    EXPECT_GT(rewards().RunningTransfers(), 0);
    // The new start screen shows the stored total, which the claim has booked already; the count of the
    // old screen must not drop it and count it up again.
    WireLabels();
    ui().RefreshCoinsStart();
    ASSERT_EQ(ui().coinText->text, "310");
    for (int frame = 0; frame < 60 && rewards().RunningTransfers() > 0; ++frame) {
        Frames(1);
        ASSERT_EQ(ui().coinText->text, "310") << "frame " << frame << " after the reload";
    }
    EXPECT_TRUE(FinishTransfers());
    EXPECT_EQ(coins().TotalCurrency(), 310);
    EXPECT_EQ(coins().CollectedCurrency(), 0);
    EXPECT_EQ(ui().coinText->text, "310");
}

TEST_F(RewardCoinManagerTest, OverlappingTransfersEachMoveTheirOwnAmount) {
    coins().SetTotalCurrency(1000);
    coins().SetCollectedCurrency(90);
    Claim(0.3f);
    rewards().RewardTotalCoins(250, 0.1f);
    rewards().RewardTotalCoins(-40, 0.5f);
    rewards().RewardCollectedCoins(33, 0.2f);
    // After 0.40 s even the shortest transfer, 0.1 s of delay and 0.5 s of count, still runs, and
    // the one with 0.5 s of delay still waits. Claim started two of the five.
    Frames(20);
    // A game over books a new score while the removal counts: it waits for the next claim.
    coins().AddCollectedCurrency(12);
    EXPECT_EQ(rewards().RunningTransfers(), 5);
    EXPECT_TRUE(FinishTransfers());
    EXPECT_EQ(coins().TotalCurrency(), 1000 + 90 + 250 - 40);
    EXPECT_EQ(coins().CollectedCurrency(), 33 + 12);
}

// The amount is fixed at 80 when the removal starts. Reading it again at the end of the delay
// would take all 100.
TEST_F(RewardCoinManagerTest, TheRemovalTakesTheCoinsPresentWhenItStarted) {
    coins().SetCollectedCurrency(80);
    rewards().RemoveCollectedCoins(0.3f);
    coins().AddCollectedCurrency(20);  // booked between the claim and the end of its delay
    EXPECT_TRUE(FinishTransfers());
    EXPECT_EQ(coins().CollectedCurrency(), 20);
}

TEST_F(RewardCoinManagerTest, ATransferReturnedForTheCallerRunsOnlyOnceStarted) {
    coins().SetTotalCurrency(5);
    {
        // The sequence is made but not handed to StartCoroutine, and it is dropped at the end of
        // the block. If making it booked the coins, the total would read 105.
        platform::Sequence unused = rewards().CRRewardingTotalCoins(100, 0);
        EXPECT_EQ(rewards().RunningTransfers(), 0);
    }
    Frames(40);
    EXPECT_EQ(coins().TotalCurrency(), 5);
    EXPECT_EQ(rewards().RunningTransfers(), 0);
}

}  // namespace
