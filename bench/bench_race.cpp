// A full race: three floors and five AI racers with the autopilot at the player's joystick, and beside it a
// bare Bullet world holding the same shapes, moved to the poses the race recorded and stepped the same way.
// Run both side by side, e.g.
//   taskset -c 3 build/bench/bench_race --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// The program prints the ratio of the race step to each bare step; the reference is the bare world pairing
// what the race's trigger reports come from (BareWorldStep/3). It exits 1 when a race it measures did not
// start or ended before its timed steps did, or when that reference finds fewer touching pairs than the race
// found overlapping (a broken scene must not pass for a fast one).
#include "ai/Enemy.h"
#include "app/Autopilot.h"
#include "app/Race.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

constexpr int kLevel = 50;         // five AI racers on three floors
constexpr size_t kRacers = 5;      // AI racers of that level
constexpr int kWarmUpSteps = 250;  // 5 s in: racers spread out, trees falling, logs flying
constexpr float kStep = 0.02f;     // frame time equal to the fixed step: one physics step per frame

bool g_broken = false;  // a measured scene was not the race it should be

std::shared_ptr<const content::Content> Content() {
    static auto c =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    return c;
}

/// A level-50 race started by a tap and run through its warm-up. `Problem` says what is wrong with it, if
/// anything: a benchmark must not time a race that never started or one already over.
struct RaceInProgress {
    Scene scene;
    Joystick joystick;
    app::Autopilot pilot{joystick};

    RaceInProgress() {
        Log::Clear();
        Store::Current().SetInt(GameManager::SAVED_LEVEL, kLevel);
        Joystick::SetCurrent(&joystick);
        content::RegisterGameScene(scene, Content());
        scene.LoadScene(content::kGameScene);
        scene.beforeFixedStep = [this] { pilot.Step(scene); };
        scene.Frame(kStep);
        if (UIManager* ui = Singleton<UIManager>::Instance()) ui->StartGame();
        for (int i = 0; i < kWarmUpSteps; ++i) scene.Frame(kStep);
    }
    ~RaceInProgress() {
        scene.beforeFixedStep = nullptr;
        Joystick::SetCurrent(nullptr);
    }

    std::string Problem() const {
        if (!Log::Errors().empty()) return "the race logged an error: " + Log::Errors().front();
        UIManager* ui = Singleton<UIManager>::Instance();
        GameManager* gm = Singleton<GameManager>::Instance();
        if (!ui || &ui->scene() != &scene || !gm || &gm->scene() != &scene)
            return "the race's managers are not registered (another scene holds them)";
        if (!ui->LevelStarted) return "the start tap did not start the race";
        if (gm->isGameOver) return "the race is already over";
        LevelGenerator* lg = gm->levelGenerator.Get();
        if (!lg || lg->SpawnedEnemies.size() != kRacers) return "the race does not have its five AI racers";
        Player* player = gm->player.Get();
        if (!player || player->Ended) return "the player has already finished";
        return {};
    }
};

/// The timed window: from the warm-up to three quarters of the way to the autopilot's finish, found by
/// running the race once (tuning the levels moves the finish, and a window past it would time a course at
/// rest).
int TimedSteps() {
    static const int steps = [] {
        auto previous = Store::SetCurrent(Store::OpenInMemory());
        int ran = 0;
        {
            RaceInProgress race;
            constexpr int kLimit = 30000;  // 10 minutes of game time
            while (race.Problem().empty() && ran < kLimit) {
                race.scene.Frame(kStep);
                ++ran;
            }
        }
        Store::SetCurrent(std::move(previous));
        return ran * 3 / 4;
    }();
    return steps;
}

bool Check(benchmark::State& state, const RaceInProgress& race, const char* when) {
    std::string problem = race.Problem();
    if (problem.empty()) return true;
    g_broken = true;
    state.SkipWithError((std::string("broken race ") + when + ": " + problem).c_str());
    return false;
}

