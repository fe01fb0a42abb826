// A full race: three floors and five AI racers with the autopilot at the player's joystick, its physics step
// timed stage by stage, and beside it three references replaying the race's recorded physics world in plain
// Bullet, each doing one stage's work and no more: the trigger pair work (PairWorkReference), the rigid
// bodies (RigidBodyReference) and the racer sweeps (RacerMoveReference). Run them side by side, e.g.
//   taskset -c 3 build/bench/bench_race --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// The program prints each stage beside its reference and their ratio, and the whole step against the pair
// work. It exits 1 when a race it measures did not start or ended before its timed steps did, or when a
// reference, played through the whole recording, does not find what the race found (a broken scene or a
// reference doing other work must not pass for a fast one).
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
#include "platform/physics/Obb.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/store/Store.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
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

/// Where the race's physics step goes, from the world's stage hook: the same race as FullRaceStep, with a
/// clock read at the start of each physics step and after each of its stages. The reads cost a little, so the
/// whole step is timed clean by FullRaceStep and these times stand beside it.
struct StageClock {
    using Clock = std::chrono::steady_clock;
    Clock::time_point last;
    double seconds[8] = {};  // by PhysicsWorld::Stage

    static void Done(void* context, PhysicsWorld::Stage done) {
        auto* self = static_cast<StageClock*>(context);
        Clock::time_point now = Clock::now();
        if (done != PhysicsWorld::Stage::Start)
            self->seconds[static_cast<int>(done)] += std::chrono::duration<double>(now - self->last).count();
        self->last = now;
    }
    double Of(std::initializer_list<PhysicsWorld::Stage> stages) const {
        double sum = 0;
        for (PhysicsWorld::Stage st : stages) sum += seconds[static_cast<int>(st)];
        return sum;
    }
};

void FullRaceStages(benchmark::State& state) {
    using Stage = PhysicsWorld::Stage;
    const int timedSteps = TimedSteps();
    auto previous = Store::SetCurrent(Store::OpenInMemory());
    StageClock clock;
    double stepSeconds = 0;
    auto race = std::make_unique<RaceInProgress>();
    race->scene.System<PhysicsWorld>().SetStageHook(&StageClock::Done, &clock);
    if (!Check(state, *race, "after its warm-up")) {
        race.reset();
        Store::SetCurrent(std::move(previous));
        return;
    }
    int steps = 0;
    for (auto _ : state) {
        auto start = StageClock::Clock::now();
        race->scene.Frame(kStep);
        stepSeconds += std::chrono::duration<double>(StageClock::Clock::now() - start).count();
        if (++steps == timedSteps) {
            state.PauseTiming();
            if (!Check(state, *race, "at the end of its timed steps")) break;
            race.reset();
            race = std::make_unique<RaceInProgress>();
            race->scene.System<PhysicsWorld>().SetStageHook(&StageClock::Done, &clock);
            if (!Check(state, *race, "after its warm-up")) break;
            steps = 0;
            state.ResumeTiming();
        }
    }
    if (steps > 0 && race) Check(state, *race, "at the end of the measurement");
    race.reset();
    Store::SetCurrent(std::move(previous));
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double physics = clock.Of({Stage::Sync, Stage::RacerMoves, Stage::RigidBodies, Stage::WriteBack,
                                     Stage::Bounds, Stage::Reports, Stage::Delivery});
    state.counters["trigger_us"] = 1e6 * clock.Of({Stage::Bounds, Stage::Reports}) / n;
    state.counters["rigid_us"] = 1e6 * clock.Of({Stage::RigidBodies}) / n;
    state.counters["racer_us"] = 1e6 * clock.Of({Stage::RacerMoves}) / n;
    state.counters["sync_delivery_us"] = 1e6 * clock.Of({Stage::Sync, Stage::WriteBack, Stage::Delivery}) / n;
    state.counters["other_us"] = 1e6 * (stepSeconds - physics) / n;
}
BENCHMARK(FullRaceStages)->Unit(benchmark::kMicrosecond);

/// The race's physics world after each of its timed steps, and what the race found in it.
struct RecordedRace {
    using Shapes = std::vector<PhysicsWorld::Shape>;
    using Bodies = std::vector<PhysicsWorld::Body>;
    Shapes start;                                               // after the warm-up
    Bodies startBodies;                                         // after the warm-up
    std::vector<Shapes> afterStep;                              // one list per timed step
    std::vector<Bodies> bodiesAfterStep;                        // one list per timed step
    std::vector<std::vector<PhysicsWorld::RacerSweep>> sweeps;  // the racer sweeps of each timed step
    // Summed over the timed steps:
    int64_t overlaps = 0;     // overlapping volume pairs
    int64_t contacts = 0;     // contact manifolds with a contact
    int64_t awakeBodies = 0;  // dynamic bodies awake
    int64_t sweepHits = 0;    // racer sweeps that hit
    bool ok = false;
    std::string problem;

