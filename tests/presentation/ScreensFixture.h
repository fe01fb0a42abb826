#pragma once
#include "app/Race.h"
#include "app/Runner.h"
#include "content/GameContent.h"
#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "economy/Shop.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UIRect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// The whole game scene from the real content on an in-memory store, with a player's pointer on a 540 x 960
/// screen.
class ScreensTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.02f;

    static std::shared_ptr<const content::Content> RealContent() {
        static auto c =
            std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
        return c;
    }

    void SetUp() override {
        m_previousStore = platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::Clear();
        platform::Log::SetEcho(false);
        platform::AnalyticsClient::ResetInstance();
        GameManager::OnGameOver.Clear();
        platform::AudioBackend::BuiltInRecorder().Clear();
    }
    void TearDown() override {
        scene.reset();
        GameManager::OnGameOver.Clear();
        platform::AnalyticsClient::ResetInstance();
        platform::Log::SetEcho(true);
        platform::Store::SetCurrent(std::move(m_previousStore));
    }

    /// Loads the game scene from `content` (the real one by default) and runs its first frame: the start
    /// screen is up.
    void Load(std::shared_ptr<const content::Content> content = nullptr) {
        scene = std::make_unique<platform::Scene>();
        content::RegisterGameScene(*scene, content ? content : RealContent());
        scene->LoadScene(content::kGameScene);
        Frames(1);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(kFrame);
    }

    /// The shown element with that name.
    platform::GameObject& Element(const std::string& name) {
        platform::GameObject* o = scene->Find(name);
        if (!o) throw std::runtime_error("no shown element " + name);
        return *o;
    }
    /// Whether an element (shown or hidden) is shown with all its parents.
    bool Visible(const std::string& name) {
        for (platform::GameObject* root : scene->RootObjects())
            if (auto* found = FindIn(*root, name)) return found->activeInHierarchy();
        throw std::runtime_error("no element " + name);
    }
    /// Taps the middle of a shown element through the pointer path. Returns whether a button ran.
    bool Tap(const std::string& name) {
        platform::PixelRect r = Element(name).GetComponent<platform::UIRect>()->ScreenRect(540, 960);
        return TapAt(r.x + r.width / 2, 960 - (r.y + r.height / 2));
    }
    /// Taps where the element is, whether it is shown or not.
    bool TapWhere(const std::string& name) {
        platform::GameObject* o = nullptr;
        for (platform::GameObject* root : scene->RootObjects())
            if (!o) o = FindIn(*root, name);
        platform::PixelRect r = o->GetComponent<platform::UIRect>()->ScreenRect(540, 960);
        return TapAt(r.x + r.width / 2, 960 - (r.y + r.height / 2));
    }
    bool TapAt(float x, float y) {
        platform::Pointer pointer(*scene);
        pointer.SetScreenSize(540, 960);
        return pointer.Tap(x, y);
    }
    /// Frames until the coin transfers are over; false when they still run after a few seconds.
    bool FinishTransfers() {
        for (int i = 0; i < 500 && transfers().RunningTransfers() > 0; ++i) Frames(1);
        return transfers().RunningTransfers() == 0;
    }

    std::vector<platform::AnalyticsEvent> Events() {
        auto& a = platform::AnalyticsClient::Instance();
        std::vector<platform::AnalyticsEvent> all = a.Sent();
        all.insert(all.end(), a.Buffered().begin(), a.Buffered().end());
        return all;
    }

    UIManager& ui() { return *UIManager::Instance(); }
    GameManager& gm() { return *GameManager::Instance(); }
    Shop& shop() { return *Shop::Instance(); }
    CoinManager& coins() { return *Halvarin::ServicesManager::Instance()->CoinManager(); }
    RewardCoinManager& transfers() { return *Halvarin::ServicesManager::Instance()->RewardCoinManager(); }
    platform::Store& store() { return platform::Store::Current(); }
    std::string Text(const std::string& name) {
        for (platform::GameObject* root : scene->RootObjects())
            if (auto* found = FindIn(*root, name)) return found->GetComponent<platform::Label>()->text;
        throw std::runtime_error("no element " + name);
    }

    std::unique_ptr<platform::Scene> scene;

private:
    static platform::GameObject* FindIn(platform::GameObject& o, const std::string& name) {
        if (o.name == name) return &o;
        for (platform::GameObject* child : o.transform().children())
            if (child)
                if (auto* found = FindIn(*child, name)) return found;
        return nullptr;
    }

    std::unique_ptr<platform::Store> m_previousStore;
};
