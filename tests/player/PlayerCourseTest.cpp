#include "PlayerFixture.h"
#include "course/LogHolderScript.h"
#include "course/StairLogSC.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"

#include "platform/render/MeshRenderer.h"

namespace player_test {
namespace {

// The racer on a real course: it chops a tree by running into it, its logs fly to its back, it builds the
// podium stair by running up it, and a racer with more logs knocks it down by running into it.
class PlayerCourseTest : public PlayerTest {
protected:
    static std::shared_ptr<const AnimatorController> TreeController() {
        auto c = std::make_shared<AnimatorController>();
        c->name = "TestTree";
        c->parameters = {{"Hit", AnimatorParameterType::Trigger, false},
                         {"Respawn", AnimatorParameterType::Trigger, false}};
        AnimatorLayer layer;
        layer.states = {{"stand", "", "idle"}, {"fall", "", "treefall"}};
        for (auto [trigger, to] : {std::pair{"Hit", "fall"}, std::pair{"Respawn", "stand"}}) {
            AnimatorTransition t;
            t.fromAnyState = true;
            t.to = to;
            t.conditions = {{trigger, AnimatorConditionMode::Trigger}};
            layer.transitions.push_back(t);
        }
        c->layers.push_back(layer);
        return c;
    }

    /// Shows the holder's pieces and lets them tumble a little way out of the tree.
    static std::shared_ptr<const AnimatorController> HolderController(int pieces) {
        auto c = std::make_shared<AnimatorController>();
        c->name = "TestLogHolder";
        AnimationClip clip;
        clip.name = "spill";
        for (int i = 0; i < pieces; ++i) {
            const std::string path = "Log" + std::to_string(i);
            const Vec3 at(0.2f * static_cast<float>(i) - 0.3f, 1, 0);
            clip.tracks.push_back({path, AnimatedProperty::Active, {{0, Vec3(1)}}});
            clip.tracks.push_back(
                {path, AnimatedProperty::LocalPosition, {{0, at}, {0.2f, at + Vec3(0, -0.9f, 0.5f)}}});
        }
        c->clips.push_back(clip);
        AnimatorLayer layer;
        layer.states = {{"spill", "spill", ""}};
        c->layers.push_back(layer);
        return c;
    }

    /// A standing tree of floor 1 with two holders of `pieces` logs each.
    TreeSC& AddTree(const Vec3& at, int pieces) {
        TreeSC* made = nullptr;
        scene->Build([&](Scene& s) {
            GameObject& root = s.CreateObject("Tree");
            root.transform().SetPosition(at);
            auto& holder = root.AddComponent<TreeHolder>();
            root.AddComponent<BoxCollider>(BoxColliderDef{Vec3(2, 2, 2), {0, 1, 0}, true});
            GameObject& body = Node(s, "Body", Vec3(0), &root.transform());
            auto& rg = body.AddComponent<RigidBody>(
                RigidBodyDef{.isKinematic = true, .constraints = Constraints::FreezeAll});
            body.AddComponent<BoxCollider>(BoxColliderDef{Vec3(0.6f, 2, 0.6f), {0, 1, 0}, true});
            auto& anim = body.AddComponent<Animator>();
            anim.SetController(TreeController());
            auto& tree = body.AddComponent<TreeSC>();
            tree.TreeFloor = 1;

            auto look = [](const char* name) { return std::make_shared<Material>(name); };
            GameObject& trunk = Node(s, "Trunk", {0, -0.246f, 0}, &body.transform());
            auto& trunkMesh = trunk.AddComponent<MeshRenderer>();
            trunkMesh.SetSharedMaterials({look("bark"), look("bark")});
            GameObject& top = Node(s, "Top", {0, -0.246f, 0}, &body.transform());
            auto& topMesh = top.AddComponent<MeshRenderer>();
            topMesh.SetSharedMaterials({look("leaves"), look("leaves")});
            holder.treeSC = &tree;
            holder.TreeMesh = &trunkMesh;
            holder.TreeMesh2 = &topMesh;
            holder.Normal = look("leaves");
            holder.Invisible = look("see-through");
            holder.CutColor = look("cut");
            holder.none = look("none");
            holder.treeUpside = top;
            holder.treeTrunk = trunk;

            for (int h = 0; h < 2; ++h) {
                GameObject& ho = Node(s, h == 0 ? "LogHolder" : "LogHolder2", Vec3(0), &root.transform());
                auto& script = ho.AddComponent<LogHolderScript>();
                auto& hanim = ho.AddComponent<Animator>();
                hanim.SetController(HolderController(pieces));
                for (int i = 0; i < pieces; ++i) {
                    LogScript& piece = Piece(s, ho, i);
                    piece.PlayerLog = false;
                    piece.gameObject().tag = "Untagged";
                    script.logs.emplace_back(piece);
                }
                ho.SetActive(false);
                (h == 0 ? tree.LogHolder : tree.LogHolder2) = &script;
                (h == 0 ? tree.LogHolderAnim : tree.LogHolderAnim2) = &hanim;
            }
            tree.rg = &rg;
            tree.anim = &anim;
            tree.treeH = &holder;
            gen->AvalTrees.emplace_back(holder);
            made = &tree;
        });
        return *made;
    }