    double PerStep(int64_t sum) const {
        return static_cast<double>(sum) / static_cast<double>(std::max<size_t>(afterStep.size(), 1));
    }
};

int64_t AwakeDynamic(const RecordedRace::Bodies& bodies) {
    int64_t n = 0;
    for (const auto& b : bodies)
        if (!b.kinematic && !b.sleeping) ++n;
    return n;
}

void RecordSweep(void* context, const PhysicsWorld::RacerSweep& sweep) {
    static_cast<std::vector<PhysicsWorld::RacerSweep>*>(context)->push_back(sweep);
}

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
            r.startBodies = world.Bodies();
            std::vector<PhysicsWorld::RacerSweep> sweeps;
            world.SetSweepHook(&RecordSweep, &sweeps);
            for (int i = 0; i < timedSteps && r.problem.empty(); ++i) {
                sweeps.clear();
                race.scene.Frame(kStep);
                r.afterStep.push_back(world.Shapes());
                r.bodiesAfterStep.push_back(world.Bodies());
                for (const auto& s : sweeps) r.sweepHits += s.hit ? 1 : 0;
                r.sweeps.push_back(sweeps);
                r.overlaps += static_cast<int64_t>(world.OverlapCount());
                r.contacts += static_cast<int64_t>(world.ContactCount());
                r.awakeBodies += AwakeDynamic(r.bodiesAfterStep.back());
            }
            world.SetSweepHook(nullptr, nullptr);
            if (r.problem.empty()) r.problem = race.Problem();
        }
        Store::SetCurrent(std::move(previous));
        r.ok = r.problem.empty();
        return r;
    }();
    return recorded;
}

btTransform Pose(const Vec3& position, const Quat& rotation) {
    return btTransform(btQuaternion(rotation.x, rotation.y, rotation.z, rotation.w),
                       btVector3(position.x, position.y, position.z));
}
btTransform Pose(const PhysicsWorld::Shape& s) { return Pose(s.position, s.rotation); }
btTransform Pose(const PhysicsWorld::Body& b) { return Pose(b.position, b.rotation); }
btVector3 Bt(const Vec3& v) { return {v.x, v.y, v.z}; }

/// What changed from one list of a recording to the next: each item by its key, added, moved (any field
/// differs) or removed. `Key` and `Same` read the item.
template <typename Item>
struct Change {
    enum Kind { Add, Remove, Move } kind;
    Item item;
};
template <typename Item, typename KeyOf, typename SameAs>
std::vector<std::vector<Change<Item>>> Changes(const std::vector<Item>& start,
                                               const std::vector<std::vector<Item>>& steps, KeyOf key,
                                               SameAs same) {
    std::vector<std::vector<Change<Item>>> out;
    std::map<uint64_t, Item> now;
    for (const Item& s : start) now[key(s)] = s;
    for (const auto& list : steps) {
        std::vector<Change<Item>> changes;
        std::map<uint64_t, Item> next;
        for (const Item& s : list) {
            next[key(s)] = s;
            auto it = now.find(key(s));
            if (it == now.end())
                changes.push_back({Change<Item>::Add, s});
            else if (!same(it->second, s))
                changes.push_back({Change<Item>::Move, s});
        }
        for (const auto& [k, s] : now)
            if (!next.count(k)) changes.push_back({Change<Item>::Remove, s});
        out.push_back(std::move(changes));
        now = std::move(next);
    }
    return out;
}

using ShapeKind = PhysicsWorld::Shape::Kind;

uint64_t ShapeKey(const PhysicsWorld::Shape& s) { return s.key; }
bool SamePlace(const PhysicsWorld::Shape& a, const PhysicsWorld::Shape& b) {
    return a.position == b.position && a.rotation == b.rotation && a.body == b.body && a.kind == b.kind;
}

/// The pairs the race's trigger reports come from: two volumes of different objects and bodies, at least one
/// moving, at least one a trigger, on layers that meet (the game's own rule, read from the same layer
/// matrix).
struct VolumeInfo {
    bool moving = false, trigger = false;
    int layer = 0;
    uint64_t object = 0, body = 0;
};
bool MayPair(const VolumeInfo& a, const VolumeInfo& b) {
    if (a.object == b.object) return false;
    if (!a.moving && !b.moving) return false;
    if (a.body != 0 && a.body == b.body) return false;
    if (!a.trigger && !b.trigger) return false;
    return (Physics::CollisionMaskOf(a.layer) >> b.layer) & 1u;
}

