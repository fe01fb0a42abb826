/*
 * Drives one racer through full interactions on a built scene: reaching a tree, stacking its logs,
 * raising a stair to the podium and colliding with an AI racer. The helpers add a part to the
 * running scene and return a reference to it. Each test then starts the level, holds the stick and
 * runs frames until a flag on the racer or its rival changes, with a frame limit so that a missed
 * contact ends as a failed assertion. Most of the arithmetic rests on CollectedAm being the index
 * of the top log, so -1 means an empty back.
 */
#include "PlayerFixture.h"
#include "course/LogHolderScript.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"

#include "platform/render/MeshRenderer.h"
#include "platform/ui/Pointer.h"

#include <functional>

namespace player_test {
namespace {

// The racer on a real course: it chops a tree by running into it, its logs fly to its back, it builds the
// podium stair by running up it, and a racer with more logs knocks it down by running into it.
class PlayerCourseTest : public PlayerTest {
protected:
    /// A standing tree of the game's own kind `kind` on floor 1, growing from the ground at `ground`.
    TreeSC& AddTree(const Vec3& ground, size_t kind = 0) {
        // The pointer is set inside the Build callback and used right after it. The tree's holder
        // is also entered in gen->AvalTrees, so the tree is listed with the generator as well as
        // placed in the scene.
        TreeSC* made = nullptr;
        scene->Build([&](Scene& s) {
            made = &test_common::GameParts::Tree(s, {test_common::GameParts::TreeOrigin(ground), kind});
            gen->AvalTrees.emplace_back(made->treeH.Get());
        });
        return *made;
    }