/// One fixed step of a race in full swing.
void FullRaceStep(benchmark::State& state) {
    const int timedSteps = TimedSteps();  // before this race is built: its managers are single
    auto previous = Store::SetCurrent(Store::OpenInMemory());
    auto race = std::make_unique<RaceInProgress>();
    if (!Check(state, *race, "after its warm-up")) {
        race.reset();
        Store::SetCurrent(std::move(previous));
        return;
    }
    int steps = 0;
    for (auto _ : state) {
        race->scene.Frame(kStep);
        if (++steps == timedSteps) {  // keep measuring mid-race rather than a finished course
            state.PauseTiming();
            if (!Check(state, *race, "at the end of its timed steps")) break;
            race.reset();  // the old race goes before the next one is built: its managers are single
            race = std::make_unique<RaceInProgress>();
            if (!Check(state, *race, "after its warm-up")) break;
            steps = 0;
            state.ResumeTiming();
        }
    }
    if (steps > 0 && race) Check(state, *race, "at the end of the measurement");
    race.reset();
    Store::SetCurrent(std::move(previous));
}
BENCHMARK(FullRaceStep)->Unit(benchmark::kMicrosecond);

/// The shapes of the race's physics world after each of its timed steps.
struct RecordedRace {
    std::vector<PhysicsWorld::Shape> start;                   // after the warm-up
    std::vector<std::vector<PhysicsWorld::Shape>> afterStep;  // one list per timed step
    int64_t overlaps = 0;  // the race's overlapping volume pairs, summed over its timed steps
    bool ok = false;
    std::string problem;
};

const RecordedRace& Recording() {
    static const RecordedRace recorded = [] {
        RecordedRace r;
        const int timedSteps = TimedSteps();  // before this race is built: its managers are single
        auto previous = Store::SetCurrent(Store::OpenInMemory());
        {
            RaceInProgress race;
            r.problem = race.Problem();
            PhysicsWorld& world = race.scene.System<PhysicsWorld>();
            r.start = world.Shapes();
            for (int i = 0; i < timedSteps && r.problem.empty(); ++i) {
                race.scene.Frame(kStep);
                r.afterStep.push_back(world.Shapes());
                r.overlaps += static_cast<int64_t>(world.OverlapCount());
            }
            if (r.problem.empty()) r.problem = race.Problem();
        }
        Store::SetCurrent(std::move(previous));
        r.ok = r.problem.empty();
        return r;
    }();
    return recorded;
}

btTransform Pose(const PhysicsWorld::Shape& s) {
    return btTransform(btQuaternion(s.rotation.x, s.rotation.y, s.rotation.z, s.rotation.w),
                       btVector3(s.position.x, s.position.y, s.position.z));
}

/// A plain Bullet world with the race's shapes: static solids and triggers as static objects, the volumes
/// of moving bodies and the racers' capsules as kinematic objects; triggers take no contact response. Each
/// step puts what the race added, removed or moved in place, then steps the world once as the game does.
/// What meets what:
///   kBulletDefault  Bullet's own filtering, where nothing static or kinematic meets: the floor under any
///                   world holding these shapes;
///   kVolumePairs    the volumes of moving bodies meet every volume, as the game's trigger pairs do (Bullet
///                   works out their contacts where the game tests box overlap); racer capsules meet nothing;
///   kEverything     every moving shape, racer capsules too, meets everything;
///   kTriggerPairs   exactly the pairs the race's trigger reports come from: a moving volume with a trigger,
///   on
///                   layers that meet, sorted out by a Bullet overlap filter before any contact is worked
///                   out. Bullet then finds which of them touch, as the game's exact box test does: the bare
///                   world that does the race's pair work and no more.
enum Meeting { kBulletDefault, kVolumePairs, kEverything, kTriggerPairs };

