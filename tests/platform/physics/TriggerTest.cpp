/*
 * Runs a scene through physics steps and checks which overlap reports reach the components, and in
 * what order. A test places volumes, steps the scene, then takes the log, whose lines name the
 * receiver first, with + for an enter and - for a leave. Taking the log also empties it, so a
 * check covers the steps since the one before it. The tests begin with single pairs and go on to
 * layers, switching, delivery order and changes made inside a report. The last one compares the
 * running reports with an exact test of the pairs.
 */
#include "PhysicsFixture.h"
#include "common/CaseName.h"

#include "platform/core/Layers.h"

#include <glm/gtc/quaternion.hpp>

#include <set>
#include <string>

namespace physics_test {
namespace {

// A name of its own for the suite, and the base that the parameterised suite below builds on.
class TriggerTest : public PhysicsTest {};

// A report marks a change of state, not a state: the pair is remembered from step to step, and
// just the step that finds it new or gone adds lines.
TEST_F(TriggerTest, MovingVolumeEntersOnceAndLeavesOnce) {
    Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {-3, 0, 0});
    Step();
    EXPECT_TRUE(TakeLog().empty());

    // The runner now covers -1 to 0 on x and the gate -0.5 to 0.5, so they share half a unit.
    runner.transform().SetPosition({-0.5f, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner", "runner+gate"}));
    Step(5);  // staying inside reports nothing more
    EXPECT_TRUE(TakeLog().empty());

    runner.transform().SetPosition({3, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate-runner", "runner-gate"}));
    Step(3);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TriggerTest, EachSideGetsTheOtherSidesCollider) {
    GameObject& gate = Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {0.2f, 0, 0});
    Collider* seenByGate = nullptr;
    Collider* seenByRunner = nullptr;
    // The callbacks write to locals of this test by reference, so the step that fires them has to
    // run inside this body.
    gate.GetComponent<Recorder>()->onReport = [&](Collider& c, bool) { seenByGate = &c; };
    runner.GetComponent<Recorder>()->onReport = [&](Collider& c, bool) { seenByRunner = &c; };
    Step();
    // Compared by address: a receiver gets the other side's collider itself, so it can reach the
    // other object from it.
    EXPECT_EQ(seenByGate, runner.GetComponent<Collider>());
    EXPECT_EQ(seenByRunner, gate.GetComponent<Collider>());
}

TEST_F(TriggerTest, EveryComponentOfTheVolumesObjectHearsIt) {
    GameObject& gate = Volume("gate", {0, 0, 0});
    // A second recorder on the same object writes to the same log, so one enter gives two gate
    // lines. Both come before the runner's line, since one receiver is served completely before
    // the other.
    gate.AddComponent<Recorder>(log);
    Mover("runner", {0, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner", "gate+runner", "runner+gate"}));
}

// The racer's body makes its child volume a moving one, yet the reports stay with the object that
// holds the collider. If they climbed to the parent, a line starting with "racer" would appear.
TEST_F(TriggerTest, ParentOfAVolumeHearsNothing) {
    GameObject& racer = scene.CreateObject("racer");
    racer.AddComponent<Recorder>(log);
    racer.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
    Volume("contact", {0, 0, 0}, Vec3(1), true, &racer.transform());
    Volume("gate", {0, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"contact+gate", "gate+contact"}));
}

// Which pairs report at all.
struct PairCase {
    const char* name;
    bool firstMoves, secondMoves;
    bool firstTrigger, secondTrigger;
    bool reports;
};
using testcases::PrintTo;

class PairRuleTest : public TriggerTest, public testing::WithParamInterface<PairCase> {};

// The boxes sit half a unit apart and overlap in each case, so the outcome depends on the flags
// alone. The second step would show a repeated enter.
TEST_P(PairRuleTest, ReportsOnlyWhenOneSideMovesAndOneIsATrigger) {
    const PairCase& c = GetParam();
    GameObject& a = Volume("a", {0, 0, 0}, Vec3(1), c.firstTrigger);
    GameObject& b = Volume("b", {0.5f, 0, 0}, Vec3(1), c.secondTrigger);
    if (c.firstMoves) a.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
    if (c.secondMoves) b.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
    Step(2);
    // Box a is created first and so hears first, whichever side has the body.
    Lines expected = c.reports ? Lines{"a+b", "b+a"} : Lines{};
    EXPECT_EQ(TakeLog(), expected);
}

// The last argument turns the case name into the test name. Names must therefore be unique and
// hold just letters, digits and underscores, or googletest refuses them.
INSTANTIATE_TEST_SUITE_P(
    Pairs, PairRuleTest,
    testing::Values(PairCase{"StaticTriggers", false, false, true, true, false},
                    PairCase{"StaticTriggerAndStaticSolid", false, false, true, false, false},
                    PairCase{"MovingTriggerAndStaticTrigger", true, false, true, true, true},
                    PairCase{"StaticTriggerAndMovingTrigger", false, true, true, true, true},
                    PairCase{"MovingSolidIntoStaticTrigger", true, false, false, true, true},
                    PairCase{"MovingTriggerOverStaticSolid", true, false, true, false, true},
                    PairCase{"TwoMovingTriggers", true, true, true, true, true},
                    PairCase{"TwoSolidsNeverReport", true, true, false, false, false}),
    [](const testing::TestParamInfo<PairCase>& testInfo) { return testInfo.param.name; });

// Three boxes of sides 1, 2 and 3 lie at one spot, two on the racer itself and one on its child.
// All three hang on the racer's one body, and volumes that share a body are no pair, even with
// triggers among them.
TEST_F(TriggerTest, VolumesOfOneObjectOrOneBodyNeverPair) {
    GameObject& racer = Mover("racer", {0, 0, 0});
    racer.AddComponent<BoxCollider>(BoxColliderDef{Vec3(2), Vec3(0), true});
    Volume("detector", {0, 0, 0}, Vec3(3), true, &racer.transform());
    Step(2);
    EXPECT_TRUE(TakeLog().empty());
}

// The counterpart of the test above: what bars a pair is a shared body, not a place in the
// hierarchy. The trunk has its own body and the holder has none, so the two meet as strangers
// would.
TEST_F(TriggerTest, ChildWithItsOwnBodyPairsWithItsParent) {
    GameObject& holder = Volume("holder", {0, 0, 0}, Vec3(2));
    Mover("trunk", {0, 0, 0}).transform().SetParent(&holder.transform());
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"holder+trunk", "trunk+holder"}));
}

// The contact volume has no body and its own transform is not written after the first step. Its
// new place comes from the parent alone, and it counts as moving because of the parent's body.
TEST_F(TriggerTest, AVolumeMovesWithItsParentsBody) {
    GameObject& racer = scene.CreateObject("racer");
    racer.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
    Volume("contact", {0, 0, 0}, Vec3(1), true, &racer.transform());
    Volume("gate", {0, 0, 5});
    // Settles the pair as apart first, 5 units on z, so the later enter must come from the
    // parent's move and not from the placement.
    Step();
    racer.transform().SetPosition({0, 0, 5});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"contact+gate", "gate+contact"}));
}

