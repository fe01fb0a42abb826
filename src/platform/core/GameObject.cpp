/*
 * Hands new components to their object and gathers them over a subtree, leaving activity changes
 * and wake-up to the scene.
 */
#include "platform/core/GameObject.h"

#include "platform/core/Component.h"
#include "platform/core/Scene.h"

namespace platform {

GameObject::GameObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), m_scene(scene), m_transform(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) { m_scene.SetActive(*this, active); }

void GameObject::Attach(std::unique_ptr<Component> c) {
    // Set before OnComponentAttached, which may run Awake inside this call.
    c->m_gameObject = this;
    c->m_creationIndex = m_scene.m_nextCreation++;
    Component& ref = *c;
    m_components.push_back(std::move(c));
    m_scene.OnComponentAttached(ref);
}

void GameObject::CollectComponents(std::vector<Component*>& out, bool includeHidden) const {
    // Ends the walk here, since everything below a hidden object is hidden too.
    if (!includeHidden && !m_activeInHierarchy) return;
    for (auto& c : m_components) out.push_back(c.get());
    for (GameObject* child : m_transform.children()) child->CollectComponents(out, includeHidden);
}

}  // namespace platform
