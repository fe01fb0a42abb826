#include "flow/GameManager.h"

#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/SoundManager.h"
#include "presentation/UIManager.h"

#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <limits>

void GameManager::OnGameOverAction::Add(const platform::Object& owner, Callback callback) {
    m_entries.push_back({owner.SlotIndex(), owner.Generation(), std::move(callback)});
}

void GameManager::OnGameOverAction::Remove(const platform::Object& owner) {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (it->slot == owner.SlotIndex() && it->generation == owner.Generation()) {
            // A reverse iterator's base lies one element past it, so the step forward comes first:
            // for the newest entry this gives end() - 1.
            m_entries.erase(std::next(it).base());
            return;
        }
}

void GameManager::OnGameOverAction::Invoke(bool playerWon) const {
    // Callbacks may add or remove subscriptions, which would invalidate iterators into m_entries;
    // the loop therefore walks a copy.
    const std::vector<Entry> snapshot = m_entries;
    for (const Entry& e : snapshot)
        if (platform::Object::Resolve(e.slot, e.generation)) e.callback(playerWon);
}

::LevelGenerator* GameManager::LevelGenerator() const { return levelGenerator.Get(); }
::UIManager* GameManager::UIManager() const { return uIManager.Get(); }

int GameManager::ColorTop() {
    static const int id = platform::Material::PropertyToID("_ColorTop");
    return id;
}
int GameManager::ColorMid() {
    static const int id = platform::Material::PropertyToID("_ColorMid");
    return id;
}
int GameManager::ColorBot() {
    static const int id = platform::Material::PropertyToID("_ColorBot");
    return id;
}

void GameManager::Start() {
    if (!player) player = scene().FindObjectOfType<Player>();

    platform::Store& store = platform::Store::Current();
    m_Level = store.GetInt(SAVED_LEVEL, 0);
    if (!store.HasKey(SAVED_LEVEL)) {
        store.SetInt(SAVED_LEVEL, 1);
        m_Level = 1;
    }
    // A stored level the tables do not cover (a damaged or edited save) was played as the nearest covered
    // level; store that one so that the screens and the next win agree with the course.
    if (levelGenerator) {
        const int32_t played = levelGenerator->PlayableLevel(m_Level);
        if (played != m_Level) {
            m_Level = played;
            store.SetInt(SAVED_LEVEL, m_Level);
        }
    }

    // Every covering row draws and applies in turn; the last one stays.
    const size_t rows = backgroundLevelConfigs.size();
    for (size_t i = 0; i < rows; ++i) {
        const Halvarin::BackgroundLevelConfig& row = backgroundLevelConfigs[i];
        // The upper bound is exclusive: a row with 3 and 6 covers levels 3, 4 and 5.
        if (m_Level < row.MinLevel() || m_Level >= row.MaxLevel()) continue;
        const auto& sets = row.ListBackgroundColors();
        const int32_t k = platform::Random::Range(0, static_cast<int32_t>(sets.size()));
        // With no colour sets k fails the size test whatever was drawn, so the row is skipped and
        // an earlier row's colours stay.
        if (!Background || k < 0 || k >= static_cast<int32_t>(sets.size())) continue;
        Background->SetColor(ColorTop(), sets[k].TopColor());
        Background->SetColor(ColorMid(), sets[k].MidColor());
        Background->SetColor(ColorBot(), sets[k].BotColor());
    }
}

int32_t GameManager::NextLevel() const {
    // Saturates at the last level the difficulty table covers instead of overflowing.
    const int32_t last =
        levelGenerator ? levelGenerator->LastCoveredLevel() : std::numeric_limits<int32_t>::max();
    // With 50 as the last covered level, 49 gives 50 and 50 stays 50, so winning the last level
    // repeats it. Without a generator the limit is the largest int32_t, which keeps the addition
    // from overflowing.
    return m_Level < last ? m_Level + 1 : m_Level;
}

void GameManager::GameOver(bool playerWon) {
    if (isGameOver) return;
    isGameOver = true;
    // The run's coins (booked by the subscribers) and the level it won are saved together.
    platform::Store::Transaction booking;
    if (OnGameOver.HasSubscribers()) OnGameOver.Invoke(playerWon);
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    Halvarin::SoundManager* sound = services ? services->SoundManager() : nullptr;
    if (!playerWon) {
        if (sound) sound->Lost();
        return;
    }
    m_Level = NextLevel();
    platform::Store::Current().SetInt(SAVED_LEVEL, m_Level);
    if (sound) sound->Win();
}

void GameManager::Reload() { scene().LoadScene(0); }