    /// A stair of the game's own shortest template to the podium, its object at `at`.
    StairManager& AddPodiumStair(const Vec3& at) {
        StairManager* made = nullptr;
        scene->Build([&](Scene& s) {
            made = &test_common::GameParts::Stair(s, {at, test_common::GameParts::ShortestStair(), 0, true});
        });
        return *made;
    }
};

// One axis of the stick alone runs the racer: the W key (or S) and a drag exactly straight up the screen.
struct OneAxisCase {
    const char* name;
    float treeZ;                                         // the tree stands straight ahead or straight behind
    std::function<void(Joystick&, Pointer&)> holdStick;  // how the person holds the stick
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// case type. With it, a failure names the case instead of dumping its bytes.
void PrintTo(const OneAxisCase& c, std::ostream* os) { *os << c.name; }

class OneAxisTest : public PlayerCourseTest, public ::testing::WithParamInterface<OneAxisCase> {};

TEST_P(OneAxisTest, RunsTheRacerIntoATreeAndChopsIt) {
    Build();
    TreeSC& tree = AddTree({0, 0, GetParam().treeZ});
    Pointer pointer(*scene);
    pointer.joystick = &stick;
    pl->StartLevel();
    // The stick is held after StartLevel. Key cases set it directly, while the drag case goes
    // through the pointer, which was given the same joystick above, so both kinds end in the one
    // stick that is checked next.
    GetParam().holdStick(stick, pointer);
    // Guards the case itself: if neither axis were exactly 0, the run below would pass without
    // testing a single axis.
    ASSERT_TRUE(stick.Horizontal() == 0 || stick.Vertical() == 0) << "one axis only";

    const Vec3 start = RacerAt();
    int frames = 0;
    while (!pl->ChopTree && frames++ < 150) Frame();
    ASSERT_TRUE(pl->ChopTree) << "the racer never reached the tree; it moved "
                              << glm::length(Flat(RacerAt() - start));
    EXPECT_EQ(pl->CurrentTree.Get(), &tree);
    EXPECT_EQ(pl->stats.treesChopped, 1);
    EXPECT_NEAR(RacerAt().x, start.x, 1e-4) << "straight along the axis";
}

INSTANTIATE_TEST_SUITE_P(
    Sticks, OneAxisTest,
    ::testing::Values(OneAxisCase{"WKeyAlone", 2, [](Joystick& s, Pointer&) { s.SetRaw(0, 1); }},
                      OneAxisCase{"SKeyAlone", -1.5f, [](Joystick& s, Pointer&) { s.SetRaw(0, -1); }},
                      OneAxisCase{"StraightDragUp", 2,
                                  [](Joystick&, Pointer& p) {
                                      // x stays at 270 for the press and both moves, so the drag
                                      // has no sideways part; only y changes, from 700 to 620.
                                      p.Press(270, 700);
                                      p.Move(270, 650);
                                      p.Move(270, 620);
                                  }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PlayerCourseTest, RunningIntoATreeChopsItAndItsLogsStackUpOnTheRacer) {
    Build();
    TreeSC& tree = AddTree({0, 0, 2});
    pl->StartLevel();
    // The tiny sideways value keeps both axes non-zero, yet bends the run by only about 0.002
    // units over the 2 units to the tree.
    stick.SetRaw(0.001f, 1);

    int frames = 0;
    while (!pl->ChopTree && frames++ < 100) Frame();
    ASSERT_TRUE(pl->ChopTree) << "the racer never reached the tree";
    EXPECT_EQ(pl->CurrentTree.Get(), &tree);
    EXPECT_EQ(pl->TreeHit1->playCount(), 1);
    EXPECT_EQ(pl->stats.treesChopped, 1);
    Frame();
    EXPECT_EQ(State(), "chop");

    Elapse(0.36f);
    EXPECT_FALSE(pl->ChopTree) << "the felling ends the chop at 0.3 s";
    Elapse(2.0f);                                                    // the pieces fly at 8 units a second
    const int logs = static_cast<int>(tree.LogHolder->logs.size());  // the first felling spills this holder
    // With 4 logs the index ends at 3, while the shown slots, the score and the praise position
    // all count 4, and the impact pulses come to 5.
    EXPECT_EQ(pl->CollectedAm, logs - 1);
    EXPECT_EQ(ShownSlots(), logs);
    EXPECT_EQ(pl->Score, logs);
    EXPECT_EQ(praise->pos, logs);
    EXPECT_EQ(Pulses(HapticPattern::RigidImpact), logs + 1) << "the hit and every log";
    EXPECT_EQ(State(), "run");
}

TEST_F(PlayerCourseTest, BuildingThePodiumStairWinsTheRace) {
    Build({1});
    StairManager& stair = AddPodiumStair({0, 0, 6});
    const int steps = static_cast<int>(stair.StairsN.size());
    pl->StartLevel();
    // The logs have to be given after StartLevel, which empties the stack. Two more than the stair
    // needs are handed out, so that some are left over for the finish to spill.
    GiveLogs(steps + 2);
    stick.SetRaw(0.001f, 1);
    std::vector<bool> calls;
    GameObject& watcher = scene->CreateObject("Watcher");
    // The vector keeps every value the event delivers, so the comparison at the end fails on a
    // wrong outcome and on a second call alike.
    GameManager::OnGameOver.Add(watcher, [&](bool won) { calls.push_back(won); });

    int frames = 0;
    while (!pl->Ended && frames++ < 300) Frame();
    ASSERT_TRUE(pl->Ended) << "the racer never completed the stair";
    for (auto& step : stair.StairsN) EXPECT_TRUE(step->gameObject().activeSelf());
    EXPECT_EQ(stair.StairsN[0]->material(), pl->DefPlayerMat);
    EXPECT_EQ(pl->Floor, 2) << "the podium stair still counts a floor";
    EXPECT_EQ(pl->stats.logsSpent, steps);
    EXPECT_TRUE(finish->AlreadyWon);
    EXPECT_TRUE(pl->won);
    EXPECT_EQ(pl->CollectedAm, -1) << "the two logs left spill at the finish";
    // The finish bonus is not one fixed number, so the score is only bounded: a stair of 5 steps
    // would allow 29 to 58.
    EXPECT_GE(pl->Score, steps + 2 + 2 + 20);
    EXPECT_LE(pl->Score, steps + 2 + 2 + 49);
    Frame(3);
    EXPECT_NEAR(glm::length(Flat(RacerAt() - rank[0]->transform().position())), 0, 1e-4);
    EXPECT_EQ(enemies[0].en->lost, true);

    // The event has to arrive between 3.8 and 4.2 seconds after the three frames above; the first
    // check catches an early one, the second a late one.
    Elapse(3.8f);
    EXPECT_TRUE(calls.empty());
    Elapse(0.4f);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

struct ContactCase {
    const char* name;
    int playerLogs;
    int racerLogs;
    // True only when playerLogs is strictly smaller than racerLogs; a tie goes against the AI
    // racer, even when both carry nothing.
    bool playerFalls;
};

void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class RacerContactTest : public PlayerCourseTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(RacerContactTest, TheOneWithFewerLogsFallsAndOnEqualCountsTheAIRacer) {
    const ContactCase& c = GetParam();
    Build({1});
    Enemy& en = *enemies[0].en;
    enemies[0].root->GetComponent<CharacterBody>()->Teleport({0, 0, 2});
    // Sets the rival's stack to empty first, so that the loop leaves it with exactly racerLogs
    // logs.
    en.CollectedAm = -1;
    for (int i = 0; i < c.racerLogs; ++i) en.AddTreeLog();
    pl->StartLevel();
    GiveLogs(c.playerLogs);
    stick.SetRaw(0.001f, 1);

    // A fall of the player shows in ChopTree, a fall of the rival in AlreadyDown, so the loop ends
    // on whichever comes first.
    int frames = 0;
    while (!pl->ChopTree && !en.AlreadyDown && frames++ < 100) Frame();
    // Running out of time leaves frames at 101, because the failing test still increments it. A
    // meeting has to come within the first 99 frames.
    ASSERT_LT(frames, 100) << "the racers never met";
    EXPECT_EQ(pl->ChopTree, c.playerFalls);
    EXPECT_EQ(en.AlreadyDown, !c.playerFalls);
    if (c.playerFalls) {
        EXPECT_EQ(pl->CollectedAm, -1);
        // Every carried log turns into a loose piece, so with 1 log the index drops from 0 to -1
        // and one piece is shown.
        EXPECT_EQ(ShownPieces(), c.playerLogs);
        EXPECT_EQ(racer->layer, kLayerInvisible);
        EXPECT_EQ(pl->stats.knockdowns, 1);
    } else {
        // The racer that stays up loses nothing: 4 logs still give index 3 after the contact.
        EXPECT_EQ(pl->CollectedAm, c.playerLogs - 1);
        EXPECT_TRUE(pl->canMove);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, RacerContactTest,
                         ::testing::Values(ContactCase{"PlayerCarriesFewer", 1, 3, true},
                                           ContactCase{"EqualCounts", 3, 3, false},
                                           ContactCase{"BothEmpty", 0, 0, false},
                                           ContactCase{"PlayerCarriesMore", 4, 2, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace player_test
