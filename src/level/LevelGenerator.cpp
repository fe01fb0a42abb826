/*
 * Turns the saved level number into a complete course. Awake settles on a playable level,
 * SetDificulty copies the matching table settings into the member fields, and GenerateLevel reads
 * those fields to place the map, trees, stairs, racers, upper floors and podium. The layout comes
 * from one random sequence seeded with the level, so the order of the draws is part of the result.
 * Placing a floor's stairs also records where the next floor goes, so floors are built from the
 * bottom up. Trees of the upper floors are built hidden, and NextFloor shows them during play.
 */
#include "level/LevelGenerator.h"

#include "ai/Enemy.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "economy/Shop.h"
#include "flow/GameManager.h"
#include "level/MapConfig.h"
#include "level/NameHolder.h"
#include "level/NextFloorConfig.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <limits>

namespace {

const platform::Quat kNoRotation{1, 0, 0, 0};

// The AI racers' display names, in their fixed order, one a line.
// clang-format off
const char* const kNames[LevelGenerator::kNameCount] = {
    "Alvek",
    "Brisa",
    "Corvin",
    "Dalia",
    "Emrik",
    "Fenna",
    "Garrow",
    "Hessa",
    "Ildo",
    "Jorun",
    "Kaelin",
    "Lumi",
    "Marro",
    "Nessa",
    "Orvin",
    "Pella",
    "Quillan",
    "Rasmo",
    "Sivvy",
    "Tamsin",
    "Ulrik",
    "Vesna",
    "Wendel",
    "Yaro",
    "Zelka",
    "Abril",
    "Benno",
    "Cilla",
    "Dusko",
    "Elowen",
    "Faro",
    "Gretchen",
    "Hollis",
    "Ines",
    "Jasko",
    "Kirra",
    "Lenno",
    "Moxie",
    "Nilda",
    "Oskar",
    "Pippa",
    "Quenby",
    "Roswin",
    "Saffi",
    "Teodor",
    "Ursa",
    "Vittorio",
    "Wrenna",
    "Xavo",
    "Yelena",
    "Zorin",
    "Aurek",
    "Bettina",
    "Cassian",
    "Delphi",
    "Eskil",
    "Florin",
    "Gaia",
    "Harlo",
    "Isobel",
    "Jeppe",
    "Kalinda",
    "Linnea",
    "Mathis",
    "Noemi",
    "Otto",
    "Pernilla",
    "Rafferty",
    "Solvig",
    "Torben",
    "Ulla",
    "Vanya",
    "Wilmer",
    "Ysolde",
    "Zeno",
    "Arlo",
    "Bodil",
    "Cosmo",
    "Dagny",
    "Edvin",
    "Frida",
    "Gunnar",
    "Hilde",
    "Ivona",
    "Jessamy",
    "Kasper",
    "Liesel",
    "Magnus",
    "Nicolo",
    "Ottilie",
    "Perrin",
    "Runa",
    "Sigge",
    "Tilda",
    "Ana-Lis",
    "Jo Bren",
    "Mae-Tova",
    "Kit Marlo",
    "Rue-Anne",
    "Bo Stellan",
    "Lu-Mira",
    "Sunniva"
};
// clang-format on

}  // namespace

void LevelGenerator::Awake() {
    platform::Store& store = platform::Store::Current();
    // Because the test level goes into the store, it stays the saved level after testingLevel is
    // set back to 0.
    if (testingLevel != 0) store.SetInt(GameManager::SAVED_LEVEL, testingLevel);
    const int32_t stored = store.GetInt(GameManager::SAVED_LEVEL, 1);
    levelSeed = PlayableLevel(stored);
    if (levelSeed != stored)
        platform::Log::Warning("The saved level " + std::to_string(stored) +
                               " lies outside the levels the difficulty table covers; playing level " +
                               std::to_string(levelSeed) + " instead.");
    // The difficulty fields must be filled first: GenerateLevel indexes the map, enemy and stair
    // lists with them.
    SetDificulty();
    GenerateLevel();
}

