// Trees: the claim, the two felling sequences with their times, the alternating holders, the
// floor lists, the see-through and the respawn. Everything here runs on the course classes alone: where
// the Parts have the racer start a felling (Player.TreeCollision, Enemy.TreeCollision), the fixture starts
// it on the racer as they would.
#include "CourseSceneFixture.h"
#include "course/SliceSC.h"

#include "platform/render/ScreenClutter.h"

#include <map>

namespace coursetest {
namespace {

class TreeTest : public CourseTest {
protected:
    /// Steps `seconds` of game time from now and records, per milestone, the first time (since now) at which
    /// it holds.
    std::map<std::string, float> Timeline(const std::map<std::string, std::function<bool()>>& milestones,
                                          float seconds) {
        std::map<std::string, float> at;
        const double t0 = scene->time();
        while (scene->time() - t0 < seconds - 1e-4) {
            Step();
            for (const auto& [name, reached] : milestones)
                if (!at.count(name) && reached()) at[name] = static_cast<float>(scene->time() - t0);
        }
        return at;
    }
    /// The feet's z at which a racer walking along +z has its contact volume reach into the tree's volume
    /// where it is now: where the tree stands, or where its felled top lies.
    static float TouchingZ(const TreeRig& t) {
        Vec3 lo, hi;
        t.body->GetComponent<platform::BoxCollider>()->WorldBox().Bounds(lo, hi);
        return lo.z - test_common::GameParts::Content().player.contact.size.z * 0.5f + 0.1f;
    }
    /// The feet's z at which a racer walking along +z stands inside the tree's see-through zone, short of the
    /// tree's own volume.
    static float SeeThroughZ(const TreeRig& t) {
        Vec3 zoneLo, zoneHi, treeLo, treeHi;
        t.root->GetComponent<platform::BoxCollider>()->WorldBox().Bounds(zoneLo, zoneHi);
        t.body->GetComponent<platform::BoxCollider>()->WorldBox().Bounds(treeLo, treeHi);
        return (zoneLo.z + treeLo.z) * 0.5f - test_common::GameParts::Content().player.contact.size.z * 0.5f;
    }
    static float At(const std::map<std::string, float>& at, const std::string& name) {
        auto it = at.find(name);
        return it == at.end() ? -1.0f : it->second;
    }
};

TEST_F(TreeTest, PlayerWalkingIntoAStandingTreeClaimsIt) {
    PlayerRig p = AddPlayer({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step();
    WalkZ(*p.root, 4.6f);
    EXPECT_TRUE(t.holder->FirstCol);
    EXPECT_EQ(p.player->CurrentTree.Get(), t.tree);
}

TEST_F(TreeTest, PlayerTouchingAClaimedTreeChangesNothing) {
    PlayerRig p = AddPlayer({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    t.holder->FirstCol = true;  // claimed by another racer's contact a moment ago
    WalkZ(*p.root, 4.6f);
    EXPECT_EQ(p.player->CurrentTree.Get(), nullptr);
    EXPECT_FALSE(t.tree->Destroyed);
    EXPECT_TRUE(Listed(t, 1));
}

TEST_F(TreeTest, PlayerTouchingAFelledTreeChangesNothing) {
    PlayerRig p = AddPlayer({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    auto& entries = t.body->AddComponent<EnterCounter>();
    EnemyRig e = AddEnemy({6, 0, 0});
    FellByEnemy(t, *e.en);
    Step(50);  // the top has fallen and lies on the ground
    ASSERT_TRUE(t.tree->Destroyed);
    WalkZ(*p.root, TouchingZ(t));
    ASSERT_EQ(entries.CountOf(p.contact->name), 1);
    EXPECT_EQ(p.player->CurrentTree.Get(), nullptr);
}

TEST_F(TreeTest, AiRacerTouchingAStandingTreeClaimsIt) {
    EnemyRig e = AddEnemy({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    WalkZ(*e.root, 4.6f);
    EXPECT_TRUE(t.holder->FirstCol);
    EXPECT_EQ(t.tree->Enemy.Get(), e.en);
    EXPECT_EQ(e.en->CurrentTree.Get(), t.tree);
}

TEST_F(TreeTest, AiRacerTouchingAClaimedStandingTreeChangesNothing) {
    EnemyRig e = AddEnemy({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    t.holder->FirstCol = true;
    WalkZ(*e.root, 4.6f);
    EXPECT_EQ(t.tree->Enemy.Get(), nullptr);
    EXPECT_EQ(e.en->CurrentTree.Get(), nullptr);
}

TEST_F(TreeTest, AiRacerTouchingAFelledTreeBecomesItsEnemyAndIsRetargeted) {
    AddPlayer({-6, 0, 0});
    EnemyRig e = AddEnemy({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    FellByPlayer(t);
    Step(50);  // the top has fallen and lies on the ground
    ASSERT_TRUE(t.tree->Destroyed);
    WalkZ(*e.root, TouchingZ(t));
    EXPECT_EQ(t.tree->Enemy.Get(), e.en);
    EXPECT_EQ(e.en->CurrentTree.Get(), nullptr);  // no claim: it only gets a new target
}

// The felling hides the tree's top part, where its body sits, 3.4 to 3.9 s after the hit: a racer's re-target
// that the felled tree started just before must still run to its end, or the racer stays choosing for good.
TEST_F(TreeTest, ARetargetStartedByAFelledTreeOutlivesTheTreeBeingHidden) {
    AddPlayer({-6, 0, 0});
    EnemyRig e = AddEnemy({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    FellByPlayer(t);
    Step(50);
    ASSERT_TRUE(t.tree->Destroyed);
    WalkZ(*e.root, TouchingZ(t), [&] { return e.en->inProgress; });
    ASSERT_TRUE(e.en->inProgress);
    t.body->SetActive(false);  // as the felling hides the top part
    Step(static_cast<int>(1.5f / kDt));
    EXPECT_FALSE(e.en->inProgress);
    EXPECT_TRUE(e.en->canMove);
}

// A slice component wired without its animator, or to one that is gone, does nothing: it starts no other
// animator in its place and does not fail.
TEST_F(TreeTest, SliceWithoutItsAnimatorDoesNothing) {
    GameObject& o = scene->CreateObject("Slice");
    auto& bystander = o.AddComponent<Animator>();
    bystander.SetEnabled(false);
    auto& slice = o.AddComponent<SliceSC>();
    slice.CutIT();
    EXPECT_FALSE(bystander.enabled()) << "an animator it was not wired to stays off";

    GameObject& gone = scene->CreateObject("SliceAnimation");
    slice.anim = &gone.AddComponent<Animator>();
    scene->DestroyImmediate(gone);
    ASSERT_EQ(slice.anim.Get(), nullptr);
    slice.CutIT();
    EXPECT_FALSE(bystander.enabled());
}

TEST_F(TreeTest, TwoRacersTouchingInOneStepGiveTheTreeToOneOfThem) {
    PlayerRig p = AddPlayer({-0.3f, 0, 4.5f});
    EnemyRig e = AddEnemy({0.3f, 0, 5.5f});
    TreeRig t = AddTree({0, 0, 5}, 1);  // appears around both racers: both enter in its first step
    Step(2);
    EXPECT_TRUE(t.holder->FirstCol);
    const bool player = p.player->CurrentTree.Get() == t.tree;
    const bool ai = e.en->CurrentTree.Get() == t.tree;
    EXPECT_NE(player, ai);
}

TEST_F(TreeTest, PlayerFellingFollowsItsTimes) {
    PlayerRig p = AddPlayer({0, 0, -4});  // well away from the see-through zone
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step(2);
    p.player->ChopTree = true;
    const float r = PeekRespawnDelay();
    FellByPlayer(t);
    EXPECT_TRUE(t.tree->Destroyed);
    EXPECT_FALSE(Listed(t, 1));

    auto at = Timeline(
        {{"cut", [&] { return t.mesh2->GetMaterial(1) == t.holder->CutColor; }},
         {"fadeStarts", [&] { return t.mesh1->fadeSince >= 0 && t.mesh2->fadeSince >= 0; }},
         {"hit",
          [&] { return t.tree->anim->IsTriggerSet(TreeSC::anim_Hit) || t.tree->anim->IsInState("fall"); }},
         {"freed",
          [&] {
              return !t.tree->rg->isKinematic() && t.tree->rg->constraints() == platform::Constraints::None;
          }},
         {"holderOut",
          [&] {
              return t.holders[0]->transform().parent() == nullptr && t.holders[0]->gameObject().activeSelf();
          }},
         {"soft", [&] { return Pulses(platform::HapticPattern::SoftImpact) == 1; }},
         {"chopDone", [&] { return !p.player->ChopTree; }},
         {"sent", [&] { return t.holders[0]->logs[0]->MoveTo; }},
         {"holderAnimOff", [&] { return !t.holderAnims[0]->enabled(); }},
         {"animOff", [&] { return !t.tree->anim->enabled(); }},
         {"seeThrough",
          [&] {
              return t.mesh1->material() == t.holder->Invisible && t.mesh2->material() == t.holder->Invisible;
          }},
         {"axeReset", [&] { return AxeReset(); }},
         {"topHidden", [&] { return !t.top->activeSelf(); }},
         {"listed", [&] { return Listed(t, 1); }},
         {"standing", [&] { return !t.tree->Destroyed; }}},
        8.2f);
    EXPECT_NEAR(At(at, "cut"), 0.2f, 1e-3f);
    // The drawn tree fades from the hit and is gone within a third of a second, long before its rules hide
    // it.
    EXPECT_NEAR(At(at, "fadeStarts"), 0.2f, 1e-3f);
    EXPECT_LE(platform::clutter::kFellFadeSeconds, 0.34f);
    EXPECT_NEAR(At(at, "hit"), 0.2f, 1e-3f);
    EXPECT_NEAR(At(at, "freed"), 0.2f, 1e-3f);
    EXPECT_NEAR(At(at, "holderOut"), 0.2f, 1e-3f);
    EXPECT_NEAR(At(at, "soft"), 0.2f, 1e-3f);
    EXPECT_NEAR(At(at, "chopDone"), 0.3f, 1e-3f);
    EXPECT_NEAR(At(at, "sent"), 0.3f, 1e-3f);
    EXPECT_NEAR(At(at, "holderAnimOff"), 0.3f, 1e-3f);
    EXPECT_NEAR(At(at, "animOff"), 0.8f, 1e-3f);
    EXPECT_NEAR(At(at, "seeThrough"), 1.6f, 1e-3f);
    EXPECT_NEAR(At(at, "axeReset"), 1.6f, 1e-3f);
    EXPECT_NEAR(At(at, "topHidden"), 3.9f, 1e-3f);
    // Back in the list when it stands again: 3.9 s + r, r drawn from 2 to 4 at 3.9 s.
    EXPECT_NEAR(At(at, "listed"), 3.9f + r, kDt + 1e-3f);
    EXPECT_NEAR(At(at, "standing"), At(at, "listed"), 1e-4f);
    EXPECT_GE(At(at, "listed"), 5.9f - 1e-3f);
    EXPECT_LE(At(at, "listed"), 7.9f + kDt);
}

TEST_F(TreeTest, AiFellingFollowsItsTimesAndNeverTurnsSeeThrough) {
    AddPlayer({0, 0, -4});
    EnemyRig e = AddEnemy({4, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step(2);
    const float r = PeekRespawnDelay();
    FellByEnemy(t, *e.en);
    EXPECT_FALSE(Listed(t, 1));
    bool seeThrough = false;
    auto at = Timeline(
        {{"cut", [&] { return t.mesh2->GetMaterial(1) == t.holder->CutColor; }},
         {"sent", [&] { return t.holders[0]->logs[0]->MoveTo; }},
         {"animOff", [&] { return !t.tree->anim->enabled(); }},
         {"seen", [&] { return seeThrough = seeThrough || t.mesh1->material() == t.holder->Invisible; }},
         {"topHidden", [&] { return !t.top->activeSelf(); }},
         {"listed", [&] { return Listed(t, 1); }}},
        7.7f);
    EXPECT_NEAR(At(at, "cut"), 0.2f, 1e-3f);
    EXPECT_NEAR(At(at, "sent"), 0.3f, 1e-3f);
    EXPECT_NEAR(At(at, "animOff"), 0.8f, 1e-3f);
    EXPECT_EQ(At(at, "seen"), -1.0f);
    EXPECT_NEAR(At(at, "topHidden"), 3.4f, 1e-3f);
    EXPECT_NEAR(At(at, "listed"), 3.4f + r, kDt + 1e-3f);
    EXPECT_GE(At(at, "listed"), 5.4f - 1e-3f);
    EXPECT_LE(At(at, "listed"), 7.4f + kDt);
    EXPECT_EQ(Pulses(platform::HapticPattern::SoftImpact), 0);
    EXPECT_FALSE(AxeReset());  // the AI felling leaves the player's axe alone
}

TEST_F(TreeTest, AiFellingSendsTheLogsToTheChopperEvenIfAnotherRacerTouchesTheFelledTree) {
    AddPlayer({0, 0, -4});
    EnemyRig chopper = AddEnemy({4, 0, 2}, "Chopper");
    EnemyRig late = AddEnemy({0, 0, 2.5f}, "Late");
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step(2);
    FellByEnemy(t, *chopper.en);
    Step(2);
    Teleport(*late.root, {0, 0, 4.6f});  // walks into the felled tree before 0.3 s
    Step(3);
    ASSERT_EQ(t.tree->Enemy.Get(), late.en);
    StepUntil([&] { return t.holders[0]->logs[0]->MoveTo; }, 20);
    for (auto& piece : t.holders[0]->logs) {
        EXPECT_EQ(piece->enemySC.Get(), chopper.en);
        EXPECT_EQ(piece->Target.Get(), chopper.en->TreeLogs[1].Get());  // CollectedAm 0 at creation
    }
}

TEST_F(TreeTest, HoldersAlternateOverThreeFellings) {
    AddPlayer({0, 0, -4});
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step(2);
    const LogHolderScript* expected[] = {t.holders[0], t.holders[1], t.holders[0]};
    for (int felling = 0; felling < 3; ++felling) {
        SCOPED_TRACE(felling);
        const LogHolderScript* used = expected[felling];
        const LogHolderScript* other = used == t.holders[0] ? t.holders[1] : t.holders[0];
        std::vector<GameObject*> otherTargets;
        for (auto& piece : other->logs) otherTargets.push_back(piece->Target.Get());
        for (auto& piece : used->logs) piece->Target = nullptr;
        FellByPlayer(t);
        Step(static_cast<int>(0.3f / kDt));  // to the sending at 0.3 s
        EXPECT_EQ(used->transform().parent(), nullptr);
        EXPECT_TRUE(used->gameObject().activeSelf());
        for (auto& piece : used->logs) {
            EXPECT_TRUE(piece->MoveTo);
            EXPECT_NE(piece->Target.Get(), nullptr);
        }
        for (size_t i = 0; i < other->logs.size(); ++i)
            EXPECT_EQ(other->logs[i]->Target.Get(), otherTargets[i]);
        ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
        // The holder that is current now waits under the tree, hidden.
        const LogHolderScript* next = t.tree->RespwanNr == 1 ? t.holders[1] : t.holders[0];
        EXPECT_EQ(next->transform().parent(), &t.root->transform());
        EXPECT_FALSE(next->gameObject().activeSelf());
        Step(5);
    }
    EXPECT_EQ(t.tree->RespwanNr, 1);
}

TEST_F(TreeTest, UsedHolderStaysInTheWorldUntilItIsCurrentAgain) {
    AddPlayer({0, 0, -4});
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step(2);
    FellByPlayer(t);
    ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
    EXPECT_EQ(t.holders[0]->transform().parent(), nullptr);  // first felling's holder, still detached
    EXPECT_TRUE(t.holders[0]->gameObject().activeSelf());
    FellByPlayer(t);
    ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
    EXPECT_EQ(t.holders[0]->transform().parent(), &t.root->transform());
    EXPECT_FALSE(t.holders[0]->gameObject().activeSelf());
    EXPECT_EQ(t.holders[1]->transform().parent(), nullptr);
}

TEST_F(TreeTest, RespawnedTreeJoinsTheEndOfItsList) {
    AddPlayer({0, 0, -4});
    TreeRig a = AddTree({-3, 0, 5}, 1);
    TreeRig b = AddTree({0, 0, 5}, 1);
    TreeRig c = AddTree({3, 0, 5}, 1);
    Step(2);
    FellByPlayer(a);
    EXPECT_EQ(IndexIn(b, 1), 0);
    EXPECT_EQ(IndexIn(c, 1), 1);
    ASSERT_GT(StepUntil([&] { return Listed(a, 1); }, 500), 0);
    EXPECT_EQ(IndexIn(b, 1), 0);
    EXPECT_EQ(IndexIn(c, 1), 1);
    EXPECT_EQ(IndexIn(a, 1), 2);
}

TEST_F(TreeTest, EachFloorUsesItsOwnList) {
    AddPlayer({0, 0, -4});
    TreeRig one = AddTree({-3, 0, 5}, 1);
    TreeRig two = AddTree({0, 0, 5}, 2);
    TreeRig three = AddTree({3, 0, 5}, 3);
    Step(2);
    for (const TreeRig* t : {&one, &two, &three}) FellByPlayer(*t);
    EXPECT_TRUE(gen->AvalTrees.empty());
    EXPECT_TRUE(gen->AvalTrees2.empty());
    EXPECT_TRUE(gen->AvalTrees3.empty());
    ASSERT_GT(
        StepUntil([&] { return !one.tree->Destroyed && !two.tree->Destroyed && !three.tree->Destroyed; },
                  500),
        0);
    EXPECT_EQ(IndexIn(one, 1), 0);
    EXPECT_EQ(IndexIn(two, 2), 0);
    EXPECT_EQ(IndexIn(three, 3), 0);
}

TEST_F(TreeTest, TreeOfNoFloorFallsAndStandsWithoutTouchingAnyList) {
    AddPlayer({0, 0, -4});
    AddTree({-3, 0, 5}, 1);
    TreeRig t = AddTree({0, 0, 5}, 0, 0, false);
    Step(2);
    FellByPlayer(t);
    ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
    EXPECT_FALSE(t.holder->FirstCol);
    EXPECT_TRUE(t.top->activeSelf());
    EXPECT_EQ(gen->AvalTrees.size(), 1u);
    EXPECT_TRUE(gen->AvalTrees2.empty());
    EXPECT_TRUE(gen->AvalTrees3.empty());
}

TEST_F(TreeTest, RespawnPutsThePartsBackAndRestoresTheLook) {
    AddPlayer({0, 0, -4});
    TreeRig t = AddTree({0, 0, 5}, 1);
    const auto trunkLook = t.mesh1->material();
    Step(2);
    FellByPlayer(t);
    Step(static_cast<int>(3.0f / kDt));
    ASSERT_TRUE(t.tree->Destroyed);
    // The freed top lies tipped over where its fall left it.
    EXPECT_LT(std::fabs(t.top->transform().localRotation().w), 0.8f);
    ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
    EXPECT_TRUE(t.top->activeSelf());
    const Vec3 top = t.top->transform().localPosition();
    EXPECT_NEAR(top.x, 0, 1e-5f);
    EXPECT_NEAR(top.y, -0.246f, 1e-5f);
    EXPECT_NEAR(top.z, 0, 1e-5f);
    EXPECT_NEAR(t.trunk->transform().localPosition().y, -0.246f, 1e-5f);
    const platform::Quat q = t.top->transform().localRotation();
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5f);
    EXPECT_EQ(t.mesh1->material(), trunkLook);  // the trunk keeps its own look under the crown's
    EXPECT_EQ(t.mesh2->material(), t.holder->Normal);
    EXPECT_EQ(t.mesh2->GetMaterial(1), t.holder->CutColor);  // the cut stays until a see-through leave
    EXPECT_LT(t.mesh1->fadeSince, 0) << "a tree that stands again is drawn in full";
    EXPECT_LT(t.mesh2->fadeSince, 0);
    EXPECT_TRUE(t.tree->rg->isKinematic());
    EXPECT_EQ(t.tree->rg->constraints(), platform::Constraints::FreezeAll);
    EXPECT_TRUE(t.tree->anim->enabled());
    EXPECT_FALSE(t.holder->FirstCol);
    // It stands where it stood, grown back to its full size.
    Step(30);
    EXPECT_NEAR(t.top->transform().position().z, 5.0f, 1e-4f);
    EXPECT_NEAR(t.top->transform().localScale().y, 1.0f, 1e-5f);
}

TEST_F(TreeTest, SeeThroughFollowsThePlayerWhileTheTreeIsUnclaimed) {
    PlayerRig p = AddPlayer({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    const auto trunkLook = t.mesh1->material();
    WalkZ(*p.root, SeeThroughZ(t));  // inside the holder's zone, short of the tree's body
    ASSERT_FALSE(t.holder->FirstCol);
    EXPECT_EQ(t.mesh1->material(), t.holder->Invisible);
    EXPECT_EQ(t.mesh2->material(), t.holder->Invisible);
    EXPECT_EQ(t.mesh2->GetMaterial(1), t.holder->none);
    WalkZ(*p.root, 1.0f);
    EXPECT_EQ(t.mesh1->material(), trunkLook);
    EXPECT_EQ(t.mesh2->material(), t.holder->Normal);
    EXPECT_EQ(t.mesh2->GetMaterial(1), t.holder->Normal);
}

TEST_F(TreeTest, SeeThroughIgnoresAiRacersAndClaimedTrees) {
    PlayerRig p = AddPlayer({0, 0, 0});
    EnemyRig e = AddEnemy({3, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    TreeRig u = AddTree({3, 0, 5}, 1);
    const auto trunkLook = u.mesh1->material();
    const auto crownLook = u.mesh2->material();
    WalkZ(*e.root, SeeThroughZ(u));
    ASSERT_FALSE(u.holder->FirstCol);
    EXPECT_EQ(u.mesh1->material(), trunkLook);
    EXPECT_EQ(u.mesh2->material(), crownLook);
    WalkZ(*p.root, SeeThroughZ(t));
    EXPECT_EQ(t.mesh1->material(), t.holder->Invisible);
    t.holder->FirstCol = true;  // chopped while inside: leaving restores nothing
    WalkZ(*p.root, 0.5f);
    EXPECT_EQ(t.mesh1->material(), t.holder->Invisible);
}

// A tree that stands up again around a racer already inside its volume tells it so, through the
// respawn switching its trigger volume off and on.
TEST_F(TreeTest, TreeStandingUpAroundAnAiRacerIsChoppedByIt) {
    AddPlayer({0, 0, -4});
    EnemyRig e = AddEnemy({3, 0, 5});
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step(2);
    FellByPlayer(t);
    Step(static_cast<int>(4.0f / kDt));
    ASSERT_FALSE(t.top->activeSelf());
    Teleport(*e.root, {0, 0, 5});  // waits at its target, the spot where the tree stood
    Step(3);
    ASSERT_EQ(e.en->CurrentTree.Get(), nullptr);
    ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
    Step(2);
    EXPECT_TRUE(t.holder->FirstCol);
    EXPECT_EQ(t.tree->Enemy.Get(), e.en);
    EXPECT_EQ(e.en->CurrentTree.Get(), t.tree);
}

// An AI racer that ran into the falling tree (and was only retargeted) and stays there: it is reported once
// more, and chops the tree, when the tree stands up around it, and not when the fallen top is hidden.
TEST_F(TreeTest, AiRacerInsideAFelledTreeIsReportedOnceMoreWhenTheTreeStandsUp) {
    AddPlayer({0, 0, -4});
    EnemyRig e = AddEnemy({3, 0, 5});
    TreeRig t = AddTree({0, 0, 5}, 1);
    auto& counter = t.body->AddComponent<EnterCounter>();
    Step(2);
    FellByPlayer(t);
    Step(20);
    Teleport(*e.root, {0, 0, 5});
    e.en->AlreadyDown = true;  // it stays where it is, whatever target it is given
    Step(3);
    EXPECT_EQ(counter.CountOf(e.contact->name), 1);
    EXPECT_EQ(t.tree->Enemy.Get(), e.en);  // touched while felled: only retargeted
    ASSERT_EQ(e.en->CurrentTree.Get(), nullptr);
    ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
    Step(2);
    EXPECT_EQ(counter.CountOf(e.contact->name), 2);
    EXPECT_TRUE(t.holder->FirstCol);
    EXPECT_EQ(e.en->CurrentTree.Get(), t.tree);
}

TEST_F(TreeTest, TreeStandingUpAroundThePlayerIsClaimedByThePlayer) {
    PlayerRig p = AddPlayer({0, 0, -4});
    TreeRig t = AddTree({0, 0, 5}, 1);
    auto& counter = t.top->AddComponent<EnterCounter>();
    Step(2);
    FellByPlayer(t);
    Step(static_cast<int>(4.0f / kDt));
    p.player->CurrentTree = nullptr;
    Teleport(*p.root, {0, 0, 5});
    ASSERT_GT(StepUntil([&] { return !t.tree->Destroyed; }, 500), 0);
    Step(2);
    EXPECT_EQ(counter.CountOf(p.contact->name), 1);  // once, although shown and switched on again
    EXPECT_TRUE(t.holder->FirstCol);
    EXPECT_EQ(p.player->CurrentTree.Get(), t.tree);
}

TEST_F(TreeTest, SliceSwitchesItsAnimationOn) {
    GameObject& o = scene->CreateObject("Slice");
    auto& anim = o.AddComponent<Animator>();
    anim.SetEnabled(false);
    auto& slice = o.AddComponent<SliceSC>();
    slice.anim = &anim;
    slice.CutIT();
    EXPECT_TRUE(anim.enabled());
}

}  // namespace
}  // namespace coursetest