TEST_F(TriggerTest, RotatedBoxesWhoseBoundsOverlapButNotThemselvesReportNothing) {
    // Two unit cubes turned 45 degrees: their bounds reach 0.707 from the centre, their faces only 0.5 along
    // the diagonal on which they sit 1.7 apart.
    Quat turn = math::FromEuler({0, 45, 0});
    GameObject& a = Volume("a", {0, 0, 0});
    a.transform().SetRotation(turn);
    // The centres are 1.2 apart on each axis, less than the 1.414 that the two bounds span
    // together, so a test of the bounds alone would report a pair. Along the diagonal they are 1.7
    // apart, more than the 1.0 that the faces span.
    GameObject& b = Mover("b", {1.2f, 0, 1.2f});
    b.transform().SetRotation(turn);
    Step(2);
    EXPECT_TRUE(TakeLog().empty());

    // Closer along the diagonal they do overlap.
    b.transform().SetPosition({0.6f, 0, 0.6f});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"a+b", "b+a"}));
}

// One box ends at x = 0.5 exactly where the other begins. A shared face has no depth and counts as
// apart, which also keeps neighbours in a row from reporting each other.
TEST_F(TriggerTest, BoxesThatOnlyTouchDoNotOverlap) {
    Volume("a", {0, 0, 0});
    Mover("b", {1, 0, 0});
    Step(2);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TriggerTest, SizeCentreAndScaleShapeTheVolume) {
    GameObject& gate = Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {3, 0, 0});
    Step();
    // The centre is a plain field and no transform is touched, so the step has to notice the new
    // shape by itself. The runner begins at 2.5, where the gate now ends: touching, hence no
    // report.
    gate.GetComponent<BoxCollider>()->center = {2, 0, 0};  // reaches 1.5 .. 2.5
    Step();
    EXPECT_TRUE(TakeLog().empty());
    // The scale acts on the centre as well as on the size: 2 becomes 4 and the width 1 becomes 2.
    // The runner's 2.5 to 3.5 now reaches half a unit into the gate.
    gate.transform().SetLocalScale({2, 1, 1});  // centre 4, reaches 3 .. 5
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner", "runner+gate"}));
    // Both writes are needed for the leave. At 2.85 with its old width the runner would still
    // reach 3.35; with width 0.2 it ends at 2.95, short of the gate's 3.
    runner.GetComponent<BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
    runner.transform().SetPosition({2.85f, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate-runner", "runner-gate"}));
}

TEST_F(TriggerTest, IgnoredLayersNeverPair) {
    Layers::Define(8, "Invisible");
    Layers::Define(9, "Floor");
    Layers::Define(10, "Pickup");
    // Set as 8 with 10 and read back below as 10 with 8: the rule holds in both directions.
    Physics::IgnoreLayerCollision(8, 10);
    GameObject& coin = Volume("coin", {0, 0, 0});
    coin.layer = 10;
    GameObject& floor = Volume("floor", {0, 0, 0}, Vec3(1), false);
    floor.layer = 9;
    GameObject& racer = Mover("racer", {0, 0, 0});
    racer.layer = 8;
    Step();
    // Three volumes share one spot and one pair is left. Coin and racer are on ignored layers,
    // coin and floor both stand still, and the solid floor meets the racer's trigger.
    EXPECT_EQ(TakeLog(), (Lines{"floor+racer", "racer+floor"}));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(10, 8));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(8, 9));
}

