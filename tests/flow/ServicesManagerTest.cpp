/*
 * Checks that one service registry outlives scene reloads and that a later registry removes
 * itself. The fixture registers scene 0 with a callback that builds a full set of services, so
 * every LoadScene(0) after the first brings a rival to the registry already in place. One test
 * compares pointers taken before and after the reloads; the other adds a duplicate by hand and
 * watches it vanish.
 */
#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "flow/FlowFixture.h"

namespace {

class ServicesManagerTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        scene->RegisterScene(0, [this](platform::Scene& s) {
            ++builds;
            auto& o = s.CreateObject("Services");
            auto& registry = o.AddComponent<Halvarin::ServicesManager>();
            registry.coinManager = &o.AddComponent<CoinManager>();
            registry.rewardCoinManager = &o.AddComponent<RewardCoinManager>();
            auto& child = s.CreateObject("Sound", &o.transform());
            registry.soundManager = &child.AddComponent<Halvarin::SoundManager>();
            s.CreateObject("Course");
        });
    }
    int builds = 0;
};

TEST_F(ServicesManagerTest, FirstRegistrySurvivesReloadsWithItsServices) {
    scene->LoadScene(0);
    Halvarin::ServicesManager* first = Halvarin::ServicesManager::Instance();
    ASSERT_NE(first, nullptr);
    CoinManager* coins = first->CoinManager();
    RewardCoinManager* rewards = first->RewardCoinManager();
    Halvarin::SoundManager* sound = first->SoundManager();
    ASSERT_TRUE(coins && rewards && sound);
    // The first load and these three reloads run the callback four times, hence the 4 expected of
    // builds. No Frame runs in between, so the rejected copies are still waiting to be freed when
    // the first counts are taken.
    for (int i = 0; i < 3; ++i) scene->LoadScene(0);
    EXPECT_EQ(builds, 4);
    EXPECT_EQ(Halvarin::ServicesManager::Instance(), first);
    EXPECT_EQ(first->CoinManager(), coins);
    EXPECT_EQ(first->RewardCoinManager(), rewards);
    EXPECT_EQ(first->SoundManager(), sound);
    // The copies that came with the reloads are out of the scene at once and freed at the end of the frame.
    EXPECT_EQ(scene->FindObjectsOfType<Halvarin::ServicesManager>().size(), 1u);
    EXPECT_EQ(scene->FindObjectsOfType<Halvarin::SoundManager>().size(), 1u);
    // The counts that pass true come after this frame because the copies are freed at its end.
    scene->Frame(0.02f);
    EXPECT_EQ(scene->FindObjectsOfType<Halvarin::ServicesManager>(true).size(), 1u);
    EXPECT_EQ(scene->FindObjectsOfType<CoinManager>(true).size(), 1u);
    EXPECT_EQ(scene->FindObjectsOfType<Halvarin::SoundManager>(true).size(), 1u);
    EXPECT_TRUE(platform::Log::Errors().empty());
}

TEST_F(ServicesManagerTest, DuplicateLeavesWithinItsCreationStep) {
    scene->LoadScene(0);
    Halvarin::ServicesManager* first = Halvarin::ServicesManager::Instance();
    auto& extra = scene->CreateObject("Extra");
    platform::Ref<platform::GameObject> ref(extra);
    auto& coins = extra.AddComponent<CoinManager>();
    platform::Ref<CoinManager> coinsRef(coins);
    // The whole object is destroyed during this call, so extra and coins dangle afterwards. The
    // Refs taken before it can still be asked whether their targets exist.
    extra.AddComponent<Halvarin::ServicesManager>();
    // Gone inside its own creation step, with the services beneath it.
    EXPECT_FALSE(ref);
    EXPECT_FALSE(coinsRef);
    EXPECT_EQ(scene->FindObjectsOfType<Halvarin::ServicesManager>(true).size(), 1u);
    EXPECT_EQ(Halvarin::ServicesManager::Instance(), first);
}

}  // namespace
