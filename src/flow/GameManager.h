#pragma once
#include "flow/Singleton.h"
#include "level/BackgroundLevelConfig.h"

#include "platform/core/Object.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class LevelGenerator;
class Player;
class UIManager;

/// The run controller: the level number and its stored copy, the backdrop colours, the game-over event and
/// the reload into the next run.
class GameManager : public Singleton<GameManager> {
public:
    /// The game-over event: subscribers in subscription order, shared by every scene of the process.
    class OnGameOverAction {
    public:
        using Callback = std::function<void(bool playerWon)>;

        /// Subscribes `callback` on behalf of `owner` (normally the subscribing component).
        void Add(const platform::Object& owner, Callback callback);
        /// Removes the newest subscription of `owner`; nothing when it has none.
        void Remove(const platform::Object& owner);
        bool HasSubscribers() const { return !m_entries.empty(); }
        size_t Count() const { return m_entries.size(); }
        /// Calls the subscribers of the moment in order; subscriptions changed meanwhile apply to the next
        /// call. A subscriber whose owner no longer exists is skipped.
        void Invoke(bool playerWon) const;
        void Clear() { m_entries.clear(); }

    private:
        struct Entry {
            uint32_t slot;
            uint32_t generation;
            Callback callback;
        };
        std::vector<Entry> m_entries;
    };

    static constexpr const char* SAVED_LEVEL = "Halvarin_SAVED_LEVEL";
    static constexpr const char* SAVED_SKIN_LAST_SET = "Halvarin_Saved_Last_Set";

    static inline OnGameOverAction OnGameOver;

    bool isGameOver = false;
    platform::Ref<Player> player;
    platform::Ref<platform::Camera> Cam;
    std::vector<Halvarin::BackgroundLevelConfig> backgroundLevelConfigs;
    std::shared_ptr<platform::Material> Background;
    platform::Ref<::LevelGenerator> levelGenerator;
    platform::Ref<::UIManager> uIManager;

    /// The current level number, 1 or more.
    int32_t Level() const { return m_Level; }
    ::LevelGenerator* LevelGenerator() const;
    ::UIManager* UIManager() const;

    /// Ends the run once: raises the event, then a win advances and stores the level.
    void GameOver(bool playerWon);
    /// Loads the game scene again.
    void Reload();

    /// Material property ids of the backdrop colours, looked up once per program.
    static int ColorTop();
    static int ColorMid();
    static int ColorBot();

    void Start() override;

private:
    int32_t NextLevel() const;

    int32_t m_Level = 0;
};