TEST_F(TriggerTest, ChangingALayerEndsAndStartsPairsWithoutAnExit) {
    Physics::IgnoreLayerCollision(8, 10);
    GameObject& coin = Volume("coin", {0, 0, 0});
    coin.layer = 10;
    GameObject& racer = Mover("racer", {0, 0, 0});
    // The racer is still on layer 0 here, which meets layer 10, so the pair exists before the
    // layer changes.
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"coin+racer", "racer+coin"}));
    // The pair is now barred though the boxes still overlap. It is dropped without a leave report,
    // unlike a pair that moves apart.
    racer.layer = 8;
    Step(2);
    EXPECT_TRUE(TakeLog().empty());
    // Allowed again without a move. A full enter comes, which shows that the barred pair was
    // forgotten and not just muted.
    racer.layer = 0;
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"coin+racer", "racer+coin"}));
}

TEST_F(TriggerTest, ChangingTheMatrixSortsExistingPairsAgain) {
    Volume("coin", {0, 0, 0}).layer = 10;
    Mover("racer", {0, 0, 0}).layer = 8;
    // Starts from layers 8 and 10 meeting each other, so an ignore rule set by another test must
    // not carry over into this one.
    Step();
    EXPECT_EQ(TakeLog().size(), 2u);
    // Neither volume changes from here on, just the table of layers. The step must therefore sort
    // pairs it already holds again, not merely those of volumes that moved.
    Physics::IgnoreLayerCollision(8, 10);
    Step();
    EXPECT_TRUE(TakeLog().empty());
    Physics::IgnoreLayerCollision(8, 10, false);
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"coin+racer", "racer+coin"}));
}

TEST_F(TriggerTest, SwitchingOffLeavesSilentlyAndSwitchingOnEntersAgain) {
    Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {0, 0, 0});
    Step();
    TakeLog();
    auto* box = runner.GetComponent<BoxCollider>();
    box->SetEnabled(false);
    Step(2);
    EXPECT_TRUE(TakeLog().empty());
    // Silence alone would also fit a pair that is kept but not reported; the count shows that it
    // is gone.
    EXPECT_EQ(World().OverlapCount(), 0u);
    box->SetEnabled(true);
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner", "runner+gate"}));
}

