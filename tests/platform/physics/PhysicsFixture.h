/*
 * Gives the physics tests a scene, builders for volumes, movers and floors, and a log of trigger
 * reports. Each volume carries a Recorder that writes its enters and exits into the fixture's log;
 * a test builds objects, calls Step and compares TakeLog with the lines it expects. A fixture that
 * overrides SetUp must call this one, which resets state shared by the whole process.
 */
#pragma once
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace physics_test {

using namespace platform;

// Writes "receiver+other" for an enter and "receiver-other" for an exit, with object names.
class Recorder : public Component {
public:
    explicit Recorder(std::vector<std::string>& log) : m_log(log) {}
    std::function<void(Collider&, bool)> onReport;  // runs after the line is written

    void OnTriggerEnter(Collider& other) override { Write(other, true); }
    void OnTriggerExit(Collider& other) override { Write(other, false); }

private:
    void Write(Collider& other, bool enter) {
        m_log.push_back(gameObject().name + (enter ? "+" : "-") + other.gameObject().name);
        // The callback is optional, and calling an empty std::function would throw.
        if (onReport) onReport(other, enter);
    }
    std::vector<std::string>& m_log;
};

class PhysicsTest : public testing::Test {
protected:
    void SetUp() override {
        // The layer matrix is static, so it is reset both before and after a test; a changed pair
        // would otherwise leak into the next one.
        Physics::ResetLayerCollisions();
        Log::Clear();
        Log::SetEcho(false);
    }
    void TearDown() override {
        Physics::ResetLayerCollisions();
        Log::SetEcho(true);
    }

    GameObject& Volume(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1),
                       bool trigger = true, Transform* parent = nullptr) {
        GameObject& o = scene.CreateObject(name, parent);
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>(BoxColliderDef{size, Vec3(0), trigger});
        o.AddComponent<Recorder>(log);
        return o;
    }
    // A trigger volume that moves with a kinematic body of its own.
    GameObject& Mover(const std::string& name, const Vec3& position, const Vec3& size = Vec3(1)) {
        GameObject& o = Volume(name, position, size);
        o.AddComponent<RigidBody>(RigidBodyDef{.isKinematic = true});
        return o;
    }
    GameObject& Floor(const std::string& name, const Vec3& topCentre, const Vec3& size) {
        GameObject& o = scene.CreateObject(name);
        // The transform is the box's centre, half its height below the top: a floor 1 thick with
        // its top at 0 is centred at y = -0.5.
        o.transform().SetPosition(topCentre - Vec3(0, size.y / 2, 0));
        o.AddComponent<BoxCollider>(BoxColliderDef{size, Vec3(0), false});
        return o;
    }

    void Step(int steps = 1) {
        // Frames of 0.02 s, so 50 steps make one second.
        for (int i = 0; i < steps; ++i) scene.Frame(0.02f);
    }
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        // Swapping also empties the log, so the next call returns only what was written since.
        out.swap(log);
        return out;
    }
    PhysicsWorld& World() { return scene.System<PhysicsWorld>(); }

    std::vector<std::string> log;  // outlives the scene, whose objects write to it
    // Declared after the log because members are destroyed in reverse order, which takes the
    // recorders down first.
    Scene scene;
};

using Lines = std::vector<std::string>;

}  // namespace physics_test
