#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Sequence.h"

#include <functional>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

namespace platform {

class Scene;

/// A template: a function that builds a fresh object tree with its components and internal references wired,
/// and returns its root. Making "a copy of a template" calls it.
using Template = std::function<GameObject&(Scene&)>;

/// An engine subsystem living beside the objects of a scene (the physics world, the animation controllers).
/// The scene calls its hooks at their place in the frame.
class SceneSystem {
public:
    virtual ~SceneSystem() = default;
    /// Lower runs first within each hook.
    virtual int Order() const { return 0; }
    /// The physics step of a fixed step, with its trigger reports.
    virtual void FixedStep(float dt) { (void)dt; }
    /// After Update and the frame's sequences (animation controllers).
    virtual void LateFrame(float dt) { (void)dt; }
    /// Before the objects of a reload are destroyed.
    virtual void BeforeUnload() {}
};

/// The loaded scene with the objects that survive reloads, the frame loop order and the timed sequences.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    /// The scene the game code reaches without a reference (the newest one still alive).
    static Scene* Current();

    // Creation. Outside a build, a component added to a shown object gets its creation and enable steps at
    // once. Inside Build or Instantiate they run, object by object in creation order, when the outermost
    // build returns; objects hidden by then get them when first shown.
    GameObject& CreateObject(std::string name, Transform* parent = nullptr);
    GameObject& Instantiate(const Template& t, Transform* parent = nullptr);
    GameObject& Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                            Transform* parent = nullptr);
    void Build(const std::function<void(Scene&)>& builder);

    /// Destroys at the end of the frame.
    void Destroy(GameObject& object);
    /// Destroys now: disable steps, destroy steps, children first freed with it.
    void DestroyImmediate(GameObject& object);
    /// Marks the object's root to survive scene reloads, with its state and its timed sequences.
    void DontDestroyOnLoad(GameObject& object);

    /// Scenes by number: the builder makes every object of a fresh load.
    void RegisterScene(int number, std::function<void(Scene&)> builder);
    /// Loads at the end of the current frame (or at once when no frame is running).
    void LoadScene(int number);
    int sceneNumber() const { return m_sceneNumber; }
    bool reloadPending() const { return m_pendingLoad >= 0; }
    /// Loads that have completed; lets callers notice a reload.
    uint64_t loadCount() const { return m_loadCount; }

    /// One frame: fixed steps (start steps, FixedUpdate, physics, fixed-step sequences) as many as the time
    /// allows (at most maxFixedStepsPerFrame), start steps, Update, frame and time sequences, late systems,
    /// then destruction and a pending reload.
    void Frame(float dt);
    void SetFixedDeltaTime(float dt) { m_fixedDelta = dt; }
    float fixedDeltaTime() const { return m_fixedDelta; }
    int maxFixedStepsPerFrame = 8;
    /// Runs at the start of every fixed step, before its start steps and FixedUpdate: where a runner feeds
    /// input that must be read per physics step (the autopilot, a replay).
    std::function<void()> beforeFixedStep;
    double time() const { return m_time; }
    uint64_t frameCount() const { return m_frame; }
    uint64_t fixedStepCount() const { return m_sequences.fixedStep; }

    SequenceScheduler& Sequences() { return m_sequences; }

    /// The subsystem of type S, made on first use.
    template <class S>
    S& System() {
        auto key = std::type_index(typeid(S));
        auto it = m_systemIndex.find(key);
        if (it != m_systemIndex.end()) return static_cast<S&>(*it->second);
        auto owned = std::make_unique<S>(*this);
        S& ref = *owned;
        AddSystem(key, std::move(owned));
        return ref;
    }
    template <class S>
    S* FindSystem() const {
        auto it = m_systemIndex.find(std::type_index(typeid(S)));
        return it == m_systemIndex.end() ? nullptr : static_cast<S*>(it->second);
    }

    template <class T>
    T* FindObjectOfType(bool includeHidden = false) const {
        for (auto& o : m_objects)
            if (o && !o->IsDestroying() && (includeHidden || o->activeInHierarchy()))
                if (auto* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeHidden = false) const {
        std::vector<T*> out;
        for (auto& o : m_objects)
            if (o && !o->IsDestroying() && (includeHidden || o->activeInHierarchy()))
                for (auto& c : o->components())
                    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    /// The first shown object with that name.
    GameObject* Find(std::string_view name) const;
    std::vector<GameObject*> RootObjects() const;
    size_t ObjectCount() const;

    /// Tells every component the application paused or resumed.
    void SendApplicationPause(bool paused);

private:
    friend class GameObject;
    friend class Component;
    friend class Transform;

    struct BuildScope {
        std::vector<GameObject*> objects;
        bool awakening = false;
    };

    void AddSystem(std::type_index key, std::unique_ptr<SceneSystem> system);
    /// Puts the systems in order if one was added, and returns how many take part in the coming pass.
    size_t SystemsForPass();
    void OnComponentAttached(Component& c);
    void AwakeObject(GameObject& o);
    void RunAwakeAndEnable(Component& c);
    void OnParentChanged(GameObject& o);
    void SetActive(GameObject& o, bool active);
    /// Brings the shown-in-hierarchy flags of o's subtree up to date and runs the enable or disable steps.
    void UpdateActivity(GameObject& o);

public:
    /// Runs the start steps that are due: components shown and enabled that have not started. The physics
    /// layer calls it before delivering trigger reports.
    void RunStarts();

private:
    /// Takes c off the list of a hook whose base (empty) version it just ran.
    void StopCalling(Component& c, Component::Hook hook);
    void RunHook(Component::Hook hook);
    void FlushDestroyed();
    void Unload();
    void DoLoad(int number);
    // Takes the empty slots out of the object, component and hook lists once they make up an eighth of them
    // (or always, when forced): every walk skips empty slots, so a destroy costs no walk of its own.
    void Compact(bool force = false);
    void DestroySubtree(GameObject& o);

    std::vector<std::unique_ptr<GameObject>> m_objects;  // creation order; null where destroyed
    std::vector<Component*> m_components;                // awoken components, creation order
    // Per hook, the awoken components that may have work in it, in the order of m_components; null where one
    // left or was destroyed.
    std::vector<Component*> m_hookLists[Component::kHookCount];
    std::vector<Ref<Component>> m_pendingStart;
    bool m_startsDue = false;
    bool m_systemsUnsorted = false;
    std::vector<BuildScope> m_buildScopes;
    std::vector<Ref<GameObject>> m_destroyQueue;
    std::vector<std::unique_ptr<SceneSystem>> m_systems;
    std::map<std::type_index, SceneSystem*> m_systemIndex;
    std::map<int, std::function<void(Scene&)>> m_sceneBuilders;
    SequenceScheduler m_sequences;

    uint64_t m_nextCreation = 0;
    double m_time = 0;
    double m_fixedAccumulator = 0;
    float m_fixedDelta = 0.02f;
    uint64_t m_frame = 0;
    bool m_inFrame = false;
    size_t m_emptySlots = 0;  // in the object, component and hook lists
    int m_sceneNumber = -1;
    int m_pendingLoad = -1;
    uint64_t m_loadCount = 0;
    Scene* m_previousCurrent = nullptr;
};

}  // namespace platform
