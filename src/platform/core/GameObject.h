#pragma once
#include "platform/core/Object.h"
#include "platform/core/Transform.h"
#include "platform/core/Watched.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class Component;
class Scene;

/// A node of the scene: name, tag, layer, active flag, a transform and a list of components.
class GameObject : public Object {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    /// Per object; setting it never changes the children's.
    Watched<int> layer = 0;

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }
    Scene& scene() const { return m_scene; }

    bool activeSelf() const { return m_activeSelf; }
    /// Shown itself and under shown parents only.
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    /// Showing runs the enable step of every component below (and a deferred creation step first); hiding
    /// runs the disable step and ends the timed sequences hosted on the hidden objects.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    /// Adds a component. On a live, shown object its creation and enable steps run inside this call; inside a
    /// template being built they run when the build completes.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        Attach(std::move(owned));
        return ref;
    }

    template <class T>
    T* GetComponent() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    /// Searches this object, then its children depth first.
    template <class T>
    T* GetComponentInChildren(bool includeHidden = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeHidden = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }
    /// Marked by the scene when destruction has been asked for.
    bool IsDestroying() const { return m_destroying; }

private:
    friend class Scene;
    friend class Component;
    void Attach(std::unique_ptr<Component> c);
    void CollectComponents(std::vector<Component*>& out, bool includeHidden) const;

    Scene& m_scene;
    Transform m_transform;
    std::vector<std::unique_ptr<Component>> m_components;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;  // cached; refreshed on SetActive and SetParent
    bool m_inBuild = false;           // part of a build whose creation steps have not run yet
    bool m_destroying = false;
    bool m_surviveReload = false;
    uint64_t m_creationIndex = 0;
    size_t m_sceneIndex = 0;
};

template <class T>
T* GameObject::GetComponentInChildren(bool includeHidden) const {
    std::vector<Component*> all;
    CollectComponents(all, includeHidden);
    for (Component* c : all)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeHidden) const {
    std::vector<Component*> all;
    CollectComponents(all, includeHidden);
    std::vector<T*> out;
    for (Component* c : all)
        if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->m_transform.m_parent)
        if (auto* t = o->GetComponent<T>()) return t;
    return nullptr;
}

}  // namespace platform
