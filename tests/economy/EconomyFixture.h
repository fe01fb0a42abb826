#pragma once
#include "content/GameContent.h"
#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "economy/Shop.h"
#include "economy/SkinHolder.h"
#include "flow/FlowFixture.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "presentation/UIManager.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

/// The whole game scene from the real content on an in-memory store, stepped frame by frame before the start
/// tap (the start screen, where the shop is open to the player).
class EconomyTest : public FlowTest {
protected:
    static constexpr float kFrame = 0.02f;  // every wait of the shop is a whole number of these

    static std::shared_ptr<const content::Content> Content() {
        static auto c =
            std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
        return c;
    }

    /// Loads the game scene (a fresh start of the app: a new scene on the same store) and runs its first
    /// frame; `beforeFirstFrame` runs once the scene is built, before any start step.
    void Load(const std::function<void()>& beforeFirstFrame = {}) {
        scene.reset();
        scene = std::make_unique<platform::Scene>();
        content::RegisterGameScene(*scene, Content());
        scene->LoadScene(content::kGameScene);
        if (beforeFirstFrame) beforeFirstFrame();
        scene->Frame(kFrame);
    }
    /// Reloads at the end of the next frame, as the results screen's main button does, then runs one more.
    void Reload() {
        GameManager::Instance()->Reload();
        scene->Frame(kFrame);
        scene->Frame(kFrame);
    }
    void Frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) scene->Frame(dt);
    }
    /// Frames until the transfers are over; false if they were still running after `limit` seconds.
    bool FinishTransfers(float dt = kFrame, float limit = 5) {
        for (float t = 0; t < limit; t += dt) {
            if (rewards().RunningTransfers() == 0) return true;
            scene->Frame(dt);
        }
        return rewards().RunningTransfers() == 0;
    }
    /// Frames until the spin has stopped; the seconds it took, or a negative value after `limit` seconds.
    double FinishSpin(float limit = 10) {
        const double begin = scene->time();
        while (Shop::Instance()->SpinActive) {
            if (scene->time() - begin > limit) return -1;
            scene->Frame(kFrame);
        }
        return scene->time() - begin;
    }

    Shop& shop() { return *Shop::Instance(); }
    UIManager& ui() { return *UIManager::Instance(); }
    CoinManager& coins() { return *Halvarin::ServicesManager::Instance()->CoinManager(); }
    RewardCoinManager& rewards() { return *Halvarin::ServicesManager::Instance()->RewardCoinManager(); }

    int Owned() const {
        int n = 0;
        for (const content::ShopSlotDef& s : Content()->shop.slots)
            n += platform::Store::Current().GetInt(s.Skin_Name) == 1;
        return n;
    }
    static int SlotCount() { return static_cast<int>(Content()->shop.slots.size()); }
    /// Stores the first `n` slots of the content as owned and the others as never bought, slot `equipped` as
    /// the chosen one.
    void Own(int n, int equipped = 1) {
        for (int i = 0; i < SlotCount(); ++i) {
            const std::string& key = Content()->shop.slots[static_cast<size_t>(i)].Skin_Name;
            if (i < n)
                store().SetInt(key, 1);
            else
                store().DeleteKey(key);
        }
        store().SetInt(GameManager::SAVED_SKIN_LAST_SET, equipped);
    }

    /// A label on its own object, for the screen controller's coin fields.
    platform::Label& NewLabel(const char* name) {
        return scene->CreateObject(name).AddComponent<platform::Label>();
    }
};