/// A reference replaying the recording: Reset goes back to the warm-up, Step plays the next recorded step and
/// returns what it found (its count to hold against the race's). Checked below over the whole recording,
/// whatever the benchmark's iterations.
template <typename Reference, typename AfterPass = void (*)()>
bool CheckedAgainstRace(
    benchmark::State& state, Reference& ref, double raceAverage, double tolerance, const char* what,
    AfterPass afterPass = [] {}) {
    ref.Reset();
    int64_t sum = 0;
    for (size_t i = 0; i < ref.Steps(); ++i) sum += ref.Step();
    afterPass();  // before the reset: what else the pass counted
    ref.Reset();
    const double found = static_cast<double>(sum) / static_cast<double>(std::max<size_t>(ref.Steps(), 1));
    state.counters[std::string(what) + "/step"] = found;
    state.counters[std::string("race_") + what + "/step"] = raceAverage;
    if (std::abs(found - raceAverage) <= tolerance * raceAverage) return true;
    g_broken = true;
    state.SkipWithError(("the reference found " + std::to_string(found) + " " + what + " a step, the race " +
                         std::to_string(raceAverage) + ": it does not do the race's work")
                            .c_str());
    return false;
}

template <typename Reference>
void Replay(benchmark::State& state, Reference& ref) {
    int64_t found = 0;
    size_t steps = 0;
    for (auto _ : state) {
        found += ref.Step();
        if (++steps == ref.Steps()) {  // played through: back to the start of the recording
            state.PauseTiming();
            ref.Reset();
            steps = 0;
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(found);
}

bool RecordingOk(benchmark::State& state, const RecordedRace& race) {
    if (race.ok) return true;
    g_broken = true;
    state.SkipWithError(("broken race while recording: " + race.problem).c_str());
    return false;
}

/// The race's pair work and no more: a bare btDbvtBroadphase holding every volume, with the game's pair rule
/// as its overlap filter and the game's velocity prediction; each step sets bounds only for the volumes that
/// were added or moved (nothing else is touched, so the statics stay asleep), lets the broadphase find its
/// pairs, and puts every candidate pair through the exact box test. Nothing is kept from one step to the
/// next but the broadphase itself.
class PairWork {
public:
    explicit PairWork(const RecordedRace& race) {
        m_broadphase.setVelocityPrediction(0.5f);
        m_broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&m_filter);
        for (const auto& s : race.start)
            if (s.kind != ShapeKind::Racer) m_initial.push_back({Change<PhysicsWorld::Shape>::Add, s});
        for (auto& changes : Changes(race.start, race.afterStep, ShapeKey, SamePlace)) {
            std::erase_if(changes, [](const auto& c) { return c.item.kind == ShapeKind::Racer; });
            m_steps.push_back(std::move(changes));
        }
        Reset();
    }
    ~PairWork() { Clear(); }
    PairWork(const PairWork&) = delete;
    PairWork& operator=(const PairWork&) = delete;

    void Reset() {
        Clear();
        Apply(m_initial);
        m_broadphase.calculateOverlappingPairs(nullptr);
        m_next = 0;
    }
    size_t Steps() const { return m_steps.size(); }

    /// One recorded step; returns the candidate pairs whose boxes overlap.
    int Step() {
        Apply(m_steps[m_next++]);
        m_broadphase.calculateOverlappingPairs(nullptr);
        int touching = 0;
        btBroadphasePairArray& all = m_broadphase.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < all.size(); ++i) {
            const auto& a = *static_cast<const Volume*>(all[i].m_pProxy0->m_clientObject);
            const auto& b = *static_cast<const Volume*>(all[i].m_pProxy1->m_clientObject);
            bool apart = a.max.x < b.min.x || b.max.x < a.min.x || a.max.y < b.min.y || b.max.y < a.min.y ||
                         a.max.z < b.min.z || b.max.z < a.min.z;
            if (!apart && ObbOverlap(a.box, b.box)) ++touching;
        }
        return touching;
    }

private:
    struct Volume {
        VolumeInfo info;
        Obb box;
        Vec3 min{0}, max{0};
        btBroadphaseProxy* proxy = nullptr;
    };
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            return MayPair(static_cast<const Volume*>(p0->m_clientObject)->info,
                           static_cast<const Volume*>(p1->m_clientObject)->info);
        }
    };

    void Clear() {
        for (auto& [key, v] : m_volumes)
            if (v.proxy) m_broadphase.destroyProxy(v.proxy, nullptr);
        m_volumes.clear();
    }

    void Apply(const std::vector<Change<PhysicsWorld::Shape>>& changes) {
        using C = Change<PhysicsWorld::Shape>;
        for (const C& c : changes) {
            const PhysicsWorld::Shape& s = c.item;
            if (c.kind == C::Remove) {
                auto it = m_volumes.find(s.key);
                m_broadphase.destroyProxy(it->second.proxy, nullptr);
                m_volumes.erase(it);
                continue;
            }
            Volume& v = m_volumes[s.key];
            v.info = {s.body != 0, s.kind == ShapeKind::StaticTrigger || s.kind == ShapeKind::MovingTrigger,
                      s.layer, s.object, s.body};
            v.box = Obb::FromPose(s.position, s.rotation, s.halfExtents);
            v.box.Bounds(v.min, v.max);
            if (v.proxy)
                m_broadphase.setAabb(v.proxy, Bt(v.min), Bt(v.max), nullptr);
            else
                v.proxy = m_broadphase.createProxy(Bt(v.min), Bt(v.max), BOX_SHAPE_PROXYTYPE, &v,
                                                   btBroadphaseProxy::DefaultFilter,
                                                   btBroadphaseProxy::AllFilter, nullptr);
        }
    }

    Filter m_filter;  // before the broadphase that points at it
    btDbvtBroadphase m_broadphase;
    std::unordered_map<uint64_t, Volume> m_volumes;  // stable addresses: proxies point at them
    std::vector<Change<PhysicsWorld::Shape>> m_initial;
    std::vector<std::vector<Change<PhysicsWorld::Shape>>> m_steps;
    size_t m_next = 0;
};

