#pragma once
#include "platform/core/Math.h"
#include "platform/core/TransformWatcher.h"

#include <string_view>
#include <vector>

namespace platform {

class GameObject;

/// Position, rotation and scale of a game object relative to its parent, with world values on demand.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}

    GameObject& gameObject() const { return m_owner; }

    Vec3 localPosition() const { return m_localPosition; }
    Quat localRotation() const { return m_localRotation; }
    Vec3 localScale() const { return m_localScale; }
    Vec3 localEulerAngles() const { return math::ToEuler(m_localRotation); }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(math::FromEuler(degrees)); }

    Vec3 position() const { return World().m_worldPosition; }
    Quat rotation() const { return World().m_worldRotation; }
    Vec3 eulerAngles() const { return math::ToEuler(rotation()); }
    /// Product of the scales down to this object; exact for unrotated or uniformly scaled parents.
    Vec3 lossyScale() const { return World().m_worldScale; }
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(math::FromEuler(degrees)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * math::Forward(); }
    Vec3 up() const { return rotation() * math::Up(); }
    Vec3 right() const { return rotation() * math::Right(); }

    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }

    /// Turns so that +z points at the target and +y leans towards up. Facing one's own position keeps the
    /// rotation as it is.
    void LookAt(const Vec3& target, const Vec3& up = math::Up());
    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vec3& localEulerDegrees) {
        SetLocalRotation(m_localRotation * math::FromEuler(localEulerDegrees));
    }

    Transform* parent() const;
    /// Re-parents; with worldPositionStays the object keeps its world position and rotation.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    const std::vector<GameObject*>& children() const { return m_children; }
    int childCount() const { return static_cast<int>(m_children.size()); }
    Transform& GetChild(int index) const;
    Transform* Find(std::string_view childName) const;
    bool IsChildOf(const Transform& ancestor) const;

    /// Changes on every write to this transform or to any ancestor (and on re-parenting); lets observers skip
    /// unchanged bodies. O(1): writes push the change down the hierarchy.
    uint64_t Version() const {
        s_versionRead = s_versionCounter;
        return m_version;
    }

    /// The one watcher of this transform (null for none); it is told of changes from now on.
    void SetWatcher(TransformWatcher* watcher) {
        m_watcher = watcher;
        ChangesSeen();
    }
    TransformWatcher* watcher() const { return m_watcher; }
    /// Whoever watches has taken note of every change so far: the next change of any transform tells its
    /// watcher again. Reading a Version() counts as this too.
    static void ChangesSeen() { s_versionRead = s_versionCounter; }

private:
    friend class GameObject;
    friend class Scene;
    void Touch();
    void PushVersion(uint64_t version);
    void DropWorld();
    /// This transform, with its world position, rotation and scale worked out (kept until a write above).
    const Transform& World() const { return m_worldKnown ? *this : WorkOutWorld(); }
    const Transform& WorkOutWorld() const;

    GameObject& m_owner;
    GameObject* m_parent = nullptr;
    std::vector<GameObject*> m_children;
    Vec3 m_localPosition{0};
    Quat m_localRotation{1, 0, 0, 0};
    Vec3 m_localScale{1};
    static inline uint64_t s_versionCounter = 0;
    // The counter when a version was last read. A transform whose version is newer has changed since anyone
    // looked, and so has everything below it.
    static inline uint64_t s_versionRead = 0;
    uint64_t m_version = 0;  // of the newest write to this transform or an ancestor that reached it
    TransformWatcher* m_watcher = nullptr;
    // World values as position(), rotation() and lossyScale() return them, while m_worldKnown.
    mutable Vec3 m_worldPosition{0};
    mutable Quat m_worldRotation{1, 0, 0, 0};
    mutable Vec3 m_worldScale{1};
    mutable bool m_worldKnown = false;
};

}  // namespace platform
