/*
 * Tests the shop through its public state and the stored values: skins owned and equipped, price,
 * marker, slot colours and the spin that a purchase starts. A test arranges the store, calls Start
 * to load the scene on it, then taps and steps frames. BuySkin takes the coins at the tap, but the
 * unlock comes when the spin ends, so its results are read after FinishSpin. Slot numbers and the
 * stored choice count from 1, while CurrentSkinNr and the axe lists count from 0.
 */
#include "economy/EconomyFixture.h"
#include "player/Player.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Random.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

using platform::Color;
using platform::GameObject;

bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

class ShopTest : public EconomyTest {
protected:
    /// Loads the scene with the shop's price label, marker and refusal animation wired, as the shop screen
    /// has them.
    void Start(int32_t total = -1) {
        // Stored before the load, so that the shop finds it when it starts. The default of -1
        // leaves the stored total alone, which makes a bare Start() act like a restart of the app,
        // while Start(0) really stores 0.
        if (total >= 0) store().SetInt(CoinManager::PPK_TOTALCURRENCY, total);
        // The wiring is passed into the load because the tests expect the price label and the
        // marker to be right as soon as Start returns.
        Load([this] {
            Shop& s = shop();
            // Six different colours, so that every look can be told apart.
            s.ShuffleCol = {1, 0.85f, 0.2f, 1};
            s.NormalCol = {1, 1, 1, 0.35f};
            s.UnlockedCol = {0.95f, 0.95f, 0.95f, 1};
            s.UnlockedColSh = {0.55f, 0.55f, 0.6f, 1};
            s.SelectedCol = {0.35f, 0.8f, 0.35f, 1};
            s.SelectedColSh = {0.15f, 0.45f, 0.15f, 1};
            s.PriceTxt = &NewLabel("PriceTxt");
            GameObject& marker = scene->CreateObject("EnoughToBuy");
            marker.SetActive(false);
            s.EnoughToBuy = marker;
            auto controller = std::make_shared<platform::AnimatorController>();
            controller->name = "NoMoney";
            controller->parameters = {{"NoMon", platform::AnimatorParameterType::Trigger, false}};
            platform::AnimatorLayer layer;
            // One state and no transition, so nothing uses the trigger up and NoMon can still see
            // it after the tap.
            layer.states = {{"idle", "", ""}};
            layer.defaultState = "idle";
            controller->layers.push_back(layer);
            auto& anim = scene->CreateObject("NoMoney").AddComponent<platform::Animator>();
            anim.SetController(controller);
            s.notEnoughMon = &anim;
            ui().coinShopText = &NewLabel("coinShopText");
        });
    }
    // Looks up by slot number, not by position. A missing slot throws, which fails the test
    // instead of handing out a bad reference.
    SkinHolder& Slot(int listNr) {
        for (auto& h : shop().skinH)
            if (h->ListNr == listNr) return *h;
        throw std::runtime_error("no slot " + std::to_string(listNr));
    }
    bool NoMon() const { return Shop::Instance()->notEnoughMon->IsTriggerSet("NoMon"); }
    int32_t Equipped() { return store().GetInt(GameManager::SAVED_SKIN_LAST_SET); }
    /// Slot numbers whose axe is shown on the racer.
    std::vector<int> AxesShown() {
        std::vector<int> shown;
        // An axe under a hidden parent does not count as shown.
        for (size_t i = 0; i < shop().Axes.size(); ++i)
            if (shop().Axes[i]->activeInHierarchy()) shown.push_back(static_cast<int>(i) + 1);
        return shown;
    }
};

// With an empty store the shop gives away slot 1, so the racer has an axe and the price has one
// owned skin to count: 500 * 1.
TEST_F(ShopTest, FreshInstallOwnsAndEquipsTheFirstSkin) {
    Start();
    EXPECT_EQ(store().GetInt(Content()->shop.slots[0].Skin_Name), 1);
    EXPECT_EQ(Equipped(), 1);
    EXPECT_EQ(Owned(), 1);
    EXPECT_EQ(shop().Price, 500);
    EXPECT_EQ(shop().PriceTxt->text, "500$");
    EXPECT_EQ(shop().CurrentSkinNr, 0);
    EXPECT_EQ(AxesShown(), std::vector<int>{1});
    EXPECT_TRUE(shop().AxesShop[0]->activeSelf());
    EXPECT_TRUE(Same(Slot(1).SkinBtn->color, shop().SelectedCol));
    EXPECT_TRUE(Slot(1).SkinIcon->activeSelf());
    EXPECT_FALSE(Slot(1).QuestiMark->activeSelf());
    EXPECT_TRUE(Slot(2).QuestiMark->activeSelf());
    EXPECT_EQ(shop().lockedSkinsList.size(), static_cast<size_t>(SlotCount() - 1));
    EXPECT_FALSE(shop().EnoughToBuy->activeSelf()) << "no coins yet";
}

