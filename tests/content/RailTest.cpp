// Racers against the rails of the game's own floor and stair templates: whatever way they are steered, they
// stay on the course.
#include "ai/Enemy.h"
#include "common/GameParts.h"
#include "content/ContentTestSupport.h"
#include "content/GameLayers.h"
#include "content/Templates.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "level/LevelGenerator.h"
#include "level/NextFloorConfig.h"
#include "player/Player.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/GhostOf.h"
#include "platform/render/MeshRenderer.h"

#include <cmath>
#include <memory>

namespace {

using platform::GameObject;
using platform::Vec3;
using Parts = test_common::GameParts;

constexpr float kStep = 0.02f;

class RailTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        platform::Joystick::SetCurrent(&joystick);
    }

    /// Where a racer stands on step k.
    static Vec3 OnStep(const StairManager& m, size_t k) {
        const GameObject& step = m.StairsN[k]->gameObject();
        const Vec3 c = step.transform().position();
        return {c.x, c.y + m.StairsN[k]->size.y * 0.5f, c.z};
    }
    void Run(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) scene.Frame(kStep);
    }
    static const content::Content& Content() { return Parts::Content(); }

    platform::Scene scene;
    platform::Joystick joystick;
};

struct StickCase {
    const char* name;
    float x, y;  // the joystick held all the time
};

void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

class PlayerAgainstRails : public RailTest, public ::testing::WithParamInterface<StickCase> {};