// With overlapping rows the last match wins, since the loop carries on after a hit. If no row
// matches, the fields keep the values they had.
void LevelGenerator::SetDificulty() {
    const size_t rows = listLevelConfig.size();
    for (size_t i = 0; i < rows; ++i) {
        const Halvarin::LevelConfig& row = listLevelConfig[i];
        if (!(row.MinLevel() <= levelSeed && levelSeed < row.MaxLevel())) continue;
        Season = row.Season();
        SeasonColor = row.SeasonCol();
        SeasonColorS = row.SeasonColS();
        if (UIManager* ui = Singleton<UIManager>::Instance()) {
            ui->SetSeason(Season);
            ui->SetSeasonCol();
        }
        MaxLogEnemy = row.MaxLogEnemy();
        enemyAmount = row.EnemyAmount();
        MapNumber = row.MapNr();
        ThirdFloor = row.ThirdFloor();
        MaxFloor2MapNr = row.MaxFloor2MapNr();
        MaxFloor3MapNr = row.MaxFloor3MapNr();
        MaxStairNr = row.MaxStairNr();
        WaterDown = row.SetWaterDown();
    }
}

void LevelGenerator::AddNames() {
    EnemyNames.reserve(EnemyNames.size() + kNameCount);
    for (const char* name : kNames) EnemyNames.emplace_back(name);
}

void LevelGenerator::PlaceTree(const platform::Vec3& position, int floor,
                               std::vector<platform::Ref<TreeHolder>>& list, bool hidden) {
    // Every tree uses up one number of the seeded sequence, so adding or removing a spawn point
    // changes the draws after it.
    const int32_t t = platform::Random::Range(0, 3);
    platform::GameObject& tree = scene().Instantiate(Trees[t], position, kNoRotation);
    TreeHolder* holder = tree.GetComponent<TreeHolder>();
    list.emplace_back(holder);
    if (holder && holder->treeSC) holder->treeSC->TreeFloor = floor;
    if (hidden) tree.SetActive(false);
}

NextFloorConfig* LevelGenerator::PlaceUpperFloor(int floor, const platform::Template& layout,
                                                 const platform::GameObject& anchor) {
    platform::GameObject& floorObject = scene().Instantiate(layout);
    NextFloorConfig* config = floorObject.GetComponent<NextFloorConfig>();
    const platform::Vec3 own = floorObject.transform().position();
    const platform::Vec3 top = anchor.transform().position();
    // Only height and depth come from the anchor; the floor keeps its own x. An own x of 0 and an
    // anchor at (3, 5, 20) give (0, 5, 20). The move has to come before the trees, whose spawn
    // points are read in world space.
    floorObject.transform().SetPosition({own.x, top.y, top.z});
    for (auto& point : config->TreeSpawnFloor2Pos)
        PlaceTree(point->transform().position(), floor, *TreesOfFloor(floor), true);
    return config;
}

void LevelGenerator::PlaceUpperStairs(const NextFloorConfig& config, const platform::Template& stair,
                                      platform::GameObject& mapObject,
                                      std::vector<platform::Ref<StairHolder>>& bridges,
                                      platform::Ref<platform::GameObject>& nextFloorPos, bool lastFloor) {
    // Each stair overwrites nextFloorPos, so the last spawn point decides where the next floor or
    // the podium goes; with no points it stays as it was.
    for (auto& point : config.StairSpawnFloor2Pos) {
        platform::GameObject& st = scene().Instantiate(stair, &mapObject.transform());
        // The stair is a child of the map but is placed in world space, because its spawn point
        // belongs to the separately placed floor object.
        st.transform().SetPosition(point->transform().position());
        StairHolder* holder = st.GetComponent<StairHolder>();
        bridges.emplace_back(holder);
        nextFloorPos = holder->NextFlorPos;
        if (lastFloor) holder->StairManager->LastFloor = true;
    }
}