void PairWorkReference(benchmark::State& state) {
    const RecordedRace& race = Recording();
    if (!RecordingOk(state, race)) return;
    PairWork ref(race);
    // The same test on the same boxes: the counts differ only where a box moved between the race's bounds
    // update and the recording (a volume moved by a trigger's report).
    if (!CheckedAgainstRace(state, ref, race.PerStep(race.overlaps), 0.03, "touching")) return;
    Replay(state, ref);
    state.counters["shapes"] = static_cast<double>(race.start.size());
}
BENCHMARK(PairWorkReference)->Unit(benchmark::kMicrosecond);

/// The race's rigid bodies in a bare btDiscreteDynamicsWorld: the static solids (asleep, as Bullet puts
/// static bodies), every rigid body with its solids as a compound, and the racers' capsules as kinematic
/// bodies, paired by the game's rule (the layer matrix, nothing between two bodies that cannot move each
/// other). Each step puts the static solids, kinematic bodies and capsules where the race had them, puts each
/// dynamic body back to the state the race had it in before the step (so both step the same state, however
/// Bullet's answers drift), and steps the world once as the game does.
class RigidBodies {
public:
    explicit RigidBodies(const RecordedRace& race) {
        m_dynamics.setForceUpdateAllAabbs(false);
        m_dynamics.setGravity(btVector3(0, -9.81f, 0));
        m_dynamics.getPairCache()->setOverlapFilterCallback(&m_filter);
        m_broadphase.setVelocityPrediction(0.5f);
        auto solid = [](const PhysicsWorld::Shape& s) {
            return s.kind == ShapeKind::StaticSolid || s.kind == ShapeKind::Racer;
        };
        std::vector<PhysicsWorld::Shape> start;
        std::vector<std::vector<PhysicsWorld::Shape>> steps;
        std::copy_if(race.start.begin(), race.start.end(), std::back_inserter(start), solid);
        for (const auto& list : race.afterStep) {
            steps.emplace_back();
            std::copy_if(list.begin(), list.end(), std::back_inserter(steps.back()), solid);
        }
        for (const auto& s : start) m_initialSolids.push_back({Change<PhysicsWorld::Shape>::Add, s});
        m_solidSteps = Changes(start, steps, ShapeKey, SamePlace);
        // A body is added again whenever its solids change.
        auto children = [](const std::vector<PhysicsWorld::Shape>& shapes) {
            std::map<uint64_t, std::vector<PhysicsWorld::Shape>> out;
            for (const auto& s : shapes)
                if (s.kind == ShapeKind::MovingSolid) out[s.body].push_back(s);
            return out;
        };
        auto made = [&](const PhysicsWorld::Body& b, const std::vector<PhysicsWorld::Shape>& kids) {
            BodyState st{b, {}};
            btTransform inverse = Pose(b).inverse();
            for (const auto& s : kids) st.children.push_back({inverse * Pose(s), s.halfExtents});
            return st;
        };
        auto startChildren = children(race.start);
        for (const auto& b : race.startBodies) m_initialBodies.push_back(made(b, startChildren[b.key]));
        std::map<uint64_t, size_t> childCount;
        for (const auto& [key, kids] : startChildren) childCount[key] = kids.size();
        const RecordedRace::Bodies* before = &race.startBodies;
        for (size_t i = 0; i < race.afterStep.size(); ++i) {
            const auto& after = race.bodiesAfterStep[i];
            auto kids = children(race.afterStep[i]);
            BodySteps step;
            std::map<uint64_t, const PhysicsWorld::Body*> was;
            for (const auto& b : *before) was[b.key] = &b;
            std::map<uint64_t, bool> is;
            for (const auto& b : after) {
                is[b.key] = true;
                auto it = was.find(b.key);
                bool fresh = it == was.end() || childCount[b.key] != kids[b.key].size() ||
                             it->second->kinematic != b.kinematic;
                if (fresh) {
                    if (it != was.end()) step.removed.push_back(b.key);
                    step.added.push_back(made(b, kids[b.key]));
                    childCount[b.key] = kids[b.key].size();
                } else if (b.kinematic) {
                    if (Pose(b).getOrigin() != Pose(*it->second).getOrigin() ||
                        Pose(b).getRotation() != Pose(*it->second).getRotation())
                        step.placed.push_back(b);
                } else {
                    step.restored.push_back(*it->second);
                }
            }
            for (const auto& b : *before)
                if (!is.count(b.key)) step.removed.push_back(b.key);
            m_bodySteps.push_back(std::move(step));
            before = &after;
        }
        Reset();
    }
    ~RigidBodies() { Clear(); }
    RigidBodies(const RigidBodies&) = delete;
    RigidBodies& operator=(const RigidBodies&) = delete;

