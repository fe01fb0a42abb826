#pragma once
#include "level/LevelConfig.h"

#include "platform/core/Component.h"
#include "platform/core/Scene.h"

#include <cstdint>
#include <string>
#include <vector>

class Enemy;
class MapConfig;
class NextFloorConfig;
class StairHolder;
class TreeHolder;

/// Builds the course of the stored level at scene creation: the difficulty row, the seeded layout of trees,
/// stairs and AI racers on two or three floors, the hidden upper floors and the podium.
class LevelGenerator : public platform::Component {
public:
    int32_t testingLevel = 0;  // when not 0, written over the stored level at creation
    int32_t levelSeed = 1;     // the level played: the random seed and the row selector
    int32_t Season = 1;
    bool levelStarted = false;
    int32_t MaxLogEnemy = 0;
    int32_t MapNumber = 0;
    platform::Ref<platform::GameObject> Water;
    std::vector<platform::Template> Trees;  // the first three are the tree kinds
    std::vector<platform::Template> Maps;
    std::vector<platform::Template> Floor2Map;
    std::vector<platform::Template> Floor3Map;
    std::vector<platform::Template> Enemies;  // template k makes AI racer k
    std::vector<platform::Template> stairs;   // 3 and up serve floor 1, 2 and up floor 2, 0 and 1 floor 3
    std::vector<platform::Ref<TreeHolder>> AvalTrees;
    std::vector<platform::Ref<TreeHolder>> AvalTrees2;
    std::vector<platform::Ref<TreeHolder>> AvalTrees3;
    std::vector<platform::Ref<Enemy>> SpawnedEnemies;
    std::vector<platform::Ref<StairHolder>> BridgeFloor1;  // still free for the AI racers' first choice
    std::vector<platform::Ref<StairHolder>> BridgeFloor2;
    std::vector<platform::Ref<StairHolder>> BridgeFloor3;
    platform::Template WinnerPodium;
    std::vector<std::string> EnemyNames;
    platform::Ref<platform::GameObject> NextFloorPos;
    platform::Ref<platform::GameObject> NextFloorPos2;
    platform::Ref<platform::GameObject> NextFloorPos3;
    platform::Color SeasonColor{0, 0, 0, 0};
    platform::Color SeasonColorS{0, 0, 0, 0};
    std::vector<Halvarin::LevelConfig> listLevelConfig;
    bool First2Floor = false;
    bool First3rdFloor = false;
    platform::Ref<MapConfig> map;
    bool ThirdFloor = false;
    int32_t MaxFloor2MapNr = 0;
    int32_t MaxFloor3MapNr = 0;
    int32_t enemyAmount = 0;
    int32_t MaxStairNr = 0;
    bool WaterDown = false;
    int32_t stair1 = 0;
    int32_t stair2 = 0;
    int32_t stair3 = 0;

    /// Number of names AddNames puts in the pool.
    static constexpr int kNameCount = 102;

    /// Creation step: stored level, difficulty row, course.
    void Awake() override;

    /// Copies every row that covers levelSeed, in table order, and updates the season badge for each.
    void SetDificulty();
    void GenerateLevel();
    /// Appends the 102 display names to EnemyNames.
    void AddNames();
    /// Shows the trees of floor `fl` the first time any racer reaches it.
    void NextFloor(int fl);
    /// The list of standing trees of floor 1, 2 or 3 (AvalTrees, AvalTrees2, AvalTrees3); null for any other.
    std::vector<platform::Ref<TreeHolder>>* TreesOfFloor(int floor);

    /// True when some row of listLevelConfig covers `level`.
    bool CoversLevel(int32_t level) const;
    /// `level` itself when a row covers it; otherwise the nearest level the rows cover (the first covered
    /// level from 1 up for levels below the table, the last covered level for levels above it). Unchanged
    /// when the table is empty.
    int32_t PlayableLevel(int32_t level) const;
    /// The largest level a row covers; the largest 32-bit level when the table is empty.
    int32_t LastCoveredLevel() const;
    /// Closes the near edge of an upper floor, where the stairs from below arrive, with a solid rail over the
    /// drop in front of it, leaving an opening at the top of each stair of `below`.
    static void CloseNearEdge(NextFloorConfig& floor, const std::vector<platform::Ref<StairHolder>>& below);

private:
    void PlaceTree(const platform::Vec3& position, int floor, std::vector<platform::Ref<TreeHolder>>& list,
                   bool hidden);
    /// Places floor 2 or 3 at the top of the stairs below it (`anchor`), with its hidden trees.
    NextFloorConfig* PlaceUpperFloor(int floor, const platform::Template& layout,
                                     const platform::GameObject& anchor);
    /// The stairs of an upper floor, made from `stair`; on the last floor each leads to the podium.
    void PlaceUpperStairs(const NextFloorConfig& config, const platform::Template& stair,
                          platform::GameObject& mapObject, std::vector<platform::Ref<StairHolder>>& bridges,
                          platform::Ref<platform::GameObject>& nextFloorPos, bool lastFloor);
};