TEST_F(ShopTest, ThePriceIsFiveHundredPerOwnedSkin) {
    for (int owned : {1, 2, 5, SlotCount()}) {
        SCOPED_TRACE(owned);
        // The second argument is the slot to equip. After Own(5, 5) the price is 2500, axe 5 is
        // shown and CurrentSkinNr is 4.
        Own(owned, owned);
        Start();
        EXPECT_EQ(shop().Price, 500 * owned);
        EXPECT_EQ(shop().PriceTxt->text, std::to_string(500 * owned) + "$");
        EXPECT_EQ(AxesShown(), std::vector<int>{owned}) << "the equipped axe, and only it";
        EXPECT_EQ(shop().CurrentSkinNr, owned - 1);
    }
}

struct MarkerCase {
    int owned;
    int32_t total;
    bool shown;
};

TEST_F(ShopTest, TheMarkerShowsWhenTheTotalCoversThePriceOfALockedSkin) {
    // One owned skin makes a price of 500, three make 1500, so 499 and 1499 each fall one coin
    // short. With every slot owned even 1000000 coins leave the marker hidden, as no locked skin
    // is left to buy.
    for (const MarkerCase& c :
         {MarkerCase{1, 499, false}, MarkerCase{1, 500, true}, MarkerCase{3, 1499, false},
          MarkerCase{3, 5000, true}, MarkerCase{SlotCount(), 1000000, false}}) {
        SCOPED_TRACE(std::to_string(c.owned) + " owned, " + std::to_string(c.total) + " coins");
        Own(c.owned);
        Start(c.total);
        EXPECT_EQ(shop().EnoughToBuy->activeSelf(), c.shown);
    }
}

// The total equals the price, so the shop's comparison must let equality through. The last check
// reads the total again after the spin, because the unlock must not charge a second time.
TEST_F(ShopTest, BuyingWithExactlyThePriceUnlocksAndEquipsAnotherSkin) {
    Start(500);
    shop().BuySkin();
    EXPECT_TRUE(shop().SpinActive);
    EXPECT_EQ(coins().TotalCurrency(), 0);
    EXPECT_EQ(ui().coinShopText->text, "0");
    EXPECT_FALSE(NoMon());
    EXPECT_FALSE(shop().EnoughToBuy->activeSelf()) << "nothing left to pay with";
    ASSERT_GE(FinishSpin(), 0);
    EXPECT_EQ(Owned(), 2);
    const int won = Equipped();
    EXPECT_NE(won, 1);
    EXPECT_EQ(store().GetInt(Slot(won).Skin_Name), 1);
    EXPECT_EQ(shop().CurrentSkinNr, won - 1);
    EXPECT_EQ(AxesShown(), std::vector<int>{won});
    EXPECT_TRUE(shop().AxesShop[static_cast<size_t>(won - 1)]->activeSelf());
    EXPECT_FALSE(shop().AxesShop[0]->activeSelf());
    EXPECT_TRUE(Same(Slot(won).SkinBtn->color, shop().SelectedCol));
    EXPECT_TRUE(Same(Slot(won).SkinBtnSh->effectColor, shop().SelectedColSh));
    EXPECT_TRUE(Same(Slot(1).SkinBtn->color, shop().UnlockedCol));
    EXPECT_TRUE(Same(Slot(1).SkinBtnSh->effectColor, shop().UnlockedColSh));
    EXPECT_TRUE(Slot(won).SkinIcon->activeSelf());
    EXPECT_FALSE(Slot(won).QuestiMark->activeSelf());
    EXPECT_EQ(shop().Price, 1000);
    EXPECT_EQ(shop().PriceTxt->text, "1000$");
    EXPECT_EQ(coins().TotalCurrency(), 0);
}