/// What the trigger-pair filter knows of a shape, through its object's user pointer.
struct PairInfo {
    bool paired = false;  // racer capsules are swept by the game, not paired
    bool moving = false, trigger = false;
    int layer = 0;
    uint64_t object = 0, body = 0;
};

struct TriggerPairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const auto& a = *static_cast<const PairInfo*>(
            static_cast<btCollisionObject*>(p0->m_clientObject)->getUserPointer());
        const auto& b = *static_cast<const PairInfo*>(
            static_cast<btCollisionObject*>(p1->m_clientObject)->getUserPointer());
        if (!a.paired || !b.paired || a.object == b.object) return false;
        if (!a.moving && !b.moving) return false;
        if (a.body != 0 && a.body == b.body) return false;
        if (!a.trigger && !b.trigger) return false;
        return (Physics::CollisionMaskOf(a.layer) >> b.layer) & 1u;
    }
};

class BareWorld {
public:
    BareWorld(const RecordedRace& race, Meeting meeting) : m_meeting(meeting) {
        m_dynamics.setForceUpdateAllAabbs(false);
        m_dynamics.setGravity(btVector3(0, -9.81f, 0));
        m_broadphase.setVelocityPrediction(0.5f);
        if (meeting == kTriggerPairs)
            m_broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_filter);
        std::vector<Op> initial;
        std::map<uint64_t, PhysicsWorld::Shape> now;
        for (const auto& s : race.start) {
            now[s.key] = s;
            initial.push_back({Op::Add, SlotOf(s), Pose(s)});
        }
        m_initial = std::move(initial);
        for (const auto& list : race.afterStep) {
            std::vector<Op> ops;
            std::map<uint64_t, PhysicsWorld::Shape> next;
            for (const auto& s : list) {
                next[s.key] = s;
                auto it = now.find(s.key);
                if (it == now.end())
                    ops.push_back({Op::Add, SlotOf(s), Pose(s)});
                else if (it->second.position != s.position || it->second.rotation != s.rotation)
                    ops.push_back({Op::Move, SlotOf(s), Pose(s)});
            }
            for (const auto& [key, s] : now)
                if (!next.count(key)) ops.push_back({Op::Remove, SlotOf(s), btTransform::getIdentity()});
            m_steps.push_back(std::move(ops));
            now = std::move(next);
        }
        Reset();
    }

    ~BareWorld() {
        for (auto& slot : m_slots)
            if (slot.inWorld) m_dynamics.removeCollisionObject(slot.object.get());
    }

    /// Back to the shapes as they stood after the warm-up.
    void Reset() {
        for (auto& slot : m_slots)
            if (slot.inWorld) {
                m_dynamics.removeCollisionObject(slot.object.get());
                slot.inWorld = false;
            }
        Apply(m_initial);
        m_next = 0;
    }

    size_t Steps() const { return m_steps.size(); }

    /// One recorded step; returns the trigger and contact pairs Bullet found touching.
    int Step() {
        Apply(m_steps[m_next++]);
        m_dynamics.stepSimulation(kStep, 0, kStep);
        int touching = 0;
        for (int i = 0; i < m_dispatcher.getNumManifolds(); ++i)
            if (m_dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) ++touching;
        return touching;
    }