// At both steps the box is on and in the same place, so comparing the two states would find no
// change. Switching off must end the pair at once for the enter to come again.
TEST_F(TriggerTest, OffAndOnBetweenTwoStepsReportsTheEnterAgain) {
    Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {0, 0, 0});
    Step();
    TakeLog();
    auto* box = runner.GetComponent<BoxCollider>();
    box->SetEnabled(false);
    box->SetEnabled(true);
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner", "runner+gate"}));
}

TEST_F(TriggerTest, HidingLeavesSilentlyAndShowingEntersAgain) {
    Volume("gate", {0, 0, 0});
    GameObject& racer = scene.CreateObject("racer");
    racer.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
    Volume("contact", {0, 0, 0}, Vec3(1), true, &racer.transform());
    Step();
    TakeLog();
    // Taken as a number to compare with, so the check below does not depend on how many volumes
    // the scene holds.
    size_t volumes = World().VolumeCount();
    racer.SetActive(false);
    Step(2);
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_EQ(World().VolumeCount(), volumes - 1);  // hidden volumes leave the world
    // The racer's body is the one body here: hiding the object takes it out together with the
    // child's volume.
    EXPECT_EQ(World().BodyCount(), 0u);
    racer.SetActive(true);
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+contact", "contact+gate"}));
}

// Pairs go out by their older volume, then by the younger, and within a pair the older side hears
// first. The runner is older than a and b but younger than c, which is why it leads in some lines
// and follows in others.
TEST_F(TriggerTest, StepReportsGoOutInCreationOrderOfTheVolumes) {
    // Created in an order unlike their positions and their addresses; exits come before enters.
    GameObject& c = Volume("c", {0, 0, 10});
    GameObject& runner = Mover("runner", {0, 0, 0});
    Volume("a", {0, 0, 0});
    Volume("b", {0.3f, 0, 0});
    GameObject& d = Volume("d", {0, 0, 10.3f});
    (void)c;
    (void)d;
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"runner+a", "a+runner", "runner+b", "b+runner"}));
    // At z = 10.1 the runner meets c and d and is clear of a and b. Those two overlap each other,
    // as do c and d, but none of the four has a body, so they add no lines.
    runner.transform().SetPosition({0, 0, 10.1f});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"runner-a", "a-runner", "runner-b", "b-runner", "c+runner", "runner+c",
                                "runner+d", "d+runner"}));
}

TEST_F(TriggerTest, AStepWithinTheOldPairsStillReportsTheExitBeforeTheEnter) {
    // A small move, as in most race steps: the runner slides from overlapping `left` to overlapping `right`,
    // its bounds still touching `left`'s, so no pair of the last step leaves the broadphase and the step
    // takes the short path of the pair diff. `right` is the older volume, so a list sorted by pair alone
    // would put its enter first.
    Volume("right", {1, 0, 0});
    Volume("left", {0, 0, 0});
    GameObject& runner = Mover("runner", {0, 0, 0});
    Step();
    // At x = 0 the runner shares just a face with the box at 1, so one pair is reported.
    EXPECT_EQ(TakeLog(), (Lines{"left+runner", "runner+left"}));
    runner.transform().SetPosition({1, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"left-runner", "runner-left", "right+runner", "runner+right"}));
    // The way back, where the pair that ends is the older one. Sorting by pair and putting exits
    // first agree here; the move before tells them apart.
    runner.transform().SetPosition({0, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"right-runner", "runner-right", "left+runner", "runner+left"}));
}