    void Reset() {
        Clear();
        ApplySolids(m_initialSolids);
        for (const BodyState& b : m_initialBodies) AddBody(b);
        m_next = 0;
        m_contacts = 0;
    }
    size_t Steps() const { return m_solidSteps.size(); }

    /// One recorded step; returns the dynamic bodies awake after it (its contact manifolds holding a contact
    /// are summed in Contacts).
    int Step() {
        ApplySolids(m_solidSteps[m_next]);
        const BodySteps& step = m_bodySteps[m_next++];
        for (uint64_t key : step.removed) RemoveBody(key);
        for (const BodyState& b : step.added) AddBody(b);
        for (const PhysicsWorld::Body& b : step.placed) {
            btRigidBody& body = *m_bodies[b.key].body;
            body.setWorldTransform(Pose(b));
            body.setInterpolationWorldTransform(Pose(b));
            body.activate(true);
        }
        for (const PhysicsWorld::Body& b : step.restored) Restore(*m_bodies[b.key].body, b);
        m_dynamics.stepSimulation(kStep, 0, kStep);
        for (int i = 0; i < m_dispatcher.getNumManifolds(); ++i)
            if (m_dispatcher.getManifoldByIndexInternal(i)->getNumContacts() > 0) ++m_contacts;
        int awake = 0;
        for (const auto& [key, live] : m_bodies)
            if (!live.body->isStaticOrKinematicObject() && live.body->isActive()) ++awake;
        return awake;
    }
    /// Contact manifolds holding a contact after each step since the last Reset, summed.
    int64_t Contacts() const { return m_contacts; }

private:
    struct Child {
        btTransform pose;
        Vec3 halfExtents;
    };
    struct BodyState {
        PhysicsWorld::Body body;
        std::vector<Child> children;
    };
    struct BodySteps {
        std::vector<uint64_t> removed;
        std::vector<BodyState> added;
        std::vector<PhysicsWorld::Body> placed;    // kinematic bodies moved by the race
        std::vector<PhysicsWorld::Body> restored;  // dynamic bodies, as they stood before the step
    };
    struct Live {
        std::vector<std::unique_ptr<btBoxShape>> boxes;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btRigidBody> body;
    };
    struct Filter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
            if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
            return (Physics::CollisionMaskOf(a->getUserIndex()) >> b->getUserIndex()) & 1u;
        }
    };

    static btVector3 Half(const Vec3& h) {
        Vec3 half = glm::max(glm::abs(h), Vec3(0.001f));
        return {half.x, half.y, half.z};
    }

    static void Restore(btRigidBody& body, const PhysicsWorld::Body& b) {
        if (b.sleeping) {
            if (body.getActivationState() != ISLAND_SLEEPING) {
                body.setActivationState(ISLAND_SLEEPING);
                body.setLinearVelocity(btVector3(0, 0, 0));
                body.setAngularVelocity(btVector3(0, 0, 0));
            }
            return;
        }
        body.setWorldTransform(Pose(b));
        body.setInterpolationWorldTransform(Pose(b));
        body.setLinearVelocity(Bt(b.velocity));
        body.setAngularVelocity(Bt(b.angularVelocity));
        if (body.getActivationState() == ISLAND_SLEEPING) body.activate(true);
    }

    void ApplySolids(const std::vector<Change<PhysicsWorld::Shape>>& changes) {
        using C = Change<PhysicsWorld::Shape>;
        for (const C& c : changes) {
            const PhysicsWorld::Shape& s = c.item;
            if (c.kind == C::Remove) {
                auto it = m_solids.find(s.key);
                m_dynamics.removeRigidBody(it->second.body.get());
                m_solids.erase(it);
                continue;
            }
            Live& live = m_solids[s.key];
            if (!live.body) {
                bool racer = s.kind == ShapeKind::Racer;
                if (racer)
                    live.shape = std::make_unique<btCapsuleShape>(s.radius, s.height);
                else
                    live.shape = std::make_unique<btBoxShape>(Half(s.halfExtents));
                live.body = std::make_unique<btRigidBody>(
                    btRigidBody::btRigidBodyConstructionInfo(0, nullptr, live.shape.get()));
                live.body->setUserIndex(s.layer);
                live.body->setWorldTransform(Pose(s));
                live.body->setInterpolationWorldTransform(Pose(s));
                if (racer) {
                    live.body->setCollisionFlags(live.body->getCollisionFlags() |
                                                 btCollisionObject::CF_KINEMATIC_OBJECT);
                    live.body->setActivationState(DISABLE_DEACTIVATION);
                }
                m_dynamics.addRigidBody(live.body.get());  // a static body goes in asleep
                continue;
            }
            live.body->setWorldTransform(Pose(s));
            live.body->setInterpolationWorldTransform(Pose(s));
            m_dynamics.updateSingleAabb(live.body.get());
        }
    }

    void AddBody(const BodyState& st) {
        const PhysicsWorld::Body& b = st.body;
        Live& live = m_bodies[b.key];
        auto compound = std::make_unique<btCompoundShape>(false, 0);
        for (const Child& c : st.children) {
            live.boxes.push_back(std::make_unique<btBoxShape>(Half(c.halfExtents)));
            compound->addChildShape(c.pose, live.boxes.back().get());
        }
        btVector3 inertia(0, 0, 0);
        float mass = b.kinematic ? 0.0f : b.mass;
        if (!b.kinematic && compound->getNumChildShapes() > 0) compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
        info.m_angularDamping = 0.05f;
        live.shape = std::move(compound);
        live.body = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *live.body;
        body.setUserIndex(b.layer);
        body.setWorldTransform(Pose(b));
        body.setInterpolationWorldTransform(Pose(b));
        if (b.kinematic)
            body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        if (!b.gravity) body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setLinearFactor(Bt(b.linearFactor));
        body.setAngularFactor(Bt(b.angularFactor));
        m_dynamics.addRigidBody(&body);
        if (!b.gravity) body.setGravity(btVector3(0, 0, 0));
        body.setLinearVelocity(Bt(b.velocity));
        body.setAngularVelocity(Bt(b.angularVelocity));
        if (b.sleeping) body.setActivationState(ISLAND_SLEEPING);
    }

    void RemoveBody(uint64_t key) {
        auto it = m_bodies.find(key);
        if (it == m_bodies.end()) return;
        m_dynamics.removeRigidBody(it->second.body.get());
        m_bodies.erase(it);
    }

    void Clear() {
        for (auto& [key, live] : m_solids) m_dynamics.removeRigidBody(live.body.get());
        for (auto& [key, live] : m_bodies) m_dynamics.removeRigidBody(live.body.get());
        m_solids.clear();
        m_bodies.clear();
    }

    Filter m_filter;  // before the world that points at it
    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher{&m_config};
    btDbvtBroadphase m_broadphase;
    btSequentialImpulseConstraintSolver m_solver;
    btDiscreteDynamicsWorld m_dynamics{&m_dispatcher, &m_broadphase, &m_solver, &m_config};
    std::unordered_map<uint64_t, Live> m_solids, m_bodies;
    std::vector<Change<PhysicsWorld::Shape>> m_initialSolids;
    std::vector<BodyState> m_initialBodies;
    std::vector<std::vector<Change<PhysicsWorld::Shape>>> m_solidSteps;
    std::vector<BodySteps> m_bodySteps;
    size_t m_next = 0;
    int64_t m_contacts = 0;
};