// Works along the floor's local x axis: collects one opening per stair, sorts them, then sweeps
// from the low end to the high end and builds a rail in each gap.
void LevelGenerator::CloseNearEdge(NextFloorConfig& floor,
                                   const std::vector<platform::Ref<StairHolder>>& below) {
    // As high as the floors' own rails, and reaching under the side rails at both ends; it looks like them.
    constexpr float kDepth = 0.2f, kBottom = -0.5f, kTop = 0.6f, kOverlap = 0.2f;
    platform::GameObject& root = floor.gameObject();
    std::vector<std::shared_ptr<platform::Material>> look;
    // Without a Rail0 child that has a mesh, look stays empty and the pieces get a collider but no
    // mesh.
    if (platform::Transform* own = root.transform().Find("Rail0"))
        if (const auto* mesh = own->gameObject().GetComponent<platform::MeshRenderer>())
            look = mesh->sharedMaterials();
    const float x0 = root.transform().position().x;
    std::vector<std::pair<float, float>> openings;
    for (const auto& ref : below)
        if (const StairHolder* stair = ref.Get()) {
            // Subtracting x alone gives a local position only while the floor is neither turned
            // nor scaled.
            const float x = stair->transform().position().x - x0;
            openings.emplace_back(x - stair->OpeningHalfWidth, x + stair->OpeningHalfWidth);
        }
    std::sort(openings.begin(), openings.end());
    float from = floor.NearEdgeMinX - kOverlap;
    const float end = floor.NearEdgeMaxX + kOverlap;
    int piece = 0;
    auto rail = [&](float a, float b) {
        // Overlapping or touching openings ask for a zero or negative width, which must not become
        // a collider.
        if (b - a <= 0.001f) return;
        platform::GameObject& o =
            floor.scene().CreateObject("NearRail" + std::to_string(piece++), &root.transform());
        // The heights -0.5 and 0.6 give a centre of 0.05 and a height of 1.1. Moving back by half
        // the depth puts one face exactly on NearEdgeZ, so the rail stands in front of the floor
        // and takes none of its ground.
        o.transform().SetLocalPosition(
            {(a + b) * 0.5f, (kBottom + kTop) * 0.5f, floor.NearEdgeZ - kDepth * 0.5f});
        platform::BoxColliderDef def;
        def.size = {b - a, kTop - kBottom, kDepth};
        o.AddComponent<platform::BoxCollider>(def);
        if (!look.empty()) {
            auto& mesh = o.AddComponent<platform::MeshRenderer>();
            mesh.mesh = platform::MeshKind::Box;
            mesh.size = def.size;
            mesh.SetSharedMaterials(look);
        }
    };
    // For an edge from -5 to 5 with openings -3 to -1 and 1 to 3, the rails run from -5.2 to -3,
    // -1 to 1 and 3 to 5.2. The max keeps a narrow opening inside a wider one from moving the
    // start back, and the min stops a rail at the end of the edge.
    for (const auto& [a, b] : openings) {
        rail(from, std::min(a, end));
        from = std::max(from, b);
    }
    rail(from, end);
}

void LevelGenerator::GenerateLevel() {
    platform::Scene& s = scene();
    // Seeding comes before the first draw, so with the same templates and settings a level gives
    // the same course each time. An extra draw anywhere below changes everything placed after it.
    platform::Random::InitState(levelSeed);
    AddNames();

    platform::GameObject& mapObject = s.Instantiate(Maps[MapNumber]);
    map = mapObject.GetComponent<MapConfig>();

    for (const platform::Vec3& p : map->TreeSpawnPos) PlaceTree({p.x, 0.446f, p.z}, 1, AvalTrees, false);

    stair1 = platform::Random::Range(3, MaxStairNr);
    for (const platform::Vec3& q : map->StairSpawnPos) {
        platform::GameObject& st = s.Instantiate(stairs[stair1], &mapObject.transform());
        st.transform().SetLocalPosition(q);
        StairHolder* holder = st.GetComponent<StairHolder>();
        BridgeFloor1.emplace_back(holder);
        NextFloorPos = holder->NextFlorPos;
    }

    // The near edge of floor 2 needs an opening for every stair, including those claimed by
    // racers.
    const std::vector<platform::Ref<StairHolder>> floor1Stairs = BridgeFloor1;  // the racers take some out
    // Enemies and EnemySpawnPos need at least enemyAmount entries. From the third racer on, two
    // stairs are gone from the pool, so three or more racers need at least three stairs.
    for (int32_t k = 0; k < enemyAmount; ++k) {
        platform::GameObject& racer = s.Instantiate(Enemies[k], map->EnemySpawnPos[k], kNoRotation);
        Enemy* en = racer.GetComponent<Enemy>();
        en->MaxCollectedAm = MaxLogEnemy;
        SpawnedEnemies.emplace_back(en);
        const int32_t b = platform::Random::Range(0, static_cast<int32_t>(BridgeFloor1.size()));
        const int32_t n = platform::Random::Range(0, static_cast<int32_t>(EnemyNames.size()));
        if (en->nameH) en->nameH->NameString = EnemyNames[n];
        EnemyNames.erase(EnemyNames.begin() + n);
        StairHolder* bridge = BridgeFloor1[b].Get();
        en->Bridge = bridge;
        // The limit lies 0.1 short of the first StairsN entry: one at z 12 gives 11.9.
        en->MaxMovZ = bridge->StairManager->StairsN.front()->transform().position().z - 0.1f;
        // The first two racers take their bridges out of the pool; later ones may share the rest.
        if (k == 0 || k == 1) BridgeFloor1.erase(BridgeFloor1.begin() + b);
    }

    const int32_t r = platform::Random::Range(0, MaxStairNr);
    if (GameManager* gm = Singleton<GameManager>::Instance(); gm && gm->player)
        gm->player->MaxMovZ = SpawnedEnemies[r]->MaxMovZ;

    // NextFloorPos was set by the last floor-1 stair, so the map needs at least one stair before
    // this floor can be placed.
    map->Floor2Con = PlaceUpperFloor(2, Floor2Map[MaxFloor2MapNr], *NextFloorPos);
    CloseNearEdge(*map->Floor2Con, floor1Stairs);
    stair2 = platform::Random::Range(2, MaxStairNr);
    PlaceUpperStairs(*map->Floor2Con, stairs[stair2], mapObject, BridgeFloor2, NextFloorPos2, !ThirdFloor);

    if (ThirdFloor) {
        map->Floor3Con = PlaceUpperFloor(3, Floor3Map[MaxFloor3MapNr], *NextFloorPos2);
        CloseNearEdge(*map->Floor3Con, BridgeFloor2);
        stair3 = platform::Random::Range(0, 2);
        PlaceUpperStairs(*map->Floor3Con, stairs[stair3], mapObject, BridgeFloor3, NextFloorPos3, true);
    }

    const platform::Vec3 a = (ThirdFloor ? NextFloorPos3 : NextFloorPos2)->transform().position();
    s.Instantiate(WinnerPodium, platform::Vec3{0, a.y, a.z}, kNoRotation);

    if (Shop* shop = Singleton<Shop>::Instance()) shop->RefreshSkins();

    if (WaterDown && Water) {
        const platform::Vec3 w = Water->transform().position();
        Water->transform().SetPosition({w.x, -5.0f, w.z});
    }
}