private:
    struct Slot {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object;
        std::unique_ptr<PairInfo> info;
        bool moving = false;
        bool inWorld = false;
        int group = 0, mask = 0;  // broadphase filter, unless the world has an overlap filter
    };
    struct Op {
        enum Kind { Add, Remove, Move } kind;
        size_t slot;
        btTransform pose;
    };

    size_t SlotOf(const PhysicsWorld::Shape& s) {
        auto [it, fresh] = m_slotOfKey.try_emplace(s.key, m_slots.size());
        if (!fresh) return it->second;
        using Kind = PhysicsWorld::Shape::Kind;
        Slot slot;
        if (s.kind == Kind::Racer) {
            slot.shape = std::make_unique<btCapsuleShape>(s.radius, s.height);
        } else {
            Vec3 half = glm::max(glm::abs(s.halfExtents), Vec3(0.001f));
            slot.shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
        }
        slot.object = std::make_unique<btCollisionObject>();
        slot.object->setCollisionShape(slot.shape.get());
        slot.object->setUserIndex(s.layer);
        slot.moving = s.kind == Kind::MovingSolid || s.kind == Kind::MovingTrigger || s.kind == Kind::Racer;
        int flags =
            slot.moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (s.kind == Kind::StaticTrigger || s.kind == Kind::MovingTrigger)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        slot.object->setCollisionFlags(flags);
        if (slot.moving) slot.object->setActivationState(DISABLE_DEACTIVATION);
        slot.info = std::make_unique<PairInfo>(PairInfo{
            s.kind != Kind::Racer, slot.moving,
            s.kind == Kind::StaticTrigger || s.kind == Kind::MovingTrigger, s.layer, s.object, s.body});
        slot.object->setUserPointer(slot.info.get());
        using Proxy = btBroadphaseProxy;
        // Bullet's default for static and kinematic objects: they meet only dynamic ones.
        slot.group = Proxy::StaticFilter;
        slot.mask = Proxy::AllFilter ^ Proxy::StaticFilter;
        if (m_meeting == kEverything && slot.moving) {
            slot.group = Proxy::KinematicFilter;
            slot.mask = Proxy::AllFilter;
        } else if (m_meeting == kVolumePairs) {
            if (s.kind == Kind::Racer) {
                slot.group = Proxy::CharacterFilter;
                slot.mask = 0;
            } else if (slot.moving) {
                slot.group = Proxy::KinematicFilter;
                slot.mask = Proxy::AllFilter;
            } else {
                slot.mask = Proxy::KinematicFilter;
            }
        }
        m_slots.push_back(std::move(slot));
        return it->second;
    }

    void Apply(const std::vector<Op>& ops) {
        for (const Op& op : ops) {
            Slot& slot = m_slots[op.slot];
            btCollisionObject* o = slot.object.get();
            switch (op.kind) {
                case Op::Add:
                    o->setWorldTransform(op.pose);
                    o->setInterpolationWorldTransform(op.pose);
                    m_dynamics.addCollisionObject(o, slot.group, slot.mask);
                    slot.inWorld = true;
                    break;
                case Op::Remove:
                    m_dynamics.removeCollisionObject(o);
                    slot.inWorld = false;
                    break;
                case Op::Move:
                    o->setWorldTransform(op.pose);
                    o->setInterpolationWorldTransform(op.pose);
                    if (!slot.moving)
                        m_dynamics.updateSingleAabb(o);  // active ones are refreshed by the step
                    break;
            }
        }
    }

    Meeting m_meeting;
    TriggerPairFilter m_filter;  // before the world that points at it
    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher{&m_config};
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    btDiscreteDynamicsWorld m_dynamics{&m_dispatcher, &m_broadphase, &m_solver, &m_config};
    std::vector<Slot> m_slots;
    std::map<uint64_t, size_t> m_slotOfKey;
    std::vector<Op> m_initial;
    std::vector<std::vector<Op>> m_steps;
    size_t m_next = 0;
};