TEST_F(TriggerTest, DeliveryOrderIsTheSameInEveryRun) {
    auto run = [] {
        std::vector<std::string> lines;
        // The scene is declared after the lines, so it is destroyed first and its recorders do not
        // outlive the list they write to.
        Scene s;
        std::vector<GameObject*> gates;
        for (int i = 0; i < 12; ++i) {
            // Multiplying by 7 or 5 modulo 12 visits each of 0 to 11 once in a shuffled order: the
            // names run 0, 7, 2, 9 and the places 0, 5, 10, 3. Creation order thus differs from
            // the order by name and by position.
            GameObject& g = s.CreateObject("g" + std::to_string((i * 7) % 12));
            g.transform().SetPosition({static_cast<float>((i * 5) % 12) * 0.1f, 0, 0});
            g.AddComponent<BoxCollider>(BoxColliderDef{Vec3(1), Vec3(0), true});
            g.AddComponent<Recorder>(lines);
        }
        GameObject& r = s.CreateObject("r");
        // Side 3 reaches from -1.5 to 1.5, and the farthest gate is centred at 1.1, so the box
        // meets the twelve gates together.
        r.AddComponent<BoxCollider>(BoxColliderDef{Vec3(3), Vec3(0), true});
        r.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
        r.AddComponent<Recorder>(lines);
        s.Frame(0.02f);
        return lines;
    };
    Lines first = run();
    // Twelve pairs with two lines each. Without this check two empty runs would compare as equal.
    EXPECT_EQ(first.size(), 24u);
    // Allocate in between so that a second run lands on other addresses.
    std::vector<std::unique_ptr<char[]>> noise;
    // Blocks of 13 to 6124 bytes, held in the vector until the second run is over so that their
    // memory is not handed out again.
    for (int i = 0; i < 64; ++i) noise.push_back(std::make_unique<char[]>(static_cast<size_t>(97 * i + 13)));
    EXPECT_EQ(run(), first);
}

// Whether a receiver can still hear is decided at its own turn, not when the step gathers its
// reports. A callback may therefore hide an object whose report is still waiting.
TEST_F(TriggerTest, ReportToAReceiverHiddenEarlierInTheStepIsDropped) {
    GameObject& gate = Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {0, 0, 0});
    // gate hears first (older) and hides the runner: the runner's own report is dropped.
    gate.GetComponent<Recorder>()->onReport = [&](Collider&, bool) { runner.SetActive(false); };
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner"}));
}

// Unlike hiding the object, switching off its collider leaves the object active, so a report
// already due still reaches it. Each side of a knock-down thus learns of the other, whoever hears
// first.
TEST_F(TriggerTest, ReportStillArrivesWhenTheOtherVolumeWasSwitchedOff) {
    GameObject& gate = Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {0, 0, 0});
    // Like two racers knocking each other down: the first report switches the other's volume off.
    gate.GetComponent<Recorder>()->onReport = [&](Collider&, bool) {
        runner.GetComponent<BoxCollider>()->SetEnabled(false);
    };
    runner.GetComponent<Recorder>()->onReport = [&](Collider& other, bool) {
        EXPECT_EQ(&other, gate.GetComponent<Collider>());
    };
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner", "runner+gate"}));
    Step();
    EXPECT_TRUE(TakeLog().empty());  // its pair went without an exit
}

// The waiting report must not reach an object that an earlier callback destroyed. The runner
// reference is not used after that either.
TEST_F(TriggerTest, ReportToAReceiverDestroyedEarlierInTheStepIsDropped) {
    GameObject& gate = Volume("gate", {0, 0, 0});
    GameObject& runner = Mover("runner", {0, 0, 0});
    gate.GetComponent<Recorder>()->onReport = [&](Collider&, bool) { scene.Destroy(runner); };
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner"}));
    // By now the runner is gone, and the gate gets no leave report for it.
    Step();
    EXPECT_TRUE(TakeLog().empty());
}

// Showing an object in the middle of a step makes its volume pair in that same step. Its Start has
// to run before the report, or OnTriggerEnter would meet a component that is not set up.
TEST_F(TriggerTest, ReceiverShownDuringTheStepHasStartedBeforeItsReport) {
    struct Starter : Component {
        bool started = false;
        bool startedBeforeReport = false;
        void Start() override { started = true; }
        void OnTriggerEnter(Collider&) override { startedBeforeReport = started; }
    };
    // Shows the gate from its fixed update, after the frame's start steps have run.
    struct Shower : Component {
        GameObject* target = nullptr;
        void FixedUpdate() override { target->SetActive(true); }
    };
    GameObject& gate = Volume("gate", {0, 0, 0});
    Starter& starter = gate.AddComponent<Starter>();
    // Hidden before the first step, so Start has not run when the shower turns the object on.
    gate.SetActive(false);
    Mover("runner", {0, 0, 0});
    // The target is set before the step because FixedUpdate uses it without a null check.
    scene.CreateObject("shower").AddComponent<Shower>().target = &gate;
    Step();
    EXPECT_TRUE(starter.started);
    // Stays false if no report comes at all, so it also proves that the enter arrived in this
    // step.
    EXPECT_TRUE(starter.startedBeforeReport);
}