// The flags make this a one-time step per floor, so a later arrival does not switch on trees that
// have been hidden since.
void LevelGenerator::NextFloor(int fl) {
    if (fl == 2 && !First2Floor) {
        First2Floor = true;
        for (auto& tree : AvalTrees2)
            if (tree) tree->gameObject().SetActive(true);
    } else if (fl == 3 && !First3rdFloor) {
        First3rdFloor = true;
        for (auto& tree : AvalTrees3)
            if (tree) tree->gameObject().SetActive(true);
    }
}

bool LevelGenerator::CoversLevel(int32_t level) const {
    return std::any_of(
        listLevelConfig.begin(), listLevelConfig.end(),
        [level](const Halvarin::LevelConfig& r) { return r.MinLevel() <= level && level < r.MaxLevel(); });
}

// Rows whose MinLevel is not below MaxLevel cover nothing and are skipped. MaxLevel is exclusive,
// hence the minus 1: rows 1 to 10 and 15 to 20 give 19.
int32_t LevelGenerator::LastCoveredLevel() const {
    int32_t last = std::numeric_limits<int32_t>::min();
    bool any = false;
    for (const Halvarin::LevelConfig& r : listLevelConfig)
        if (r.MinLevel() < r.MaxLevel()) {
            last = std::max(last, r.MaxLevel() - 1);
            any = true;
        }
    return any ? last : std::numeric_limits<int32_t>::max();
}

// With rows 1 to 10 and 15 to 20, level 30 becomes 19, level 12 in the gap becomes 15, and level 0
// or -3 becomes 1.
int32_t LevelGenerator::PlayableLevel(int32_t level) const {
    if (listLevelConfig.empty() || CoversLevel(level)) return level;
    const int32_t last = LastCoveredLevel();
    if (level > last) return last;
    // Below the table, or in a gap: the first covered level above it, preferring real levels (1 and up).
    int32_t best = last;
    for (const Halvarin::LevelConfig& r : listLevelConfig) {
        if (r.MinLevel() >= r.MaxLevel()) continue;
        const int32_t from = std::max(r.MinLevel(), std::max<int32_t>(level, 1));
        if (from < r.MaxLevel()) best = std::min(best, from);
    }
    return best;
}

// Hands out the generator's own list, so changes made through the pointer are seen by NextFloor.
std::vector<platform::Ref<TreeHolder>>* LevelGenerator::TreesOfFloor(int floor) {
    switch (floor) {
        case 1:
            return &AvalTrees;
        case 2:
            return &AvalTrees2;
        case 3:
            return &AvalTrees3;
        default:
            return nullptr;
    }
}
