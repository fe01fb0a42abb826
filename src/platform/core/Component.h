#pragma once
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/core/Sequence.h"

namespace platform {

class Collider;

/// Game behaviour attached to a game object. A component overrides only the hooks it uses. The scene keeps a
/// list per step hook (FixedUpdate, Update) of the components that may have work in it: every awoken
/// component starts on both lists, and the first time the scene reaches the empty base hook of one, that
/// component leaves the list and is never called for that hook again. The base hooks are therefore private:
/// an override cannot call them (it would switch itself off), and calling one through a Component does not
/// compile.
class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *m_gameObject; }
    Transform& transform() const { return m_gameObject->transform(); }
    Scene& scene() const { return m_gameObject->scene(); }

    bool enabled() const { return m_enabled; }
    /// Switching a component off runs its disable step; its timed sequences keep running (they belong to the
    /// object).
    void SetEnabled(bool enabled);
    /// Enabled, and its object shown in the scene.
    bool isActiveAndEnabled() const { return m_enabled && m_gameObject->activeInHierarchy(); }

    /// Starts a timed sequence hosted on this component's object: its first step runs inside this call. On a
    /// hidden object nothing runs. Returns an id for StopCoroutine (0 when nothing was started or it already
    /// finished).
    uint64_t StartCoroutine(Sequence sequence);
    void StopCoroutine(uint64_t id);
    /// Stops the sequences this component started.
    void StopAllCoroutines();

    // Hooks, called by the scene.
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void Start() {}
    virtual void OnTriggerEnter(Collider& other) { (void)other; }
    virtual void OnTriggerExit(Collider& other) { (void)other; }
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool paused) { (void)paused; }

private:
    friend class GameObject;
    friend class Scene;
    enum Hook { kUpdateHook, kFixedUpdateHook, kHookCount };

    // Once per frame, and once per fixed step: see the class comment for why these are private.
    virtual void Update();
    virtual void FixedUpdate();

    GameObject* m_gameObject = nullptr;
    bool m_enabled = true;
    bool m_awoken = false;
    bool m_started = false;
    bool m_enableRan = false;             // the enable step ran and no disable step since
    size_t m_hookIndex[kHookCount] = {};  // place in the scene's list of each hook while on it
    uint64_t m_creationIndex = 0;
    size_t m_sceneIndex = 0;
};

}  // namespace platform