TEST_F(TriggerTest, FallingBodyCarriesItsChildVolumeIntoAZone) {
    Floor("floor", {0, 0, 0}, {10, 1, 10});
    Volume("zone", {0, 1, 0}, {4, 1, 4});  // from 0.5 to 1.5 above the floor
    GameObject& crate = scene.CreateObject("crate");
    crate.transform().SetPosition({0, 5, 0});
    crate.AddComponent<BoxCollider>(BoxColliderDef{Vec3(0.5f), Vec3(0), false});
    crate.AddComponent<RigidBody>();
    // The sensor is placed in world coordinates at the crate's centre. It has no body and falls
    // with its parent's.
    Volume("sensor", {0, 5, 0}, Vec3(0.2f), true, &crate.transform());
    Step(20);
    EXPECT_TRUE(TakeLog().empty());
    // Down through the zone onto the floor: the crate's own solid box meets the zone too, first in and last
    // out; resting on the floor its top only touches the zone.
    Step(100);
    // The zone ends at 1.5. The crate's half height of 0.25 meets it with the centre at 1.75, the
    // sensor's 0.1 only at 1.6; on the way out the sensor is clear at 0.4 and the crate at 0.25.
    // The crate has no recorder, so its pair shows up as zone lines alone.
    EXPECT_EQ(TakeLog(), (Lines{"zone+crate", "zone+sensor", "sensor+zone", "zone-sensor", "sensor-zone",
                                "zone-crate"}));
}

// Having no body does not mean being fixed: when code moves the wall, the world has to test it at
// its new place.
TEST_F(TriggerTest, StaticSolidMovedByCodeIsReportedWhereItIs) {
    GameObject& wall = Volume("wall", {0, 0, 10}, Vec3(1), false);
    Mover("runner", {0, 0, 0});
    Step();
    EXPECT_TRUE(TakeLog().empty());
    wall.transform().SetPosition({0, 0, 0.5f});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"wall+runner", "runner+wall"}));
}

// The world looks only at volumes whose transforms told it of a change: moves between steps, after a query
// has already brought the world up to date, through a parent written more than once, of a volume switched on
// under an object moved in the same frame, and shape, trigger or layer writes without a move, all count.
TEST_F(TriggerTest, EveryKindOfChangeBetweenStepsIsSeenAtTheNextStep) {
    Physics::IgnoreLayerCollision(0, 5, true);
    Volume("gate", {0, 0, 0});
    GameObject& carrier = scene.CreateObject("carrier");
    carrier.transform().SetPosition({-5, 0, 0});
    carrier.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
    // Placed in world coordinates at the carrier's own spot, so its offset from the carrier is
    // zero and the two move as one.
    GameObject& runner = Volume("runner", {-5, 0, 0}, Vec3(1), true, &carrier.transform());
    auto* box = runner.GetComponent<BoxCollider>();
    // The box at 9, 9, 9 meets nothing and the result is thrown away. What counts is that the
    // query brings the world up to date, after which later moves must still be noticed.
    auto query = [&] { (void)Physics::OverlapBox(scene, {9, 9, 9}, Vec3(0.1f), Quat(1, 0, 0, 0), ~0u); };
    struct Case {
        const char* what;
        std::function<void()> change;
        Lines reports;
    };
    // The cases run in order on one scene and each starts where the last one ended, so moving or
    // removing one changes what the rest should report.
    const Case cases[] = {
        {"a query, then the carrier moves in",
         [&] {
             query();
             carrier.transform().SetPosition({0, 0, 0});
         },
         {"gate+runner", "runner+gate"}},
        {"the carrier out, a query, the carrier back, out again",
         [&] {
             carrier.transform().SetPosition({-5, 0, 0});
             query();
             carrier.transform().SetPosition({0, 0, 0});
             carrier.transform().SetPosition({-5, 0, 0});
         },
         {"gate-runner", "runner-gate"}},
        {"the runner's centre reaches the gate",
         [&] {
             // Five units from the carrier at -5 puts the box at the gate without a transform
             // being written.
             box->center = {5, 0, 0};
         },
         {"gate+runner", "runner+gate"}},
        {"its layer no longer meets the gate's", [&] { runner.layer = 5; }, {}},
        {"back on its layer, switched off, the carrier moved and the runner on again",
         [&] {
             runner.layer = 0;
             box->SetEnabled(false);
             // Moved while its volume is off, so switching it on must use this pose and not the
             // one from before. The centre of 5 still brings the box to the gate, 0.1 above its
             // middle.
             carrier.transform().SetPosition({-5, 0.1f, 0});
             query();
             box->SetEnabled(true);
         },
         {"gate+runner", "runner+gate"}},
        {"the carrier turned half round",
         [&] {
             // Half a turn swings the offset of 5 to the other side, from world x = 0 to -10.
             carrier.transform().SetEulerAngles({0, 180, 0});
         },
         {"gate-runner", "runner-gate"}},
        {"the runner shrunk to nothing, then the carrier turned back",
         [&] {
             box->size = Vec3(0.01f);
             carrier.transform().SetEulerAngles({0, 0, 0});
         },
         {"gate+runner", "runner+gate"}},
    };
    Step();
    // The changes below are told from a start with the two apart; with a pair already open, later
    // failures would say nothing.
    ASSERT_TRUE(TakeLog().empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        Step();
        EXPECT_EQ(TakeLog(), c.reports);
    }
}