    /// A stair to the podium whose `steps` steps start at z = `foot`, half a unit apart and 0.1 higher each.
    StairManager& AddPodiumStair(float foot, int steps) {
        StairManager* made = nullptr;
        scene->Build([&](Scene& s) {
            GameObject& root = s.CreateObject("Stair");
            root.transform().SetPosition({0, 0, foot - 0.5f});
            auto& manager = root.AddComponent<StairManager>();
            manager.LastFloor = true;
            const auto look = std::make_shared<Material>("unbuilt");
            for (int i = 0; i < steps; ++i) {
                const float h = 0.1f * static_cast<float>(i + 1);
                GameObject& visual =
                    Node(s, "Step" + std::to_string(i), {0, h - 0.05f, 0.5f + 0.5f * static_cast<float>(i)},
                         &root.transform());
                auto& mesh = visual.AddComponent<MeshRenderer>();
                mesh.SetSharedMaterials({look});
                visual.AddComponent<BoxCollider>(BoxColliderDef{Vec3(2, 0.1f, 0.5f), Vec3(0), false});
                visual.SetActive(false);
                manager.StairsN.emplace_back(mesh);
                GameObject& trigger = Node(s, "StepTrigger" + std::to_string(i),
                                           {0, 0.5f, 0.5f + 0.5f * static_cast<float>(i)}, &root.transform());
                trigger.AddComponent<BoxCollider>(BoxColliderDef{Vec3(2, 1, 0.5f), Vec3(0), true});
                auto& sc = trigger.AddComponent<StairLogSC>();
                sc.StairNr = i;
                sc.StairManager = &manager;
            }
            for (int f = 0; f < 2; ++f) {
                auto& flag =
                    Node(s, f == 0 ? "Flag1" : "Flag2", {f == 0 ? -1.0f : 1.0f, 1, 2}, &root.transform())
                        .AddComponent<MeshRenderer>();
                flag.SetSharedMaterials({look});
                (f == 0 ? manager.Flag1 : manager.Flag2) = &flag;
            }
            made = &manager;
        });
        return *made;
    }
};

TEST_F(PlayerCourseTest, RunningIntoATreeChopsItAndItsLogsStackUpOnTheRacer) {
    Build();
    TreeSC& tree = AddTree({0, 0, 2}, 4);
    pl->StartLevel();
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
    Elapse(2.0f);  // the pieces fly at 8 units a second
    EXPECT_EQ(pl->CollectedAm, 3);
    EXPECT_EQ(ShownSlots(), 4);
    EXPECT_EQ(pl->Score, 4);
    EXPECT_EQ(praise->pos, 4);
    EXPECT_EQ(Pulses(HapticPattern::RigidImpact), 5) << "the hit and every log";
    EXPECT_EQ(State(), "run");
}

TEST_F(PlayerCourseTest, BuildingThePodiumStairWinsTheRace) {
    Build({1});
    StairManager& stair = AddPodiumStair(6, 3);
    pl->StartLevel();
    GiveLogs(5);
    stick.SetRaw(0.001f, 1);
    std::vector<bool> calls;
    GameObject& watcher = scene->CreateObject("Watcher");
    GameManager::OnGameOver.Add(watcher, [&](bool won) { calls.push_back(won); });

    int frames = 0;
    while (!pl->Ended && frames++ < 300) Frame();
    ASSERT_TRUE(pl->Ended) << "the racer never completed the stair";
    for (auto& step : stair.StairsN) EXPECT_TRUE(step->gameObject().activeSelf());
    EXPECT_EQ(stair.StairsN[0]->material(), pl->DefPlayerMat);
    EXPECT_EQ(pl->Floor, 2) << "the podium stair still counts a floor";
    EXPECT_EQ(pl->stats.logsSpent, 3);
    EXPECT_TRUE(finish->AlreadyWon);
    EXPECT_TRUE(pl->won);
    EXPECT_EQ(pl->CollectedAm, -1) << "the two logs left spill at the finish";
    EXPECT_GE(pl->Score, 5 + 2 + 20);
    EXPECT_LE(pl->Score, 5 + 2 + 49);
    Frame(3);
    EXPECT_NEAR(glm::length(Flat(RacerAt() - rank[0]->transform().position())), 0, 1e-4);
    EXPECT_EQ(enemies[0].en->lost, true);

    Elapse(3.8f);
    EXPECT_TRUE(calls.empty());
    Elapse(0.4f);
    EXPECT_EQ(calls, std::vector<bool>{true});
}

struct ContactCase {
    const char* name;
    int playerLogs;
    int racerLogs;
    bool playerFalls;
};

void PrintTo(const ContactCase& c, std::ostream* os) { *os << c.name; }

class RacerContactTest : public PlayerCourseTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(RacerContactTest, TheOneWithFewerLogsFallsAndOnEqualCountsTheAIRacer) {
    const ContactCase& c = GetParam();
    Build({1});
    Enemy& en = *enemies[0].en;
    enemies[0].root->GetComponent<CharacterBody>()->Teleport({0, 0, 2});
    en.CollectedAm = -1;
    for (int i = 0; i < c.racerLogs; ++i) en.AddTreeLog();
    pl->StartLevel();
    GiveLogs(c.playerLogs);
    stick.SetRaw(0.001f, 1);

    int frames = 0;
    while (!pl->ChopTree && !en.AlreadyDown && frames++ < 100) Frame();
    ASSERT_LT(frames, 100) << "the racers never met";
    EXPECT_EQ(pl->ChopTree, c.playerFalls);
    EXPECT_EQ(en.AlreadyDown, !c.playerFalls);
    if (c.playerFalls) {
        EXPECT_EQ(pl->CollectedAm, -1);
        EXPECT_EQ(ShownPieces(), c.playerLogs);
        EXPECT_EQ(racer->layer, kLayerInvisible);
        EXPECT_EQ(pl->stats.knockdowns, 1);
    } else {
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