// Floor 1 of every map with its stairs unbuilt: the player held towards a side or the front edge walks along
// the rails and stays on the ground, even with a z range that would let it walk on.
TEST_P(PlayerAgainstRails, StaysOnFloorOneOfEveryMap) {
    const StickCase& c = GetParam();
    for (size_t m = 0; m < Content().maps.size(); ++m) {
        SCOPED_TRACE(Content().maps[m].name);
        GameObject& map = Parts::Map(scene, m);
        for (const Vec3& point : Content().maps[m].stairs)  // unbuilt, as the race starts
            Parts::Stair(scene, {point}).transform().SetParent(&map.transform(), true);
        Player* pl = &Parts::ThePlayer(scene, {{0, Content().maps[m].groundY, 4}});
        GameObject& racer = pl->gameObject();
        pl->MinMovZ = -10;
        pl->MaxMovZ = 30;  // nothing but the rails and the unbuilt stairs' gates holds it
        scene.RunStarts();
        pl->StartLevel();
        joystick.SetRaw(c.x, c.y);
        Run(8);
        const Vec3 p = racer.transform().position();
        const auto& ground = Content().maps[m].grounds[0].box;
        EXPECT_NEAR(p.y, Content().maps[m].groundY, 0.02f);
        EXPECT_LE(std::abs(p.x - ground.center.x), ground.size.x * 0.5f);
        EXPECT_LE(std::abs(p.z - ground.center.z), ground.size.z * 0.5f);
        EXPECT_EQ(pl->stats.falls, 0);
        map.SetActive(false);
        racer.SetActive(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Sticks, PlayerAgainstRails,
                         ::testing::Values(StickCase{"Right", 1, 0.001f}, StickCase{"Left", -1, 0.001f},
                                           StickCase{"Back", 0.001f, -1}, StickCase{"FrontRight", 0.4f, 1},
                                           StickCase{"FrontLeft", -0.4f, 1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

class RacersOnAStair : public RailTest, public ::testing::WithParamInterface<float> {};

// Halfway up a built stair, the player steered sideways and an AI racer walking to a point beside the stair
// both stay on their step.
TEST_P(RacersOnAStair, StayOnTheirStepWhenSentSideways) {
    const float side = GetParam();
    Parts::Map(scene);  // the floor the stairs stand on
    for (size_t t = 0; t < Content().stairs.size(); ++t) {
        SCOPED_TRACE(Content().stairs[t].name);
        StairManager& stair = Parts::Stair(scene, {{0, Content().maps[0].groundY, 12}, t, 1000});
        const size_t k = stair.StairsN.size() / 2;
        const Vec3 on = OnStep(stair, k);

        Player* pl = &Parts::ThePlayer(scene, {on});
        GameObject& racer = pl->gameObject();
        pl->MinMovZ = pl->MaxMovZ = on.z;
        Enemy* en = &Parts::Racer(scene, {"Other", on + Vec3(0, 0, 0.6f)});
        GameObject& other = en->gameObject();
        scene.RunStarts();
        pl->StartLevel();
        en->StartLevel();
        en->MinMovZ = en->MaxMovZ = on.z + 0.6f;
        en->TargetPosition = on + Vec3(side * 3, 0, 0.6f);
        joystick.SetRaw(side, 0.001f);
        Run(3);
        for (const auto& [name, o] : {std::pair{"player", &racer}, {"AI racer", &other}}) {
            const Vec3 p = o->transform().position();
            EXPECT_GT(p.y, on.y - 0.25f) << name;
            EXPECT_LT(std::abs(p.x), 0.6f) << name;
        }
        EXPECT_EQ(pl->stats.falls + en->stats.falls, 0);
        for (GameObject* o : {&racer, &other, &stair.gameObject()}) o->SetActive(false);
    }
}

// A racer whose z range reaches past the last built step (built on another stair) cannot walk into the hole
// of the next one; once that step is built, the way onto it is open.
TEST_F(RailTest, AnUnbuiltStepIsClosedUntilItIsBuilt) {
    Parts::Map(scene);
    const size_t k = 3;
    StairManager& stair = Parts::Stair(scene, {{0, Content().maps[0].groundY, 12}, 3, k + 1});
    const Vec3 on = OnStep(stair, k);
    Player* pl = &Parts::ThePlayer(scene, {on});
    GameObject& racer = pl->gameObject();
    pl->MinMovZ = -10;
    pl->MaxMovZ = 30;
    scene.RunStarts();
    pl->StartLevel();
    joystick.SetRaw(0.001f, 1);
    Run(2);
    EXPECT_NEAR(racer.transform().position().y, on.y, 0.02f);
    EXPECT_LT(racer.transform().position().z, on.z + 0.5f);
    EXPECT_EQ(pl->stats.falls, 0);

    stair.pl = pl;
    pl->CollectedAm = 0;
    stair.BridgePlayer(static_cast<int32_t>(k + 1));
    EXPECT_TRUE(stair.StairsN[k + 1]->gameObject().activeSelf());
    EXPECT_FALSE(stair.Gates[k + 1]->activeSelf());
    Run(1);
    EXPECT_NEAR(racer.transform().position().y, OnStep(stair, k + 1).y, 0.02f);
}

struct NearEdgeCase {
    const char* name;
    size_t map;     // whose stairs lead up, template 3 ("Stepping Stone") as on many courses
    size_t floor2;  // the layout they arrive at
};

void PrintTo(const NearEdgeCase& c, std::ostream* os) { *os << c.name; }

class RacersAtTheNearEdge : public RailTest, public ::testing::WithParamInterface<NearEdgeCase> {};

// Floor 2 where the stairs from floor 1 arrive: beside the top of a stair there is nothing below the floor's
// near edge. An AI racer drawn back there (a log piece that fell off, with its z range ending at the top step
// as a completed stair leaves it) and the player held backwards stay on the floor; through the stair's
// opening the way back down stays open.
TEST_P(RacersAtTheNearEdge, StayOnTheFloorBesideTheStairs) {
    const NearEdgeCase& c = GetParam();
    const float groundY = Content().maps[c.map].groundY;
    std::vector<platform::Ref<StairHolder>> stairs;
    for (const Vec3& point : Content().maps[c.map].stairs)
        stairs.emplace_back(Parts::Stair(scene, {point, 3, 1000}).gameObject().GetComponent<StairHolder>());
    const Vec3 top = stairs.front()->NextFlorPos->transform().position();
    GameObject& floor = scene.Instantiate(Parts::Templates().floor2.at(c.floor2));
    floor.transform().SetPosition({floor.transform().position().x, top.y, top.z});
    LevelGenerator::CloseNearEdge(*floor.GetComponent<NextFloorConfig>(), stairs);
    const float topStepZ = stairs.front()->StairManager->StairsN.back()->transform().position().z;

    // Halfway between two stairs, and in the middle of the first one's opening.
    const float between = (stairs[0]->transform().position().x + stairs[1]->transform().position().x) * 0.5f;
    const float opening = stairs[0]->transform().position().x;
    Enemy* en = &Parts::Racer(scene, {"Chaser", {between, top.y, top.z + 0.6f}});
    const float between2 = (stairs[1]->transform().position().x + stairs[2]->transform().position().x) * 0.5f;
    Player* pl = &Parts::ThePlayer(scene, {{between2, top.y, top.z + 1.0f}});
    Enemy* down = &Parts::Racer(scene, {"Down", {opening, top.y, top.z + 0.6f}, 1});
    scene.RunStarts();
    en->StartLevel();
    down->StartLevel();
    pl->StartLevel();
    for (Enemy* e : {en, down}) {
        e->Floor = 2;
        e->MinMovZ = topStepZ;
        e->MaxMovZ = top.z + 9;
    }
    en->TargetPosition = {between, groundY, top.z - 2};
    down->MinMovZ = -10;
    down->TargetPosition = {opening, groundY, top.z - 2};
    pl->MinMovZ = -10;
    pl->MaxMovZ = top.z + 9;
    joystick.SetRaw(0.001f, -1);
    Run(3);
    for (const auto& [name, o] : {std::pair{"AI racer", &en->gameObject()}, {"player", &pl->gameObject()}}) {
        const Vec3 p = o->transform().position();
        EXPECT_NEAR(p.y, top.y, 0.02f) << name;
        EXPECT_GE(p.z, top.z) << name;
    }
    EXPECT_EQ(en->stats.falls + pl->stats.falls, 0);
    // The one in the opening went back down its stair.
    EXPECT_LT(down->transform().position().y, top.y - 0.5f);
    EXPECT_LT(std::abs(down->transform().position().x - opening), 0.6f);
}

INSTANTIATE_TEST_SUITE_P(Courses, RacersAtTheNearEdge,
                         ::testing::Values(NearEdgeCase{"MeadowToTerrace", 0, 0},
                                           NearEdgeCase{"RiverbankToPlateau", 1, 1},
                                           NearEdgeCase{"GladeToRidge", 2, 2}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(Sides, RacersOnAStair, ::testing::Values(-1.0f, 1.0f),
                         [](const auto& testInfo) { return testInfo.param < 0 ? "Left" : "Right"; });

}  // namespace

namespace {

// Every stair template's unbuilt steps show a pale outline: one per step, its tread exactly where the step's
// will be and as deep as the step rises over the one below, drawn only (no collider, so nobody walks on what
// is not built) and tied to its step so the renderer drops it once the step is built.
TEST_F(RailTest, EveryStepHasADrawnOnlyOutline) {
    for (size_t t = 0; t < Content().stairs.size(); ++t) {
        SCOPED_TRACE(Content().stairs[t].name);
        StairManager& stair =
            Parts::Stair(scene, {{0, Content().maps[0].groundY, 12.0f * static_cast<float>(t)}, t, 0});
        std::vector<const GameObject*> steps;
        for (const auto& renderer : stair.StairsN) steps.push_back(&renderer->gameObject());
        size_t outlines = 0;
        float belowTop = stair.transform().position().y;
        for (const GameObject* child : stair.transform().children()) {
            const auto* ghost = child->GetComponent<platform::GhostOf>();
            if (!ghost) continue;
            ++outlines;
            const GameObject* step = ghost->target.Get();
            ASSERT_NE(std::find(steps.begin(), steps.end(), step), steps.end()) << child->name;
            EXPECT_FALSE(step->activeSelf()) << "a step stands before it is built";
            EXPECT_TRUE(child->activeInHierarchy());
            EXPECT_EQ(child->GetComponent<platform::BoxCollider>(), nullptr) << child->name;
            const auto* outline = child->GetComponent<platform::MeshRenderer>();
            const auto* solid = step->GetComponent<platform::MeshRenderer>();
            ASSERT_NE(outline, nullptr);
            ASSERT_NE(solid, nullptr);
            EXPECT_LT(outline->material()->color().a, 0.5f);
            const platform::Vec3 at = child->transform().position(), stepAt = step->transform().position();
            const float top = stepAt.y + solid->size.y * 0.5f;
            EXPECT_FLOAT_EQ(at.x, stepAt.x) << child->name;
            EXPECT_FLOAT_EQ(at.z, stepAt.z) << child->name;
            EXPECT_FLOAT_EQ(outline->size.x, solid->size.x) << child->name;
            EXPECT_FLOAT_EQ(outline->size.z, solid->size.z) << child->name;
            EXPECT_NEAR(at.y + outline->size.y * 0.5f, top, 1e-5f)
                << child->name << ": its tread is the step's";
            EXPECT_NEAR(outline->size.y, std::min(top - belowTop, solid->size.y), 1e-5f) << child->name;
            belowTop = top;
        }
        EXPECT_EQ(outlines, steps.size());
    }
}

// Every stair template shows a handrail on each side: drawn only (the solids along the sides hold the
// racers), beside the steps, and running along the flight about a rail's height over every step, so it reads
// as the stair's own rail from the foot to the top.
TEST_F(RailTest, EveryStairHasAHandrailAlongEachSide) {
    for (size_t t = 0; t < Content().stairs.size(); ++t) {
        const auto& def = Content().stairs[t];
        SCOPED_TRACE(def.name);
        StairManager& stair =
            Parts::Stair(scene, {{0, Content().maps[0].groundY, 12.0f * static_cast<float>(t)}, t, 0});
        std::vector<const GameObject*> rails;
        for (const GameObject* child : stair.transform().children())
            if (child->name.rfind("Handrail", 0) == 0) rails.push_back(child);
        ASSERT_EQ(rails.size(), 2u);
        float sides[2] = {0, 0};
        for (size_t r = 0; r < rails.size(); ++r) {
            const GameObject& rail = *rails[r];
            EXPECT_EQ(rail.GetComponent<platform::BoxCollider>(), nullptr) << rail.name;
            ASSERT_NE(rail.GetComponent<platform::MeshRenderer>(), nullptr) << rail.name;
            const Vec3 at = rail.transform().position();
            const Vec3 along = rail.transform().rotation() * Vec3(0, 0, 1);
            ASSERT_GT(along.z, 0.1f) << rail.name << " does not run along the flight";
            sides[r] = at.x - stair.transform().position().x;
            for (const auto& renderer : stair.StairsN) {
                const GameObject& step = renderer->gameObject();
                const Vec3 c = step.transform().position();
                const float top = c.y + renderer->size.y * 0.5f;
                const float railY = at.y + (c.z - at.z) * along.y / along.z;
                EXPECT_NEAR(railY - top, def.railHeight, 0.25f) << rail.name << " over " << step.name;
                EXPECT_GT(std::fabs(at.x - c.x), renderer->size.x * 0.5f)
                    << rail.name << " crosses " << step.name;
            }
        }
        EXPECT_LT(sides[0] * sides[1], 0) << "both handrails are on one side";
    }
}

}  // namespace

namespace {

/// The head of a racer: in the racer's own colour, drawn only, and clear of every slot of the log stack on
/// its back (each slot taken as a ball around its log, whichever way the log lies).
void ExpectHeadClearOfTheStack(const GameObject& racer, const std::shared_ptr<platform::Material>& colour,
                               const std::vector<platform::Ref<GameObject>>& slots) {
    const GameObject* head = nullptr;
    for (const GameObject* child : racer.transform().children())
        if (child->name == "Head") head = child;
    ASSERT_NE(head, nullptr) << racer.name;
    const auto* mesh = head->GetComponent<platform::MeshRenderer>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->material(), colour) << "the head is not in the racer's colour";
    EXPECT_EQ(head->GetComponent<platform::BoxCollider>(), nullptr);
    const Vec3 centre = head->transform().position();
    const float radius = mesh->size.x * 0.5f;
    EXPECT_GT(centre.y, racer.transform().position().y + 0.9f) << "the head is not on top of the body";
    for (const auto& slot : slots) {
        const auto* log = slot->GetComponent<platform::MeshRenderer>();
        ASSERT_NE(log, nullptr);
        const float reach = std::max({log->size.x, log->size.y, log->size.z}) * 0.5f;
        const Vec3 d = slot->transform().position() - centre;
        EXPECT_GT(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), radius + reach) << slot->name;
    }
}

TEST_F(RailTest, EveryRacerHasAHeadClearOfItsStack) {
    for (size_t k = 0; k < Content().enemies.size(); ++k) {
        SCOPED_TRACE(Content().enemies[k].name);
        Enemy& en = Parts::Racer(scene, {"Other", Vec3(2.0f * static_cast<float>(k), 0, 0), k});
        ExpectHeadClearOfTheStack(en.gameObject(), en.DefPlayerMat, en.TreeLogs);
    }
    SCOPED_TRACE("player");
    Player& pl = Parts::ThePlayer(scene, {Vec3(-3, 0, 0)});
    ExpectHeadClearOfTheStack(pl.gameObject(), pl.DefPlayerMat, pl.TreeLogs);
}

}  // namespace
