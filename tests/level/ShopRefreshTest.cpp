/*
 * Checks how a shop's slots, racer axes and preview axes follow what the store holds about owned
 * and equipped skins. The first three tests build a shop with MakeShop, seed the store where
 * needed, call RefreshSkins and read back both the store and the scene objects. MakeShop has to
 * come first there, since it fills the lists they index. The last test reaches the refresh through
 * the level generator instead.
 */
#include "level/GeneratorContentFixture.h"

namespace {

class ShopRefreshTest : public CourseTest {
protected:
    // Skin numbers run from 1 but the lists from 0, so skin 3 is skinH[2], Axes[2] and
    // AxesShop[2]. Axes and previews start hidden, so one found active later was switched on by
    // the refresh.
    void MakeShop(int slots) {
        auto& o = scene->CreateObject("Shop");
        shop = &o.AddComponent<Shop>();
        for (int n = 1; n <= slots; ++n) {
            auto& slot = scene->CreateObject("Slot", &o.transform());
            auto& h = slot.AddComponent<SkinHolder>();
            h.ListNr = n;
            h.Skin_Name = "Skin_" + std::to_string(n);
            shop->skinH.emplace_back(h);
            auto& axe = scene->CreateObject("Axe");
            axe.SetActive(false);
            shop->Axes.emplace_back(axe);
            auto& preview = scene->CreateObject("Preview");
            preview.SetActive(false);
            shop->AxesShop.emplace_back(preview);
        }
    }
    platform::Store& store() { return platform::Store::Current(); }
};

TEST_F(ShopRefreshTest, FreshInstallOwnsAndEquipsTheFirstSkin) {
    MakeShop(3);
    shop->RefreshSkins();
    EXPECT_EQ(store().GetInt("Skin_1"), 1);
    EXPECT_EQ(store().GetInt(GameManager::SAVED_SKIN_LAST_SET), 1);
    EXPECT_FALSE(store().HasKey("Skin_2"));
    EXPECT_EQ(shop->skinH[0]->SkinStatus, 1);
    EXPECT_EQ(shop->skinH[1]->SkinStatus, 0);
}

TEST_F(ShopRefreshTest, EquippedOwnedSkinIsShownOnTheRacerAndInThePreview) {
    MakeShop(3);
    store().SetInt("Skin_1", 1);
    store().SetInt("Skin_3", 1);
    store().SetInt(GameManager::SAVED_SKIN_LAST_SET, 3);
    shop->RefreshSkins();
    EXPECT_TRUE(shop->Axes[2]->activeSelf());
    EXPECT_TRUE(shop->AxesShop[2]->activeSelf());
    EXPECT_FALSE(shop->Axes[0]->activeSelf());
    EXPECT_EQ(shop->skinH[2]->lastSetSkin, 3);
    EXPECT_EQ(shop->skinH[1]->SkinStatus, 0);
}

TEST_F(ShopRefreshTest, DamagedEquippedNumberShowsNoAxeAndChangesNothing) {
    MakeShop(2);
    store().SetInt("Skin_1", 1);
    // With two slots, 77 matches no entry; the stored number has to survive as it is instead of
    // falling back to 1.
    store().SetInt(GameManager::SAVED_SKIN_LAST_SET, 77);
    shop->RefreshSkins();
    EXPECT_FALSE(shop->Axes[0]->activeSelf());
    EXPECT_EQ(store().GetInt(GameManager::SAVED_SKIN_LAST_SET), 77);
}

TEST_F(ShopRefreshTest, GeneratorRefreshesTheSlotsWhileItBuilds) {
    CourseSetup setup;
    setup.rows = {MakeRow(0, 10, false, 3, 3)};
    LevelGenerator* gen = nullptr;
    scene->Build([&](platform::Scene&) {
        gen = &Build(setup, 2);
        // The slot joins the shop after Build has returned, but still inside the scene's build
        // callback.
        auto& slot = scene->CreateObject("Slot");
        auto& h = slot.AddComponent<SkinHolder>();
        h.ListNr = 1;
        h.Skin_Name = "Skin_1";
        shop->skinH.emplace_back(h);
    });
    ASSERT_NE(gen, nullptr);
    EXPECT_EQ(store().GetInt("Skin_1"), 1);
}

}  // namespace