TEST_F(ShopTest, ARefusedPurchaseChargesNothing) {
    // Short by one coin.
    Start(499);
    shop().BuySkin();
    EXPECT_TRUE(NoMon());
    EXPECT_FALSE(shop().SpinActive);
    EXPECT_EQ(coins().TotalCurrency(), 499);

    // A second tap while the first spin runs.
    Start(5000);
    shop().BuySkin();
    ASSERT_TRUE(shop().SpinActive);
    ASSERT_FALSE(NoMon());
    // 4500 coins are left against a price of 500, so only the running spin can cause this refusal.
    // The trigger was checked as unset just before, so it must come from this tap.
    shop().BuySkin();
    EXPECT_TRUE(NoMon());
    EXPECT_EQ(coins().TotalCurrency(), 4500);
    ASSERT_GE(FinishSpin(), 0);
    EXPECT_EQ(Owned(), 2);

    // Everything owned: the button does nothing at all.
    Own(SlotCount());
    Start(1000000);
    shop().BuySkin();
    EXPECT_FALSE(NoMon());
    EXPECT_FALSE(shop().SpinActive);
    EXPECT_EQ(coins().TotalCurrency(), 1000000);
}

// The spin lights every locked slot in list order twice, 0.22 s each, then a stop pass at double speed up to
// the drawn slot. The draw leaves out the last locked slot unless it is the only one.
TEST_F(ShopTest, ASpinLightsTwoPassesAndAStopPassThenUnlocksTheSlotItStoppedOn) {
    for (int locked : {1, 2, 3, SlotCount() - 1}) {
        SCOPED_TRACE(std::to_string(locked) + " locked");
        const int owned = SlotCount() - locked;
        Own(owned);
        Start(500 * owned);
        // A copy, because the unlock takes the won slot out of the shop's own list.
        const std::vector<int32_t> lockedList = shop().lockedSkinsList;
        ASSERT_EQ(lockedList.size(), static_cast<size_t>(locked));
        // Which slot each frame lights, as a player sees the corners.
        std::vector<int> lit;
        shop().BuySkin();
        const double begin = scene->time();
        // The limit of 10 s of scene time stops the loop if the spin hangs, and the assertion
        // after it then fails.
        while (shop().SpinActive && scene->time() - begin < 10) {
            scene->Frame(kFrame);
            int now = 0;
            for (int n : lockedList)
                if (Same(Slot(n).SkinBtnCorners->color, shop().ShuffleCol)) now = n;
            // Only changes are stored, so the many frames of one highlight give one entry. 0 means
            // that no slot is lit, which is free to use because slots count from 1.
            if (now && (lit.empty() || lit.back() != now)) lit.push_back(now);
        }
        ASSERT_FALSE(shop().SpinActive);
        const double took = scene->time() - begin;
        const int won = Equipped();
        const auto at = std::find(lockedList.begin(), lockedList.end(), won);
        ASSERT_NE(at, lockedList.end()) << "the won skin was locked";
        const int s = static_cast<int>(at - lockedList.begin());
        if (locked > 1) {
            EXPECT_LT(s, locked - 1) << "the last locked slot is left out of the draw";
        }
        if (locked == 2) {
            EXPECT_EQ(s, 0);
        }
        // s + 1 because the stop pass lights the drawn slot too. Double speed would be 0.11 s a
        // slot, but a wait ends on a whole frame of 0.02 s, so it takes six frames or 0.12 s. 0.22
        // s is eleven frames exactly.
        EXPECT_NEAR(took, 2 * locked * 0.22 + (s + 1) * 0.12, 1e-6);
        std::vector<int> expected;
        if (locked > 1) {
            for (int pass = 0; pass < 2; ++pass)
                expected.insert(expected.end(), lockedList.begin(), lockedList.end());
            expected.insert(expected.end(), lockedList.begin(), lockedList.begin() + s + 1);
        } else {
            expected = {lockedList[0]};  // one slot lit three times in a row reads as one long highlight
        }
        EXPECT_EQ(lit, expected);
        for (int n : lockedList) EXPECT_TRUE(Same(Slot(n).SkinBtnCorners->color, shop().NormalCol));
        EXPECT_EQ(Owned(), owned + 1);
    }
}