TEST_F(TriggerTest, BadLayerOrShapeIsReportedOnceAndTheVolumeKeepsWorking) {
    GameObject& gate = Volume("gate", {0, 0, 0});
    Mover("runner", {0, 0, 0});
    Step();
    EXPECT_EQ(TakeLog(), (Lines{"gate+runner", "runner+gate"}));
    gate.layer = 40;
    gate.GetComponent<BoxCollider>()->size = {std::nanf(""), 1, 1};
    // Both faults last for three steps but give one error each, so a bad value does not flood the
    // log.
    Step(3);
    // Stops the test if the count differs, because the next lines index into the list.
    ASSERT_EQ(Log::Errors().size(), 2u);
    EXPECT_NE(Log::Errors()[0].find("'gate' has layer 40"), std::string::npos);
    EXPECT_NE(Log::Errors()[1].find("not a finite number"), std::string::npos);
    // It acts as layer 0 with its last good size: the pair stays.
    EXPECT_TRUE(TakeLog().empty());
    // No lines would also fit a pair dropped in silence, so the count confirms that it is still
    // held.
    EXPECT_EQ(World().OverlapCount(), 1u);
}

// Many volumes wandering, jumping far, switched off and on and changing layer, step after step: what the
// reports say overlaps is always what an exact test of every pair says, however the world keeps its answers
// between steps.
TEST_F(TriggerTest, ReportsFollowAnExactTestOfEveryPairThroughAWanderingCrowd) {
    Physics::IgnoreLayerCollision(0, 5, true);
    std::vector<GameObject*> movers, all;  // the statics keep layer 0
    for (int i = 0; i < 12; ++i)
        all.push_back(&Volume("s" + std::to_string(i),
                              {static_cast<float>(i % 4) * 2.5f, 0, static_cast<float>(i / 4) * 2.5f},
                              {1.5f, 1, 1.0f + 0.2f * static_cast<float>(i % 3)}));
    for (int i = 0; i < 16; ++i) {
        GameObject& m =
            Mover("m" + std::to_string(i),
                  {static_cast<float>(i % 4) * 2.0f, 0, static_cast<float>(i / 4) * 2.0f}, {0.8f, 1, 0.6f});
        movers.push_back(&m);
        all.push_back(&m);
    }
    // A fixed seed makes the walk the same in each run, so a failure at some step can be repeated.
    uint32_t seed = 12345;
    auto next = [&](uint32_t n) {
        // Unsigned arithmetic wraps at 32 bits by definition. The low eight bits are shifted away
        // because they repeat after few calls in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    // The test's own picture of what overlaps, built from the reports alone. A pair is stored with
    // the lesser name first.
    std::set<std::pair<std::string, std::string>> reported;
    // Keeps that picture right where the world ends pairs without a report: a volume switched off
    // loses all its pairs, one on a new layer just those the layers now bar. It has to run after
    // the change and before the step, or the picture would keep pairs that get no leave line.
    auto endSilently = [&](GameObject& o, int layer) {
        std::erase_if(reported, [&](const auto& p) {
            if (p.first != o.name && p.second != o.name) return false;
            if (!o.GetComponent<BoxCollider>()->enabled()) return true;
            const std::string& other = p.first == o.name ? p.second : p.first;
            for (GameObject* g : all)
                if (g->name == other) return Physics::GetIgnoreLayerCollision(layer, g->layer);
            return false;
        });
    };
    for (int step = 0; step < 400; ++step) {
        for (GameObject* m : movers) {
            Transform& t = m->transform();
            // Of 40 draws, 0 to 2 are the rare events, 3 and 4 stand still and the other 35 take a
            // small step, so most pairs last over several steps.
            switch (next(40)) {
                case 0:  // a jump across the course
                    t.SetPosition({static_cast<float>(next(12)) - 2, 0, static_cast<float>(next(12)) - 2});
                    break;
                case 1:  // switched off, its pairs end without a report; switched on, they enter again
                    m->GetComponent<BoxCollider>()->SetEnabled(!m->GetComponent<BoxCollider>()->enabled());
                    // The layer passed here is not used: with the collider off, the helper drops
                    // the pairs before it looks at layers.
                    if (!m->GetComponent<BoxCollider>()->enabled()) endSilently(*m, 0);
                    break;
                case 2:  // pairs the new layer may not make end without a report
                    m->layer = m->layer == 0 ? 5 : 0;
                    endSilently(*m, m->layer);
                    break;
                case 3:
                case 4:
                    break;  // stands still
                default:
                    // Moves by -0.2 to 0.2 on x and z in tenths, and the turn below is -7, 0 or 7
                    // degrees.
                    t.SetPosition(t.position() + Vec3(0.1f * (static_cast<float>(next(5)) - 2), 0,
                                                      0.1f * (static_cast<float>(next(5)) - 2)));
                    t.SetRotation(t.rotation() *
                                  math::FromEuler({0, static_cast<float>(next(3)) * 7.0f - 7.0f, 0}));
            }
        }
        Step();
        for (const std::string& line : TakeLog()) {
            // The names are a letter and a number, so the first sign found is the one that splits
            // the line.
            size_t at = line.find_first_of("+-");
            std::string a = line.substr(0, at), b = line.substr(at + 1);
            if (a > b) continue;  // each pair hears twice; one line of it is enough
            if (line[at] == '+')
                EXPECT_TRUE(reported.insert({a, b}).second)
                    << "entered twice: " << line << " at step " << step;
            else
                EXPECT_EQ(reported.erase({a, b}), 1u)
                    << "left without entering: " << line << " at step " << step;
        }
        // Worked out anew from the 28 volumes without any memory of earlier steps, which makes it
        // a fair measure for a world that does keep some.
        std::set<std::pair<std::string, std::string>> exact;
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j) {
                GameObject &a = *all[i], &b = *all[j];
                auto *ca = a.GetComponent<BoxCollider>(), *cb = b.GetComponent<BoxCollider>();
                if (!ca->enabled() || !cb->enabled()) continue;
                // The pair rule in short: one side needs a body. Triggers need no test, since the
                // volumes made here are triggers.
                if (!a.GetComponent<RigidBody>() && !b.GetComponent<RigidBody>()) continue;
                if (!Physics::GetIgnoreLayerCollision(a.layer, b.layer) &&
                    ObbOverlap(ca->WorldBox(), cb->WorldBox()))
                    exact.insert(std::minmax(a.name, b.name));
            }
        // Stops at the first step that differs; later ones would just repeat the same error.
        ASSERT_EQ(reported, exact) << "at step " << step;
        // The reports can be right while the world still holds a stale pair, so its own count is
        // compared too.
        EXPECT_EQ(World().OverlapCount(), exact.size());
    }
}

}  // namespace
}  // namespace physics_test
