#include "platform/core/Transform.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"

#include <algorithm>

namespace platform {

// A write gives this transform and everything below it a new version, so that reading one is O(1), and tells
// their watchers. Writes that follow before anyone has read a version again (or said the changes are seen)
// change nothing anyone could tell apart, so they stop where the versions are already newer than that.
void Transform::Touch() {
    DropWorld();
    if (m_version > s_versionRead) return;
    PushVersion(++s_versionCounter);
}

// A transform's world values are worked out from its parent's, so one that holds them has a parent that holds
// them too; dropping them can therefore stop where they are already dropped.
void Transform::DropWorld() {
    if (!m_worldKnown) return;
    m_worldKnown = false;
    for (GameObject* c : m_children) c->transform().DropWorld();
}

const Transform& Transform::WorkOutWorld() const {
    if (!m_parent) {
        m_worldPosition = m_localPosition;
        m_worldRotation = m_localRotation;
        m_worldScale = m_localScale;
    } else {
        const Transform& p = m_parent->transform().World();
        m_worldPosition = p.m_worldPosition + p.m_worldRotation * (p.m_worldScale * m_localPosition);
        m_worldRotation = p.m_worldRotation * m_localRotation;
        m_worldScale = p.m_worldScale * m_localScale;
    }
    m_worldKnown = true;
    return *this;
}

void Transform::PushVersion(uint64_t version) {
    m_version = version;
    if (m_watcher) m_watcher->TransformChanged(*this);
    for (GameObject* c : m_children)
        if (c->transform().m_version <= s_versionRead) c->transform().PushVersion(version);
}

void Transform::SetLocalPosition(const Vec3& p) {
    m_localPosition = p;
    Touch();
}

void Transform::SetLocalRotation(const Quat& q) {
    m_localRotation = glm::normalize(q);
    Touch();
}

void Transform::SetLocalScale(const Vec3& s) {
    m_localScale = s;
    Touch();
}

Vec3 Transform::TransformPoint(const Vec3& local) const {
    const Transform& w = World();
    return w.m_worldPosition + w.m_worldRotation * (w.m_worldScale * local);
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
    Vec3 s = lossyScale();
    Vec3 d = glm::inverse(rotation()) * (world - position());
    return {s.x != 0 ? d.x / s.x : 0, s.y != 0 ? d.y / s.y : 0, s.z != 0 ? d.z / s.z : 0};
}

void Transform::SetPosition(const Vec3& p) {
    if (!m_parent) {
        SetLocalPosition(p);
        return;
    }
    SetLocalPosition(m_parent->transform().InverseTransformPoint(p));
}

void Transform::SetRotation(const Quat& q) {
    if (!m_parent) {
        SetLocalRotation(q);
        return;
    }
    SetLocalRotation(glm::inverse(m_parent->transform().rotation()) * q);
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

void Transform::LookAt(const Vec3& target, const Vec3& up) {
    Vec3 d = target - position();
    if (glm::length(d) < math::kEpsilon) return;
    SetRotation(math::LookRotation(d, up));
}

Transform* Transform::parent() const { return m_parent ? &m_parent->transform() : nullptr; }

Transform& Transform::GetChild(int index) const {
    return m_children.at(static_cast<size_t>(index))->transform();
}

Transform* Transform::Find(std::string_view childName) const {
    for (GameObject* c : m_children)
        if (c->name == childName) return &c->transform();
    return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const GameObject* p = m_parent; p; p = p->transform().m_parent)
        if (&p->transform() == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* np = newParent ? &newParent->gameObject() : nullptr;
    if (np == m_parent) return;
    // Refuse cycles: an object cannot move below its own descendant.
    if (newParent && (newParent == this || newParent->IsChildOf(*this))) return;
    Vec3 worldPos = position();
    Quat worldRot = rotation();
    if (m_parent) std::erase(m_parent->transform().m_children, &m_owner);
    m_parent = np;
    DropWorld();
    if (np) np->transform().m_children.push_back(&m_owner);
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
    }
    Touch();
    m_owner.scene().OnParentChanged(m_owner);
}

}  // namespace platform
