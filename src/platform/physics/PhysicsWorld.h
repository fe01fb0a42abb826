#pragma once
#include "platform/core/Scene.h"
#include "platform/physics/Physics.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

class CharacterBody;
class Collider;
class RigidBody;

namespace detail {
struct BodyRecord;
}

/// The physics of one scene, on Bullet. Each fixed step: bodies moved by code are placed, racer bodies are
/// swept, the simulation advances, dynamic bodies write their poses back, and trigger reports are worked out
/// by diffing the overlapping volume pairs (exact box overlap). All reports of the step are worked out first,
/// then delivered: leaves before enters, each ordered by the creation order of the two volumes (the older
/// volume's object hears first). A report whose receiver has been hidden or destroyed meanwhile is dropped.
class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    int Order() const override { return -100; }
    void FixedStep(float dt) override;

    Vec3 gravity() const { return m_gravity; }
    void SetGravity(const Vec3& gravity);

    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                 RaycastHit& hit, QueryTriggers triggers);
    std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                      uint32_t layerMask, QueryTriggers triggers);

    // What the world holds, for tests and benchmarks.
    size_t VolumeCount() const;
    size_t BodyCount() const;
    size_t SleepingBodyCount() const;
    /// Volume pairs overlapping after the last step (the pairs that report).
    size_t OverlapCount() const;

    /// One shape the world holds, as it stands after the last step.
    struct Shape {
        enum class Kind { StaticSolid, StaticTrigger, MovingSolid, MovingTrigger, Racer };
        Kind kind = Kind::StaticSolid;
        uint64_t key = 0;     // stays the same for the same volume or racer body while it is in the world
        uint64_t object = 0;  // the object it belongs to, and the object of the body it moves with (0: none):
        uint64_t body = 0;    // volumes of one object or one body never pair with each other
        int layer = 0;
        Vec3 position{0};  // box or capsule centre
        Quat rotation{1, 0, 0, 0};
        Vec3 halfExtents{0};           // boxes
        float radius = 0, height = 0;  // racer capsules: radius, and the cylinder between the two caps
    };
    /// Every volume and racer capsule, in the world's own order: lets a benchmark build the same world
    /// elsewhere.
    std::vector<Shape> Shapes() const;

    /// One rigid body the world holds, as it stands after the last step; its solids are the MovingSolid
    /// shapes whose body is this key.
    struct Body {
        uint64_t key = 0;  // the object's key, as in Shape::body
        bool kinematic = false, sleeping = false, gravity = true;
        int layer = 0;
        float mass = 0;
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 velocity{0}, angularVelocity{0};
        Vec3 linearFactor{1}, angularFactor{1};
    };
    /// Every rigid body in the world, in the world's own order.
    std::vector<Body> Bodies() const;
    /// Contact manifolds of the dynamics world with at least one contact after the last step.
    size_t ContactCount() const;

    /// The stages of a fixed step, in their order; Start is the step's beginning.
    enum class Stage { Start, Sync, RacerMoves, RigidBodies, WriteBack, Bounds, Reports, Delivery };
    /// Called at the start of every fixed step and after each of its stages (a benchmark times the stages
    /// with it); null: none.
    using StageHook = void (*)(void* context, Stage done);
    void SetStageHook(StageHook hook, void* context) {
        m_stageHook = hook;
        m_stageContext = context;
    }

    /// One sweep of a racer's capsule less its skin, as the racer mover cast it.
    struct RacerSweep {
        Vec3 from{0}, to{0};   // capsule centres
        float radius = 0;      // the swept capsule's
        float halfHeight = 0;  // of its cylinder
        uint32_t mask = 0;     // the layers it meets
        uint64_t racer = 0;    // the racer's key, as in Shape::key
        bool hit = false;
        float fraction = 1;  // of the way to the first hit
    };
    /// Called with every racer sweep (a benchmark replays them with it); null: none.
    using SweepHook = void (*)(void* context, const RacerSweep& sweep);
    void SetSweepHook(SweepHook hook, void* context) {
        m_sweepHook = hook;
        m_sweepContext = context;
    }

    struct Impl;

private:
    friend class Collider;
    friend class RigidBody;
    friend class CharacterBody;

    void AddVolume(Collider& collider);
    void RemoveVolume(Collider& collider);
    void AddBody(RigidBody& body);
    void AddBody(CharacterBody& body);
    void RemoveBody(detail::BodyRecord*& record);
    void ApplyBodySettings(detail::BodyRecord& record);

    void StageDone(Stage done) {
        if (m_stageHook) m_stageHook(m_stageContext, done);
    }

    Scene& m_scene;
    StageHook m_stageHook = nullptr;
    void* m_stageContext = nullptr;
    SweepHook m_sweepHook = nullptr;
    void* m_sweepContext = nullptr;
    Vec3 m_gravity{0, -9.81f, 0};
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platform