void RigidBodyReference(benchmark::State& state) {
    const RecordedRace& race = Recording();
    if (!RecordingOk(state, race)) return;
    RigidBodies ref(race);
    // Bullet's answers drift a little from the race's (each step starts from the race's state, but contact
    // points and sleep timers are the reference's own): the bodies awake must match within a tenth, and the
    // contacts within a tenth or one contact a step.
    int64_t contacts = 0;
    auto countContacts = [&] { contacts = ref.Contacts(); };
    if (!CheckedAgainstRace(state, ref, race.PerStep(race.awakeBodies), 0.1, "awake_bodies", countContacts))
        return;
    const double found =
        static_cast<double>(contacts) / static_cast<double>(std::max<size_t>(ref.Steps(), 1));
    const double raceContacts = race.PerStep(race.contacts);
    state.counters["contacts/step"] = found;
    state.counters["race_contacts/step"] = raceContacts;
    if (std::abs(found - raceContacts) > std::max(0.1 * raceContacts, 1.0)) {
        g_broken = true;
        state.SkipWithError(("the reference found " + std::to_string(found) + " contacts a step, the race " +
                             std::to_string(raceContacts) + ": it does not hold the race's bodies")
                                .c_str());
        return;
    }
    Replay(state, ref);
}
BENCHMARK(RigidBodyReference)->Unit(benchmark::kMicrosecond);

