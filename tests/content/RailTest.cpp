// Racers against the rails of the game's own floor and stair templates: whatever way they are steered, they
// stay on the course.
#include "ai/Enemy.h"
#include "common/GameParts.h"
#include "content/ContentTestSupport.h"
#include "content/GameLayers.h"
#include "content/Templates.h"
#include "course/StairManager.h"
#include "player/Player.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/render/MeshRenderer.h"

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

void PrintTo(const StickCase& c, std::ostream* os) {
    *os << c.name;
}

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

INSTANTIATE_TEST_SUITE_P(Sides, RacersOnAStair, ::testing::Values(-1.0f, 1.0f),
                         [](const auto& testInfo) { return testInfo.param < 0 ? "Left" : "Right"; });

}  // namespace
