// The shop's preview box: the equipped axe turning, the spin's slot during a spin, the won skin's reveal,
// and the buy button once every skin is owned.
#include "economy/SkinHolder.h"
#include "presentation/ScreensFixture.h"
#include "presentation/ShopPreview.h"

#include "platform/ui/ModelView.h"

#include <cmath>
#include <set>

namespace {

class ShopPreviewTest : public ScreensTest {
protected:
    /// The slot numbers whose preview axes are shown.
    std::vector<int> ShownAxes() {
        std::vector<int> shown;
        for (size_t i = 0; i < shop().AxesShop.size(); ++i)
            if (shop().AxesShop[i]->activeInHierarchy()) shown.push_back(static_cast<int>(i) + 1);
        return shown;
    }
    ShopPreview& preview() { return *Element("AxePreview").GetComponent<ShopPreview>(); }
    float Turn() { return shop().SkinPreview->transform().localEulerAngles().y; }
    float Size() { return shop().SkinPreview->transform().localScale().x; }
    int StarsShown() {
        int n = 0;
        for (auto& star : preview().Burst) n += star->gameObject().activeInHierarchy() ? 1 : 0;
        return n;
    }
};

TEST_F(ShopPreviewTest, TheEquippedAxeTurnsInTheBoxWhileTheShopIsOpen) {
    Load();
    ASSERT_TRUE(Tap("ShopBtn"));
    Frames(1);
    const auto* view = Element("AxePreview").GetComponent<platform::ModelView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->model.Get(), shop().SkinPreview.Get()) << "the box draws the preview stage";
    EXPECT_EQ(ShownAxes(), std::vector<int>{1});
    const float before = Turn();
    Frames(10);
    EXPECT_NEAR(std::fmod(Turn() - before + 360, 360.0f), ShopPreview::TurnSpeed * 10 * kFrame, 0.5f);
    // Another owned skin equipped from its slot is the one shown.
    store().SetInt(shop().skinH[3]->Skin_Name, 1);
    shop().RefreshOnOpen();
    ASSERT_TRUE(Tap("Slot4"));
    Frames(1);
    EXPECT_EQ(ShownAxes(), std::vector<int>{4});
}

TEST_F(ShopPreviewTest, ASpinShowsEachSlotItIsAtThenRevealsTheWonSkin) {
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, Shop::PricePerOwnedSkin);
    Load();
    ASSERT_TRUE(Tap("ShopBtn"));
    Frames(1);
    ASSERT_TRUE(Tap("BuyBtn"));
    ASSERT_TRUE(shop().SpinActive);
    std::set<int> seen;
    int frames = 0;
    for (; shop().SpinActive && frames < 1000; ++frames) {
        // The box shows the slot the spin was at when the frame began: the spin moves on after the screens.
        const int at = shop().lockedSkinsList[static_cast<size_t>(shop().LockC)];
        Frames(1);
        if (!shop().SpinActive) break;
        EXPECT_EQ(ShownAxes(), std::vector<int>{at}) << "frame " << frames;
        seen.insert(at);
        EXPECT_LT(preview().RevealTime(), 0) << "no reveal before the spin stops";
    }
    ASSERT_FALSE(shop().SpinActive);
    EXPECT_EQ(seen.size(), shop().skinH.size() - 1) << "every locked slot's axe was shown in turn";
    // Stopped: the won skin, now equipped, alone in the box, popping and bursting.
    const int won = shop().CurrentSkinNr + 1;
    EXPECT_NE(won, 1);
    EXPECT_EQ(ShownAxes(), std::vector<int>{won});
    float biggest = Size();
    int mostStars = StarsShown();
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        biggest = std::max(biggest, Size());
        mostStars = std::max(mostStars, StarsShown());
    }
    EXPECT_GT(biggest, 1 + ShopPreview::PopScale * 0.9f) << "the won axe pops";
    EXPECT_EQ(mostStars, static_cast<int>(preview().Burst.size()));
    EXPECT_FLOAT_EQ(Size(), 1) << "and settles back, short";
    EXPECT_EQ(StarsShown(), 0);
    EXPECT_LT(preview().RevealTime(), 0);
    EXPECT_EQ(ShownAxes(), std::vector<int>{won});
}

TEST_F(ShopPreviewTest, WithEverySkinOwnedTheBuyButtonSaysSoAndTakesNoCoins) {
    store().SetInt(CoinManager::PPK_TOTALCURRENCY, 100000);
    Load();
    ASSERT_TRUE(Tap("ShopBtn"));
    Frames(1);
    EXPECT_TRUE(Visible("PriceLabel"));
    EXPECT_FALSE(Visible("AllOwned"));
    for (auto& slot : shop().skinH) store().SetInt(slot->Skin_Name, 1);
    shop().RefreshOnOpen();
    Frames(1);
    EXPECT_TRUE(Visible("AllOwned"));
    EXPECT_FALSE(Visible("PriceLabel")) << "no next price is offered";
    EXPECT_FALSE(Visible("BuyCaption"));
    Tap("BuyBtn");
    Frames(30);
    EXPECT_FALSE(shop().SpinActive);
    EXPECT_EQ(coins().TotalCurrency(), 100000);
    EXPECT_FALSE(Visible("NoMoney")) << "nothing to refuse either";
}

}  // namespace