/// The racer moves with Bullet's own convexSweepTest: a btCollisionWorld holding what a racer meets (the
/// static solids, the solids of kinematic bodies, the other racers' capsules) where the race had them, and
/// each step every sweep the race's mover cast, with the same capsule, the same layers and the same rule for
/// what stops it (a surface facing against the motion).
class RacerMoves {
public:
    explicit RacerMoves(const RecordedRace& race) : m_race(race) {
        m_broadphase.setVelocityPrediction(0.5f);
        auto solids = [](const std::vector<PhysicsWorld::Shape>& shapes, const RecordedRace::Bodies& bodies) {
            std::map<uint64_t, bool> kinematic;
            for (const auto& b : bodies) kinematic[b.key] = b.kinematic;
            std::vector<PhysicsWorld::Shape> out;
            for (const auto& s : shapes)
                if (s.kind == ShapeKind::StaticSolid || s.kind == ShapeKind::Racer ||
                    (s.kind == ShapeKind::MovingSolid && kinematic[s.body]))
                    out.push_back(s);
            return out;
        };
        std::vector<PhysicsWorld::Shape> start = solids(race.start, race.startBodies);
        std::vector<std::vector<PhysicsWorld::Shape>> steps;
        for (size_t i = 0; i < race.afterStep.size(); ++i)
            steps.push_back(solids(race.afterStep[i], race.bodiesAfterStep[i]));
        for (const auto& s : start) m_initial.push_back({Change<PhysicsWorld::Shape>::Add, s});
        m_steps = Changes(start, steps, ShapeKey, SamePlace);
        Reset();
    }
    ~RacerMoves() { Clear(); }
    RacerMoves(const RacerMoves&) = delete;
    RacerMoves& operator=(const RacerMoves&) = delete;

    void Reset() {
        Clear();
        Apply(m_initial);
        m_next = 0;
    }
    size_t Steps() const { return m_steps.size(); }

    /// One recorded step's sweeps; returns how many hit.
    int Step() {
        Apply(m_steps[m_next]);
        int hits = 0;
        for (const PhysicsWorld::RacerSweep& s : m_race.sweeps[m_next]) {
            btCapsuleShape& capsule = CapsuleFor(s.radius, s.halfHeight);
            btVector3 from = Bt(s.from), to = Bt(s.to);
            auto self = m_objects.find(s.racer);
            Callback cb(from, to, self == m_objects.end() ? nullptr : self->second.object.get(), s.mask);
            m_world.convexSweepTest(&capsule, btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), cb, 0);
            if (cb.hasHit()) ++hits;
        }
        ++m_next;
        return hits;
    }