/// One step of the bare Bullet world replaying the recorded race; the argument says what meets what.
void BareWorldStep(benchmark::State& state) {
    const RecordedRace& race = Recording();
    if (!race.ok) {
        g_broken = true;
        state.SkipWithError(("broken race while recording: " + race.problem).c_str());
        return;
    }
    BareWorld world(race, static_cast<Meeting>(state.range(0)));
    int64_t touching = 0;
    size_t steps = 0;
    for (auto _ : state) {
        touching += world.Step();
        if (++steps == world.Steps()) {  // played through: back to the start of the recording
            state.PauseTiming();
            world.Reset();
            steps = 0;
            state.ResumeTiming();
        }
    }
    state.counters["touching/step"] =
        benchmark::Counter(static_cast<double>(touching), benchmark::Counter::kAvgIterations);
    // The reference must find what the race found, or its time means nothing. Bullet counts a little more:
    // its contacts keep a margin, and a contact lasts until the boxes are a little apart.
    const double raceOverlaps =
        static_cast<double>(race.overlaps) / static_cast<double>(std::max<size_t>(race.afterStep.size(), 1));
    const double found =
        static_cast<double>(touching) / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    if (state.range(0) == kTriggerPairs && found < 0.9 * raceOverlaps) {
        g_broken = true;
        state.SkipWithError(("the bare world found " + std::to_string(found) +
                             " touching pairs a step, the race " + std::to_string(raceOverlaps) +
                             ": it does not hold the race's pairs")
                                .c_str());
    }
    state.counters["shapes"] = static_cast<double>(race.start.size());
    state.counters["race_overlaps/step"] = raceOverlaps;  // to hold against touching/step
}
BENCHMARK(BareWorldStep)
    ->Arg(kBulletDefault)
    ->Arg(kVolumePairs)
    ->Arg(kEverything)
    ->Arg(kTriggerPairs)
    ->Unit(benchmark::kMicrosecond);

/// Whole headless races from the start tap to the game over; reports game seconds per wall second.
void HeadlessRaceSpeed(benchmark::State& state) {
    auto previous = Store::SetCurrent(Store::OpenInMemory());
    double gameSeconds = 0, wallSeconds = 0;
    for (auto _ : state) {
        Store::Current().SetInt(GameManager::SAVED_LEVEL, kLevel);
        Scene scene;
        content::RegisterGameScene(scene, Content());
        scene.LoadScene(content::kGameScene);
        auto start = std::chrono::steady_clock::now();
        app::RaceResult r = app::PlayRace(scene, app::RaceSetup{});
        wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        gameSeconds += scene.time();
        if (!r.finished) {
            g_broken = true;
            state.SkipWithError("broken race: it did not finish");
            break;
        }
    }
    state.counters["game_s_per_wall_s"] = gameSeconds / wallSeconds;
    Store::SetCurrent(std::move(previous));
}
BENCHMARK(HeadlessRaceSpeed)->Unit(benchmark::kMillisecond);

/// The console report, keeping each benchmark's time per step (the median when repeated) for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.benchmark_name();
            bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            if (r.run_type == Run::RT_Aggregate && !median) continue;
            std::string base = median ? name.substr(0, name.rfind('_')) : name;
            // A median overrides single runs; single runs are kept when nothing is repeated.
            if (median || !m_median.count(base)) {
                m_time[base] = r.GetAdjustedRealTime();
                if (median) m_median[base] = true;
            }
        }
    }
    void PrintRatio() const {
        auto race = m_time.find("FullRaceStep");
        if (race == m_time.end()) return;
        static const std::pair<const char*, const char*> kBare[] = {
            {"BareWorldStep/3", "the race's trigger pairs: the reference"},
            {"BareWorldStep/0", "Bullet's default filtering: no pair work at all"},
            {"BareWorldStep/1", "every moving volume meets every volume"},
            {"BareWorldStep/2", "everything meets everything"},
        };
        for (const auto& [bare, what] : kBare) {
            auto it = m_time.find(bare);
            if (it == m_time.end() || it->second <= 0) continue;
            bool medians = m_median.count("FullRaceStep") && m_median.count(bare);
            std::printf("FullRaceStep / %s (%s; %s): %.3f us / %.3f us = %.2fx\n", bare, what,
                        medians ? "medians" : "single runs", race->second, it->second,
                        race->second / it->second);
        }
    }

private:
    std::map<std::string, double> m_time;
    std::map<std::string, bool> m_median;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    if (g_broken) {
        std::fprintf(stderr, "bench_race: FAILED: a measured race was broken (see the errors above)\n");
        return 1;
    }
    return 0;
}
