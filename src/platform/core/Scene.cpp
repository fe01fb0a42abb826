/*
 * Runs the life of game objects and components: creation, waking, the frame loop, activity
 * changes, destruction and scene loads. Frame sets the order: fixed steps first, then starts,
 * updates, resumed sequences, late system work, queued destruction and last a pending load. Hooks
 * may create, hide or destroy objects while a pass is running, so many loops go by index and look
 * objects up through Refs. Destruction leaves null slots in the object, component and hook lists,
 * and Compact closes them later.
 */
#include "platform/core/Scene.h"

#include "platform/core/Time.h"

#include <algorithm>

namespace platform {
namespace {
Scene* g_current = nullptr;

// Puts each object ahead of its descendants: UpdateActivity relies on parents coming first, and
// DestroySubtree walks the list backwards to free children first.
void Preorder(GameObject& o, std::vector<GameObject*>& out) {
    out.push_back(&o);
    for (GameObject* c : o.transform().children()) Preorder(*c, out);
}

}  // namespace

// Scenes can nest: the newest becomes current, and its destructor hands the place back to the one
// before.
Scene::Scene() : m_previousCurrent(g_current) {
    g_current = this;
    Time::Set(0, 0, m_fixedDelta, 0, false);
}

Scene::~Scene() {
    m_sequences.StopAll();
    // Roots go through DestroySubtree so that disable and destroy hooks run while the lists and
    // systems still exist.
    for (auto& o : m_objects)
        if (o && !o->transform().parent()) DestroySubtree(*o);
    m_objects.clear();
    m_components.clear();
    for (auto& list : m_hookLists) list.clear();
    m_systems.clear();
    if (g_current == this) g_current = m_previousCurrent;
}

Scene* Scene::Current() { return g_current; }

void Scene::AddSystem(std::type_index key, std::unique_ptr<SceneSystem> system) {
    // Read before the move below; the pointer stays good through later sorting, which only moves
    // the owning pointers.
    m_systemIndex[key] = system.get();
    m_systems.push_back(std::move(system));
    // Sorted by order before the next pass over the systems: one made inside another system's hook joins at
    // the next hook, never halfway through a pass.
    m_systemsUnsorted = true;
}

size_t Scene::SystemsForPass() {
    if (m_systemsUnsorted) {
        // Stable, so systems of equal order keep the order in which they were added.
        std::stable_sort(m_systems.begin(), m_systems.end(),
                         [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
        m_systemsUnsorted = false;
    }
    return m_systems.size();
}

GameObject& Scene::CreateObject(std::string name, Transform* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& o = *owned;
    o.m_creationIndex = m_nextCreation++;
    o.m_sceneIndex = m_objects.size();
    m_objects.push_back(std::move(owned));
    // While a builder runs, new objects only join its scope; once that scope is awakening, they
    // are live from the start.
    if (!m_buildScopes.empty() && !m_buildScopes.back().awakening) {
        o.m_inBuild = true;
        m_buildScopes.back().objects.push_back(&o);
    }
    // Comes after m_inBuild is set, so that a hidden parent changes the activity flag without
    // running hooks.
    if (parent) o.transform().SetParent(parent, false);
    return o;
}

void Scene::Build(const std::function<void(Scene&)>& builder) {
    // A build started inside a running builder joins it, and its objects wake with the outer ones.
    // One started from a wake-up hook opens its own scope and wakes its objects before returning.
    bool join = !m_buildScopes.empty() && !m_buildScopes.back().awakening;
    if (join) {
        builder(*this);
        return;
    }
    m_buildScopes.push_back({});
    builder(*this);
    m_buildScopes.back().awakening = true;
    // Copied as Refs because a hook may destroy objects of this build, which also removes them
    // from the scope's list.
    std::vector<Ref<GameObject>> objects(m_buildScopes.back().objects.begin(),
                                         m_buildScopes.back().objects.end());
    // All flags are cleared before the first Awake, so a hook that shows or extends another object
    // of the build takes effect at once.
    for (auto& r : objects)
        if (GameObject* o = r.Get()) o->m_inBuild = false;
    for (auto& r : objects)
        if (GameObject* o = r.Get(); o && o->activeInHierarchy() && !o->m_destroying) AwakeObject(*o);
    m_buildScopes.pop_back();
}

GameObject& Scene::Instantiate(const Template& t, Transform* parent) {
    GameObject* root = nullptr;
    Build([&](Scene& s) {
        root = &t(s);
        // Parented inside the build, so when Instantiate is the outermost build, Awake already
        // finds the final parent.
        if (parent) root->transform().SetParent(parent, false);
    });
    return *root;
}

GameObject& Scene::Instantiate(const Template& t, const Vec3& position, const Quat& rotation,
                               Transform* parent) {
    GameObject* root = nullptr;
    Build([&](Scene& s) {
        root = &t(s);
        if (parent) root->transform().SetParent(parent, false);
        root->transform().SetPositionAndRotation(position, rotation);
    });
    return *root;
}

void Scene::AwakeObject(GameObject& o) {
    // A creation or enable step may destroy this very object: look it up again after each one.
    Ref<GameObject> ref = &o;
    // The size is read anew since a hook may add components here. Those have already run their
    // steps in Attach, and the flags in RunAwakeAndEnable make this second visit harmless.
    for (size_t i = 0; ref && i < o.m_components.size(); ++i) {
        if (!o.activeInHierarchy() || o.m_destroying) return;
        RunAwakeAndEnable(*o.m_components[i]);
    }
}

// Runs Awake once in a component's life and OnEnable once for each spell of being enabled and
// shown. Each flag is set before its hook, so a hook that leads back here cannot run the same step
// twice.
void Scene::RunAwakeAndEnable(Component& c) {
    Ref<Component> ref = &c;
    if (!c.m_awoken) {
        c.m_awoken = true;
        // Listed before Awake runs, so that if Awake destroys the component, DestroySubtree finds
        // its places and clears them.
        c.m_sceneIndex = m_components.size();
        m_components.push_back(&c);
        for (int h = 0; h < Component::kHookCount; ++h) {
            c.m_hookIndex[h] = m_hookLists[h].size();
            m_hookLists[h].push_back(&c);
        }
        m_pendingStart.emplace_back(&c);
        m_startsDue = true;
        c.Awake();
        if (!ref) return;
    }
    GameObject& o = *c.m_gameObject;
    // Tested after Awake, which may have disabled the component or hidden its object.
    if (c.m_enabled && !c.m_enableRan && o.activeInHierarchy() && !o.m_destroying) {
        c.m_enableRan = true;
        // A component awoken while disabled is still waiting in m_pendingStart, so enabling it
        // must make a start pass due again.
        m_startsDue = true;
        c.OnEnable();
    }
}

void Scene::OnComponentAttached(Component& c) {
    GameObject& o = *c.m_gameObject;
    if (o.m_inBuild || !o.activeInHierarchy()) return;
    RunAwakeAndEnable(c);
}

void Scene::SetActive(GameObject& o, bool active) {
    if (o.m_activeSelf == active) return;
    // Kept even under a hidden parent, where nothing else changes; the object then shows once the
    // parent does.
    o.m_activeSelf = active;
    UpdateActivity(o);
}

void Scene::OnParentChanged(GameObject& o) { UpdateActivity(o); }

void Scene::UpdateActivity(GameObject& o) {
    Transform* p = o.transform().parent();
    bool now = o.m_activeSelf && (!p || p->gameObject().m_activeInHierarchy);
    if (now == o.m_activeInHierarchy) return;
    std::vector<GameObject*> subtree;
    Preorder(o, subtree);
    // A descendant hidden by itself stays hidden; only those that follow the parent change.
    std::vector<Ref<GameObject>> changed;
    // Flags of the whole subtree are settled before any hook runs. Parents come first in the list,
    // so the parent's flag read here is already the new one.
    for (GameObject* d : subtree) {
        Transform* dp = d->transform().parent();
        bool dNow = d->m_activeSelf && (d == &o ? now : (dp && dp->gameObject().m_activeInHierarchy));
        if (dNow != d->m_activeInHierarchy) {
            d->m_activeInHierarchy = dNow;
            changed.emplace_back(d);
        }
    }
    if (o.m_inBuild) return;
    // The hooks may hide, show or destroy objects of the same subtree: each is looked up again.
    if (now) {
        for (auto& r : changed)
            if (GameObject* d = r.Get(); d && d->m_activeInHierarchy && !d->m_destroying) AwakeObject(*d);
    } else {
        for (auto& r : changed) {
            for (size_t i = 0; r && i < r->m_components.size(); ++i) {
                Component* c = r->m_components[i].get();
                if (c->m_enableRan) {
                    c->m_enableRan = false;
                    c->OnDisable();
                }
            }
        }
        m_sequences.StopHostedUnder(o);
    }
}

void Scene::RunStarts() {
    if (!m_startsDue) return;
    // Cleared before the loop, so a hook that enables a component already passed over sets it
    // again for the next call.
    m_startsDue = false;
    // Start steps run in creation order; ones that become due during this pass run in it too.
    // NOLINTNEXTLINE(modernize-loop-convert): a start step may make more due
    for (size_t i = 0; i < m_pendingStart.size(); ++i) {
        Component* c = m_pendingStart[i].Get();
        // Disabled or hidden components stay in the list; RunAwakeAndEnable makes them due again
        // when they are enabled or shown.
        if (!c || c->m_started || !c->isActiveAndEnabled() || c->m_gameObject->m_destroying) continue;
        c->m_started = true;
        c->Start();
    }
    std::erase_if(m_pendingStart, [](const Ref<Component>& r) {
        Component* c = r.Get();
        return !c || c->m_started;
    });
}

void Scene::StopCalling(Component& c, Component::Hook hook) {
    std::vector<Component*>& list = m_hookLists[hook];
    size_t i = c.m_hookIndex[hook];
    // The slot is nulled, not erased, because RunHook may be walking this list. The pointer test
    // makes a repeated call harmless and keeps a component that was never listed, whose index is
    // 0, from clearing another's slot.
    if (i < list.size() && list[i] == &c) {
        list[i] = nullptr;
        ++m_emptySlots;
    }
}

void Scene::RunHook(Component::Hook hook) {
    // Components awoken during the pass join the end of the list; they have not started, so they wait for
    // the next pass. Index loop: the list may grow while it runs.
    const std::vector<Component*>& list = m_hookLists[hook];
    // NOLINTNEXTLINE(modernize-loop-convert): the list grows during the pass
    for (size_t i = 0; i < list.size(); ++i) {
        Component* c = list[i];
        if (!c || !c->m_started || !c->isActiveAndEnabled()) continue;
        if (hook == Component::kFixedUpdateHook)
            c->FixedUpdate();
        else
            c->Update();
    }
}

void Scene::Frame(float dt) {
    m_inFrame = true;
    ++m_frame;
    m_time += dt;
    m_sequences.time = m_time;
    m_sequences.frame = m_frame;
    // Time left over carries into the next frame: with a step of 0.02 and a dt of 0.05, two steps
    // run and 0.01 remains.
    m_fixedAccumulator += dt;
    int steps = 0;
    // Tolerance: float frame times summed in double must not lose a step to rounding.
    while (m_fixedAccumulator + 1e-7 >= m_fixedDelta && steps < maxFixedStepsPerFrame) {
        m_fixedAccumulator -= m_fixedDelta;
        ++steps;
        Time::Set(m_time, dt, m_fixedDelta, m_frame, true);
        if (beforeFixedStep) beforeFixedStep();
        // Starts come before each hook pass, so a component made since the last one can start
        // before its first FixedUpdate or Update.
        RunStarts();
        RunHook(Component::kFixedUpdateHook);
        // Waits begun in FixedUpdate end after this step; waits begun in its trigger reports, after the next.
        ++m_sequences.fixedStep;
        for (size_t i = 0, n = SystemsForPass(); i < n; ++i) m_systems[i]->FixedStep(m_fixedDelta);
        m_sequences.ResumeFixedStepWaiters();
    }
    // At the step limit a backlog longer than one step is dropped, so one long stall does not load
    // the following frames. With a limit of 5, a step of 0.02 and a dt of 1, about 0.9 is
    // discarded.
    if (steps == maxFixedStepsPerFrame && m_fixedAccumulator > m_fixedDelta) m_fixedAccumulator = 0;
    Time::Set(m_time, dt, m_fixedDelta, m_frame, false);
    RunStarts();
    RunHook(Component::kUpdateHook);
    m_sequences.ResumeFrameWaiters();
    for (size_t i = 0, n = SystemsForPass(); i < n; ++i) m_systems[i]->LateFrame(dt);
    FlushDestroyed();
    m_inFrame = false;
    // A load asked for during the frame waits until its passes are over, since Unload frees
    // objects and shifts the lists they walk. The last of several requests wins, and a negative
    // number counts as none.
    if (m_pendingLoad >= 0) {
        int n = m_pendingLoad;
        m_pendingLoad = -1;
        DoLoad(n);
    }
}

void Scene::Destroy(GameObject& object) {
    // Keeps an object from being queued twice.
    if (object.m_destroying) return;
    object.m_destroying = true;
    m_destroyQueue.emplace_back(&object);
}

void Scene::DestroyImmediate(GameObject& object) {
    DestroySubtree(object);
    // Compact shifts list entries, so it is put off while a frame or a build may be looping over
    // them.
    if (!m_inFrame && m_buildScopes.empty()) Compact();
}

// Destroys in stages: disable hooks, sequences, destroy hooks, unlinking, list slots, then memory.
// The subtree's hooks run before any of its objects is freed here, so they can still reach one
// another.
void Scene::DestroySubtree(GameObject& object) {
    std::vector<GameObject*> subtree;
    Preorder(object, subtree);
    // Marked before any hook runs, so that a hook cannot enable or queue these objects again.
    for (GameObject* o : subtree) o->m_destroying = true;
    if (object.m_activeInHierarchy && !object.m_inBuild) {
        for (GameObject* o : subtree)
            for (auto& c : o->m_components)
                if (c->m_enableRan) {
                    c->m_enableRan = false;
                    c->OnDisable();
                }
    }
    m_sequences.StopHostedUnder(object);
    for (GameObject* o : subtree)
        for (auto& c : o->m_components)
            if (c->m_awoken) c->OnDestroy();
    // Without this the parent would keep a pointer to a freed child.
    if (Transform* p = object.transform().parent()) std::erase(p->m_children, &object);
    object.transform().m_parent = nullptr;
    object.transform().DropWorld();
    for (GameObject* o : subtree) {
        for (auto& c : o->m_components)
            if (c->m_awoken && c->m_sceneIndex < m_components.size() &&
                m_components[c->m_sceneIndex] == c.get()) {
                m_components[c->m_sceneIndex] = nullptr;
                ++m_emptySlots;
                for (int h = 0; h < Component::kHookCount; ++h)
                    StopCalling(*c, static_cast<Component::Hook>(h));
            }
        // Objects destroyed while their builder still runs must leave the scope before Build takes
        // its list to wake them.
        for (auto& scope : m_buildScopes) std::erase(scope.objects, o);
    }
    // Free children before parents; each object's slot goes back to the table and its Refs read none.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = *it;
        o->transform().m_children.clear();
        size_t idx = o->m_sceneIndex;
        if (idx < m_objects.size() && m_objects[idx].get() == o) {
            m_objects[idx].reset();
            ++m_emptySlots;
        }
    }
}

void Scene::FlushDestroyed() {
    // Destroying may queue more destruction; take the queue as it grows.
    // NOLINTNEXTLINE(modernize-loop-convert): the queue grows
    for (size_t i = 0; i < m_destroyQueue.size(); ++i)
        if (GameObject* o = m_destroyQueue[i].Get()) DestroySubtree(*o);
    m_destroyQueue.clear();
    if (m_buildScopes.empty()) Compact();
}

void Scene::Compact(bool force) {
    if (m_emptySlots == 0) return;
    size_t slots = m_objects.size() + m_components.size();
    for (const auto& list : m_hookLists) slots += list.size();
    // Closing gaps walks every list, so it waits until an eighth of the slots are empty: of 80
    // slots, 9 empty ones are left and 10 start the work.
    if (!force && m_emptySlots * 8 < slots) return;
    m_emptySlots = 0;
    std::erase_if(m_objects, [](const auto& o) { return !o; });
    // Stored indexes must match the new places, or DestroySubtree would fail its pointer test and
    // not free the object.
    for (size_t i = 0; i < m_objects.size(); ++i) m_objects[i]->m_sceneIndex = i;
    std::erase(m_components, nullptr);
    for (size_t i = 0; i < m_components.size(); ++i) m_components[i]->m_sceneIndex = i;
    for (int h = 0; h < Component::kHookCount; ++h) {
        std::erase(m_hookLists[h], nullptr);
        for (size_t i = 0; i < m_hookLists[h].size(); ++i) m_hookLists[h][i]->m_hookIndex[h] = i;
    }
}

void Scene::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (Transform* p = root->transform().parent()) root = &p->gameObject();
    // The root is marked because Unload checks this flag on roots only and takes or keeps a
    // subtree whole.
    root->m_surviveReload = true;
}

void Scene::RegisterScene(int number, std::function<void(Scene&)> builder) {
    m_sceneBuilders[number] = std::move(builder);
}

void Scene::LoadScene(int number) {
    if (m_inFrame) {
        m_pendingLoad = number;
        return;
    }
    DoLoad(number);
}

void Scene::Unload() {
    // Systems are told first, while the objects still exist.
    for (size_t i = 0, n = SystemsForPass(); i < n; ++i) m_systems[i]->BeforeUnload();
    // Gathered as Refs before destroying, since the hooks of one root may destroy another or
    // create objects.
    std::vector<Ref<GameObject>> roots;
    for (auto& o : m_objects)
        if (o && !o->transform().parent() && !o->m_surviveReload) roots.emplace_back(o.get());
    for (auto& r : roots)
        if (GameObject* o = r.Get()) DestroySubtree(*o);
    m_destroyQueue.clear();
    Compact(true);
}

void Scene::DoLoad(int number) {
    Unload();
    m_sceneNumber = number;
    auto it = m_sceneBuilders.find(number);
    // A number without a builder still counts as a load and leaves just the surviving objects.
    if (it != m_sceneBuilders.end()) {
        auto builder = it->second;  // a builder may register scenes itself
        Build(builder);
    }
    ++m_loadCount;
}

GameObject* Scene::Find(std::string_view name) const {
    // Goes in creation order, so of several shown objects with one name the oldest is returned.
    for (auto& o : m_objects)
        if (o && o->activeInHierarchy() && !o->m_destroying && o->name == name) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> out;
    for (auto& o : m_objects)
        if (o && !o->transform().parent()) out.push_back(o.get());
    return out;
}

size_t Scene::ObjectCount() const {
    // Destroyed objects leave null slots until Compact runs, so the list's size would count too
    // many.
    return static_cast<size_t>(
        std::count_if(m_objects.begin(), m_objects.end(), [](const auto& o) { return o != nullptr; }));
}

// Components that a handler adds to a shown object join the end of the list and are told in the
// same pass.
void Scene::SendApplicationPause(bool paused) {
    // NOLINTNEXTLINE(modernize-loop-convert): a pause handler may add components
    for (size_t i = 0; i < m_components.size(); ++i)
        if (Component* c = m_components[i]; c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

}  // namespace platform