private:
    struct Callback : btCollisionWorld::ClosestConvexResultCallback {
        Callback(const btVector3& from, const btVector3& to, const btCollisionObject* self, uint32_t mask)
            : ClosestConvexResultCallback(from, to),
              m_self(self),
              m_mask(mask),
              m_dir((to - from).normalized()) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return obj != m_self && ((m_mask >> obj->getUserIndex()) & 1u);
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result,
                                 bool normalInWorldSpace) override {
            btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                             : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                   result.m_hitNormalLocal;
            if (n.dot(m_dir) > -0.01f) return m_closestHitFraction;
            return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        }
        const btCollisionObject* m_self;
        uint32_t m_mask;
        btVector3 m_dir;
    };
    struct Solid {
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btCollisionObject> object;
    };

    btCapsuleShape& CapsuleFor(float radius, float halfHeight) {
        auto& c = m_capsules[{radius, halfHeight}];
        if (!c) c = std::make_unique<btCapsuleShape>(radius, 2 * halfHeight);
        return *c;
    }

    void Apply(const std::vector<Change<PhysicsWorld::Shape>>& changes) {
        using C = Change<PhysicsWorld::Shape>;
        for (const C& c : changes) {
            const PhysicsWorld::Shape& s = c.item;
            if (c.kind == C::Remove) {
                auto it = m_objects.find(s.key);
                m_world.removeCollisionObject(it->second.object.get());
                m_objects.erase(it);
                continue;
            }
            Solid& solid = m_objects[s.key];
            if (!solid.object) {
                if (s.kind == ShapeKind::Racer) {
                    solid.shape = std::make_unique<btCapsuleShape>(s.radius, s.height);
                } else {
                    Vec3 half = glm::max(glm::abs(s.halfExtents), Vec3(0.001f));
                    solid.shape = std::make_unique<btBoxShape>(btVector3(half.x, half.y, half.z));
                }
                solid.object = std::make_unique<btCollisionObject>();
                solid.object->setCollisionShape(solid.shape.get());
                solid.object->setUserIndex(s.layer);
                solid.object->setCollisionFlags(s.kind == ShapeKind::StaticSolid
                                                    ? btCollisionObject::CF_STATIC_OBJECT
                                                    : btCollisionObject::CF_KINEMATIC_OBJECT);
                solid.object->setWorldTransform(Pose(s));
                m_world.addCollisionObject(solid.object.get(), btBroadphaseProxy::StaticFilter,
                                           btBroadphaseProxy::AllFilter);
                continue;
            }
            solid.object->setWorldTransform(Pose(s));
            m_world.updateSingleAabb(solid.object.get());
        }
    }

    void Clear() {
        for (auto& [key, solid] : m_objects) m_world.removeCollisionObject(solid.object.get());
        m_objects.clear();
    }

    const RecordedRace& m_race;
    btDefaultCollisionConfiguration m_config;
    btCollisionDispatcher m_dispatcher{&m_config};
    btDbvtBroadphase m_broadphase;
    btCollisionWorld m_world{&m_dispatcher, &m_broadphase, &m_config};
    std::unordered_map<uint64_t, Solid> m_objects;
    std::map<std::pair<float, float>, std::unique_ptr<btCapsuleShape>> m_capsules;
    std::vector<Change<PhysicsWorld::Shape>> m_initial;
    std::vector<std::vector<Change<PhysicsWorld::Shape>>> m_steps;
    size_t m_next = 0;
};

void RacerMoveReference(benchmark::State& state) {
    const RecordedRace& race = Recording();
    if (!RecordingOk(state, race)) return;
    RacerMoves ref(race);
    if (!CheckedAgainstRace(state, ref, race.PerStep(race.sweepHits), 0.1, "sweep_hits")) return;
    Replay(state, ref);
    size_t sweeps = 0;
    for (const auto& s : race.sweeps) sweeps += s.size();
    state.counters["race_sweeps/step"] =
        static_cast<double>(sweeps) / static_cast<double>(race.sweeps.size());
}
BENCHMARK(RacerMoveReference)->Unit(benchmark::kMicrosecond);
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

/// The console report, keeping each benchmark's time per step and its counters (the medians when repeated)
/// for the table of stages against their references.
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
                for (const auto& [counter, value] : r.counters) m_time[base + ":" + counter] = value;
                if (median) m_median[base] = true;
            }
        }
    }
    void PrintRatios() const {
        auto at = [&](const std::string& key) {
            auto it = m_time.find(key);
            return it == m_time.end() ? -1.0 : it->second;
        };
        const bool medians = m_median.count("FullRaceStep") && m_median.count("FullRaceStages");
        std::printf("\nStages of the race's step (%s, us a step) beside their references:\n",
                    medians ? "medians" : "single runs");
        struct Line {
            const char* stage;
            const char* counter;
            const char* reference;
        };
        static const Line kLines[] = {
            {"trigger stage (bounds and reports)", "FullRaceStages:trigger_us", "PairWorkReference"},
            {"rigid bodies", "FullRaceStages:rigid_us", "RigidBodyReference"},
            {"racer moves", "FullRaceStages:racer_us", "RacerMoveReference"},
            {"sync and delivery", "FullRaceStages:sync_delivery_us", nullptr},
            {"everything else", "FullRaceStages:other_us", nullptr},
        };
        for (const Line& l : kLines) {
            double stage = at(l.counter);
            if (stage < 0) continue;
            double ref = l.reference ? at(l.reference) : -1;
            if (ref > 0)
                std::printf("  %-36s %8.3f   %-20s %8.3f   ratio %.2fx\n", l.stage, stage, l.reference, ref,
                            stage / ref);
            else
                std::printf("  %-36s %8.3f   (no reference)\n", l.stage, stage);
        }
        double full = at("FullRaceStep"), pairs = at("PairWorkReference");
        if (full > 0 && pairs > 0)
            std::printf("FullRaceStep / PairWorkReference: %.3f us / %.3f us = %.2fx\n", full, pairs,
                        full / pairs);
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
    reporter.PrintRatios();
    benchmark::Shutdown();
    if (g_broken) {
        std::fprintf(stderr, "bench_race: FAILED: a measured race was broken (see the errors above)\n");
        return 1;
    }
    return 0;
}