// The slots are hidden after 0.2 s, while the first highlight still runs. The coins are already
// gone by then, so the spin must reach its unlock without any visible slot.
TEST_F(ShopTest, ThePaidSpinFinishesWhenTheShopScreenClosesMidway) {
    Start(500);
    shop().BuySkin();
    Frames(10);
    // Closing the shop hides its slots and the preview; the shop itself stays on its never-hidden object.
    for (auto& h : shop().skinH) h->gameObject().SetActive(false);
    shop().SkinPreview->SetActive(false);
    ASSERT_GE(FinishSpin(), 0);
    EXPECT_EQ(Owned(), 2);
    EXPECT_EQ(shop().Price, 1000);
}

// The shop's object is never hidden, but a reload or closing the app ends its sequences: the next start of
// the shop owes the player the spin that was paid.
TEST_F(ShopTest, ASpinCutShortRunsAgainUnpaidAtTheNextStart) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "app restarted" : "scene reloaded");
        // Puts the store back to one owned skin, since the first turn of the loop leaves two.
        Own(1);
        Start(700);
        shop().BuySkin();
        Frames(20);
        ASSERT_TRUE(shop().SpinActive);
        // Start() loads again on the same store and keeps the remaining 200 coins, and Reload()
        // builds the scene again within the running app. Either way the debt is found through
        // PaidSpinKey, which is removed once the spin has paid out.
        if (restart)
            Start();
        else
            Reload();
        EXPECT_TRUE(shop().SpinActive) << "the paid spin runs again";
        EXPECT_EQ(coins().TotalCurrency(), 200) << "and costs nothing more";
        ASSERT_GE(FinishSpin(), 0);
        EXPECT_EQ(Owned(), 2);
        EXPECT_FALSE(store().HasKey(Shop::PaidSpinKey));
        Start();
        EXPECT_FALSE(shop().SpinActive) << "owed once only";
        EXPECT_EQ(Owned(), 2);
    }
}

// With no locked slot there is nothing to draw from, but the key must still go, or the debt would
// stay in the store for good.
TEST_F(ShopTest, AnOwedSpinWithNothingLeftToUnlockIsForgotten) {
    Own(SlotCount());
    store().SetInt(Shop::PaidSpinKey, 1);
    Start(0);
    EXPECT_FALSE(shop().SpinActive);
    EXPECT_FALSE(store().HasKey(Shop::PaidSpinKey));
}

// Slots 1 and 2 are owned and the fallback is slot 1. Start also repairs the stored choice, so
// each turn writes its bad value again, after Own has stored a valid one.
TEST_F(ShopTest, AStoredChoiceOfNoOwnedSkinFallsBackToAnOwnedOne) {
    for (int chosen : {77, 4, 0, -1}) {  // beyond the slots, a locked slot, nothing, nonsense
        SCOPED_TRACE(chosen);
        Own(2, 2);
        store().SetInt(GameManager::SAVED_SKIN_LAST_SET, chosen);
        Start();
        EXPECT_EQ(Equipped(), 1);
        EXPECT_EQ(AxesShown(), std::vector<int>{1}) << "the racer always carries an axe";
        EXPECT_EQ(shop().CurrentSkinNr, 0);
        EXPECT_EQ(Owned(), 2) << "nothing owned is lost";
    }
}

TEST_F(ShopTest, TappingASlotEquipsAnOwnedSkinAndIgnoresALockedOne) {
    Own(3, 3);
    Start();
    ASSERT_EQ(AxesShown(), std::vector<int>{3});
    Slot(5).SelectSkin();  // locked
    EXPECT_EQ(Equipped(), 3);
    EXPECT_EQ(shop().CurrentSkinNr, 2);
    EXPECT_EQ(AxesShown(), std::vector<int>{3});
    EXPECT_TRUE(Slot(5).QuestiMark->activeSelf());
    EXPECT_FALSE(Slot(5).SkinIcon->activeSelf());
    // The ignored tap must not leave a key behind for the skin, not even one that holds 0.
    EXPECT_FALSE(store().HasKey(Slot(5).Skin_Name));

    Slot(2).SelectSkin();  // owned
    EXPECT_EQ(Equipped(), 2);
    EXPECT_EQ(shop().CurrentSkinNr, 1);
    EXPECT_EQ(AxesShown(), std::vector<int>{2});
    EXPECT_TRUE(shop().AxesShop[1]->activeSelf());
    EXPECT_FALSE(shop().AxesShop[2]->activeSelf());
    EXPECT_TRUE(Same(Slot(2).SkinBtn->color, shop().SelectedCol));
    EXPECT_TRUE(Same(Slot(3).SkinBtn->color, shop().UnlockedCol));
    EXPECT_EQ(shop().Price, 1500);
}

