// One physics step of a busy course: 300 static trigger volumes (trees, steps, pickups), 50 racers walking
// through them with a contact volume each, and 500 small bodies resting asleep on the floor.
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

namespace {

using namespace platform;

// Counts the reports a volume hears, so nothing about delivery is left out.
struct Counter : Component {
    static inline uint64_t reports = 0;
    void OnTriggerEnter(Collider&) override { ++reports; }
    void OnTriggerExit(Collider&) override { ++reports; }
};

// Runs up and down its lane, turning at the ends, as the racers' own code moves them: x and z by code.
struct Runner : Component {
    float speed = 3;
    float direction = 1;
    void FixedUpdate() override {
        Vec3 p = transform().position();
        if (p.z > 30) direction = -1;
        if (p.z < 0) direction = 1;
        p.z += direction * speed * Time::fixedDeltaTime();
        transform().SetPosition(p);
    }
};

struct Course {
    Scene scene;

    Course() {
        GameObject& floor = scene.CreateObject("floor");
        floor.transform().SetPosition({0, -0.5f, 15});
        floor.AddComponent<BoxCollider>(BoxColliderDef{{300, 1, 120}, Vec3(0), false});

        for (int i = 0; i < 300; ++i) {
            GameObject& tree = scene.CreateObject("tree" + std::to_string(i));
            float x = static_cast<float>(i % 30) * 3.3f;
            float z = static_cast<float>(i / 30) * 3.0f + 1.0f;
            tree.transform().SetPosition({x, 0.75f, z});
            tree.AddComponent<BoxCollider>(BoxColliderDef{{1, 1.5f, 1}, Vec3(0), true});
            tree.AddComponent<Counter>();
        }

        for (int i = 0; i < 50; ++i) {
            GameObject& racer = scene.CreateObject("racer" + std::to_string(i));
            racer.transform().SetPosition(
                {static_cast<float>(i) * 2.0f, 0, static_cast<float>(i % 10) * 3.0f});
            racer.AddComponent<CharacterBody>();
            racer.AddComponent<Runner>();
            GameObject& contact = scene.CreateObject("contact", &racer.transform());
            contact.transform().SetLocalPosition({0, 0.5f, 0});
            contact.AddComponent<BoxCollider>(BoxColliderDef{{0.6f, 1, 0.6f}, Vec3(0), true});
            contact.AddComponent<Counter>();
        }

        for (int i = 0; i < 500; ++i) {
            GameObject& piece = scene.CreateObject("piece" + std::to_string(i));
            piece.transform().SetPosition(
                {-20.0f - static_cast<float>(i % 25) * 2.0f, 0.3f, static_cast<float>(i / 25) * 2.0f});
            piece.AddComponent<BoxCollider>(BoxColliderDef{{0.4f, 0.4f, 0.4f}, Vec3(0), false});
            piece.AddComponent<RigidBody>(RigidBodyDef{.mass = 0.5f});
        }

        // Let the pieces land and fall asleep.
        for (int i = 0; i < 400; ++i) scene.Frame(0.02f);
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Course course;
    PhysicsWorld& world = course.scene.System<PhysicsWorld>();
    uint64_t before = Counter::reports;
    for (auto _ : state) course.scene.Frame(0.02f);
    state.counters["reports/step"] = benchmark::Counter(static_cast<double>(Counter::reports - before),
                                                        benchmark::Counter::kAvgIterations);
    state.counters["asleep"] = static_cast<double>(world.SleepingBodyCount());
    state.counters["overlaps"] = static_cast<double>(world.OverlapCount());
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

// The same course with the racers standing still: what the step costs when little changes.
void BM_PhysicsStepIdle(benchmark::State& state) {
    Course course;
    for (Runner* r : course.scene.FindObjectsOfType<Runner>()) r->speed = 0;
    for (auto _ : state) course.scene.Frame(0.02f);
}
BENCHMARK(BM_PhysicsStepIdle)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
