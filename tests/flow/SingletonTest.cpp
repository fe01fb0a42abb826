/*
 * Pins down how components that register themselves as the single instance of their type take,
 * keep and give up that slot. Components added directly to the scene register within AddComponent,
 * so the tests can query Instance() on the next line. The cases go from a rejected second
 * instance, through destruction of the registered one and of a duplicate, to a full scene reload.
 */
#include "economy/Shop.h"
#include "flow/FlowFixture.h"
#include "presentation/UIManager.h"

namespace {

class SingletonTest : public FlowTest {};

TEST_F(SingletonTest, SecondShopLogsOnceAndFirstStaysRegistered) {
    auto& first = scene->CreateObject("ShopA").AddComponent<Shop>();
    auto& second = scene->CreateObject("ShopB").AddComponent<Shop>();
    EXPECT_EQ(Shop::Instance(), &first);
    // ASSERT rather than EXPECT: the test stops here on an empty log, so entry 0 exists when it is
    // read below.
    ASSERT_EQ(platform::Log::Errors().size(), 1u);
    EXPECT_EQ(platform::Log::Errors()[0],
              "[Singleton] Trying to instantiate a second instance of a singleton class");
    EXPECT_EQ(scene->FindObjectsOfType<Shop>().size(), 2u);
    EXPECT_NE(&second, &first);
}

TEST_F(SingletonTest, EachTypeHasItsOwnSlot) {
    auto& o = scene->CreateObject("Both");
    auto& gm = o.AddComponent<GameManager>();
    auto& ui = o.AddComponent<UIManager>();
    EXPECT_EQ(GameManager::Instance(), &gm);
    EXPECT_EQ(UIManager::Instance(), &ui);
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(SingletonTest, DestroyingTheRegisteredInstanceEmptiesTheSlot) {
    auto& o = scene->CreateObject("GameFlow");
    o.AddComponent<GameManager>();
    scene->DestroyImmediate(o);
    EXPECT_FALSE(GameManager::IsInitialized());
    EXPECT_EQ(GameManager::Instance(), nullptr);
    auto& next = scene->CreateObject("GameFlow2").AddComponent<GameManager>();
    EXPECT_EQ(GameManager::Instance(), &next);
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(SingletonTest, DestroyingAnUnregisteredDuplicateKeepsTheSlot) {
    auto& first = scene->CreateObject("A").AddComponent<GameManager>();
    auto& dup = scene->CreateObject("B");
    dup.AddComponent<GameManager>();
    // The duplicate did not take the slot, so its destruction must not clear it. Emptying the slot
    // without checking whose it is would leave Instance() null while first is still alive.
    scene->DestroyImmediate(dup);
    EXPECT_EQ(GameManager::Instance(), &first);
}

TEST_F(SingletonTest, AfterAReloadTheNewSceneRegistersItsOwnInstances) {
    scene->RegisterScene(0, [](platform::Scene& s) {
        auto& o = s.CreateObject("Canvas");
        o.AddComponent<UIManager>();
        o.AddComponent<Shop>();
    });
    scene->LoadScene(0);
    platform::Ref<UIManager> ui(UIManager::Instance());
    platform::Ref<Shop> shop(Shop::Instance());
    ASSERT_TRUE(ui && shop);
    // The old canvas must leave both slots before the new one registers. In the opposite order the
    // new components would count as second instances and log errors.
    scene->LoadScene(0);
    EXPECT_FALSE(ui);
    EXPECT_FALSE(shop);
    EXPECT_TRUE(UIManager::IsInitialized());
    EXPECT_TRUE(Shop::IsInitialized());
    EXPECT_TRUE(platform::Log::Errors().empty()) << "the old instances left their slots when unloaded";
}

}  // namespace