TEST_F(ShopTest, AfterTheLastSkinIsBoughtNothingIsLeftToSell) {
    Own(SlotCount() - 1);
    const int32_t price = 500 * (SlotCount() - 1);
    // 20 coins above the price, so that a second charge would show in the rest.
    Start(price + 20);
    ASSERT_TRUE(shop().EnoughToBuy->activeSelf());
    shop().BuySkin();
    ASSERT_GE(FinishSpin(), 0);
    EXPECT_EQ(Owned(), SlotCount());
    // Own fills the slots from the first one on, so the single locked slot is the last.
    EXPECT_EQ(Equipped(), Content()->shop.slots.back().ListNr);
    EXPECT_TRUE(shop().lockedSkinsList.empty());
    EXPECT_TRUE(shop().skinHLocked.empty());
    EXPECT_TRUE(shop().SkinCorn.empty());
    EXPECT_EQ(shop().unlockedSkinsList.size(), static_cast<size_t>(SlotCount()));
    // The price keeps to its formula even with nothing left to sell.
    EXPECT_EQ(shop().Price, 500 * SlotCount());
    EXPECT_EQ(shop().PriceTxt->text, std::to_string(500 * SlotCount()) + "$");
    EXPECT_FALSE(shop().EnoughToBuy->activeSelf());
    shop().BuySkin();
    EXPECT_FALSE(shop().SpinActive);
    EXPECT_FALSE(NoMon());
    EXPECT_EQ(coins().TotalCurrency(), 20);
}

// Takes both ways back to the shop, a reload and then a restart. One price of 500 is paid from the
// 1500, so 1000 must remain at the end.
TEST_F(ShopTest, OwnedAndEquippedSkinsPersistAcrossReloadsAndRestarts) {
    Start(1500);
    shop().BuySkin();
    ASSERT_GE(FinishSpin(), 0);
    const int won = Equipped();
    Reload();
    EXPECT_EQ(AxesShown(), std::vector<int>{won}) << "the new racer carries the won axe";
    EXPECT_EQ(shop().CurrentSkinNr, won - 1);
    EXPECT_EQ(shop().Price, 1000);
    // Changes the stored choice before the restart, so the next start must equip slot 1 and not
    // the skin won last.
    Slot(1).SelectSkin();
    Start();  // the app starts again on the same store
    EXPECT_EQ(AxesShown(), std::vector<int>{1});
    EXPECT_EQ(Owned(), 2);
    EXPECT_EQ(Slot(won).SkinStatus, 1);
    EXPECT_TRUE(Same(Slot(won).SkinBtn->color, shop().UnlockedCol));
    EXPECT_EQ(coins().TotalCurrency(), 1000);
}

TEST_F(ShopTest, EverySkinHasItsOwnLookOnTheRacerAndInThePreview) {
    Start();
    std::set<std::tuple<int, float, float, float>> looks;
    for (size_t i = 0; i < shop().Axes.size(); ++i) {
        for (GameObject* model : {shop().Axes[i].Get(), shop().AxesShop[i].Get()}) {
            ASSERT_NE(model, nullptr);
            // The argument true includes hidden objects. Only the equipped axe is active, so the
            // meshes of the others would not be found without it.
            auto meshes = model->GetComponentsInChildren<platform::MeshRenderer>(true);
            ASSERT_EQ(meshes.size(), 2u) << "a handle and a head";
        }
        platform::MeshRenderer* head =
            shop().Axes[i]->GetComponentsInChildren<platform::MeshRenderer>(true)[1];
        const Color c = head->material()->color();
        // Mesh and colour together make the look, so two skins may share one of them. The set
        // drops duplicates, so its size matches the number of axes only if no two looks are equal.
        looks.emplace(static_cast<int>(head->mesh), c.r, c.g, c.b);
        EXPECT_GT(shop().AxesShop[i]->transform().lossyScale().y, shop().Axes[i]->transform().lossyScale().y)
            << "the preview shows a bigger copy";
    }
    EXPECT_EQ(looks.size(), shop().Axes.size());
    // The racer's axes hang under its own axe holder.
    Player* player = ui().Player();
    ASSERT_NE(player, nullptr);
    for (auto& axe : shop().Axes) EXPECT_TRUE(axe->transform().IsChildOf(player->transform()));
}

}  // namespace
