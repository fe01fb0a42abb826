/*
 * Plays an animator controller: it moves each layer through its states and writes the sampled
 * clips to objects. SetController compiles the controller's names into hashes and indices, and
 * Restart puts the layers in their default states. Advance first steps all layers, then sends
 * events and writes values layer by layer. Events and showing objects run game code that may
 * restart the animator, so m_restarts is compared after such calls, while m_parameterWrites lets a
 * waiting layer skip its transitions.
 */
#include "platform/anim/Animator.h"

#include "platform/anim/AnimatorSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Trig.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {
namespace {

int IndexOfState(const AnimatorLayer& layer, std::string_view name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// A refused controller leaves the one in use playing. A null one counts as success and still
// raises m_restarts, because the call may come from an event handler while Advance is walking the
// layers just cleared.
bool Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    if (!controller) {
        m_controller.reset();
        m_parameters.clear();
        m_layers.clear();
        m_runs.clear();
        ++m_restarts;
        return true;
    }
    std::vector<std::string> errors = controller->Validate();
    if (!errors.empty()) {
        for (const std::string& e : errors)
            Log::Error("animator on '" + gameObject().name + "': controller '" + controller->name +
                       "' refused: " + e);
        return false;
    }
    m_controller = std::move(controller);
    m_reported.clear();
    Compile();
    Restart();
    return true;
}

// The compiled states point at definitions and clips inside the controller, so m_controller is set
// first and must live as long as m_layers. Restart has to follow, since m_runs still belongs to
// the old layers.
void Animator::Compile() {
    const AnimatorController& c = *m_controller;
    m_parameters.clear();
    for (const AnimatorParameter& p : c.parameters)
        m_parameters.push_back({StringToHash(p.name), p.type, p.defaultBool, false});

    m_layers.clear();
    for (const AnimatorLayer& def : c.layers) {
        Layer layer;
        for (const AnimatorState& s : def.states) layer.states.push_back({&s, c.FindClip(s.clip), {}, false});
        layer.defaultState = def.defaultState.empty() ? 0 : IndexOfState(def, def.defaultState);
        for (const AnimatorTransition& t : def.transitions) {
            Transition compiled{t.fromAnyState,
                                t.fromAnyState ? -1 : IndexOfState(def, t.from),
                                IndexOfState(def, t.to),
                                {},
                                t.duration,
                                t.exitTime ? *t.exitTime : -1.0f,
                                t.canTransitionToSelf};
            for (const AnimatorCondition& cond : t.conditions) {
                for (size_t i = 0; i < c.parameters.size(); ++i)
                    if (c.parameters[i].name == cond.parameter)
                        compiled.conditions.push_back({static_cast<int>(i), cond.mode});
            }
            layer.transitions.push_back(std::move(compiled));
        }
        m_layers.push_back(std::move(layer));
    }
}

// Bools return to their defaults and triggers are cleared. As OnEnable comes here too, parameters
// set before the animator is enabled are lost.
void Animator::Restart() {
    ++m_restarts;
    ++m_parameterWrites;
    for (Parameter& p : m_parameters) p.value = p.type == AnimatorParameterType::Bool && p.defaultBool;
    m_runs.assign(m_layers.size(), LayerRun{});
    for (size_t i = 0; i < m_layers.size(); ++i) {
        m_runs[i].current.state = m_layers[i].defaultState;
        // Objects may have been added or moved below us since the last run; find them again.
        for (State& s : m_layers[i].states) s.bound = false;
    }
}

void Animator::Awake() { scene().System<AnimatorSystem>().Add(*this); }

void Animator::OnEnable() {
    if (m_controller) Restart();
}

// Logs a missing parameter once per spelling until another controller is accepted, which empties
// the set. The const overload stays silent.
Animator::Parameter* Animator::Find(int id, std::string_view nameForMessage) {
    for (Parameter& p : m_parameters)
        if (p.id == id) return &p;
    if (!m_controller) return nullptr;  // nothing to animate; not a content mistake worth a line per call
    std::string what =
        nameForMessage.empty() ? "id " + std::to_string(id) : "'" + std::string(nameForMessage) + "'";
    if (m_reported.insert("parameter " + what).second)
        Log::Error("animator on '" + gameObject().name + "': controller '" + m_controller->name +
                   "' has no parameter " + what);
    return nullptr;
}

const Animator::Parameter* Animator::Find(int id) const {
    for (const Parameter& p : m_parameters)
        if (p.id == id) return &p;
    return nullptr;
}

// Only a real change raises m_parameterWrites, so setting the same bool every frame does not wake
// a quiet layer. A write that left the counter alone could go unnoticed by such a layer.
void Animator::Assign(Parameter* p, AnimatorParameterType type, bool value) {
    if (!p || p->type != type || p->value == value) return;
    p->value = value;
    ++m_parameterWrites;
}

void Animator::SetTrigger(int id) { Assign(Find(id, {}), AnimatorParameterType::Trigger, true); }
void Animator::SetTrigger(std::string_view name) {
    Assign(Find(StringToHash(name), name), AnimatorParameterType::Trigger, true);
}
void Animator::ResetTrigger(int id) { Assign(Find(id, {}), AnimatorParameterType::Trigger, false); }
void Animator::ResetTrigger(std::string_view name) {
    Assign(Find(StringToHash(name), name), AnimatorParameterType::Trigger, false);
}
bool Animator::IsTriggerSet(int id) const {
    const Parameter* p = Find(id);
    return p && p->type == AnimatorParameterType::Trigger && p->value;
}
bool Animator::IsTriggerSet(std::string_view name) const { return IsTriggerSet(StringToHash(name)); }
void Animator::SetBool(int id, bool value) { Assign(Find(id, {}), AnimatorParameterType::Bool, value); }
void Animator::SetBool(std::string_view name, bool value) {
    Assign(Find(StringToHash(name), name), AnimatorParameterType::Bool, value);
}
bool Animator::GetBool(int id) const {
    const Parameter* p = Find(id);
    return p && p->type == AnimatorParameterType::Bool && p->value;
}
bool Animator::GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }

// Null for a layer out of range or without a controller. m_runs and m_layers have equal length, so
// callers may index m_layers once they hold a run.
const Animator::LayerRun* Animator::Run(int layer) const {
    if (layer < 0 || static_cast<size_t>(layer) >= m_runs.size()) return nullptr;
    return &m_runs[static_cast<size_t>(layer)];
}

// During a cross-fade this is still the state being left. The view points into the controller and
// must not outlive it.
std::string_view Animator::GetCurrentStateName(int layer) const {
    const LayerRun* run = Run(layer);
    if (!run) return {};
    return m_layers[static_cast<size_t>(layer)].states[static_cast<size_t>(run->current.state)].def->name;
}

bool Animator::IsInState(std::string_view stateName, int layer) const {
    return Run(layer) && GetCurrentStateName(layer) == stateName;
}

bool Animator::IsInTransition(int layer) const {
    const LayerRun* run = Run(layer);
    return run && run->inTransition;
}

std::string_view Animator::GetNextStateName(int layer) const {
    const LayerRun* run = Run(layer);
    if (!run || !run->inTransition) return {};
    return m_layers[static_cast<size_t>(layer)].states[static_cast<size_t>(run->next.state)].def->name;
}

float Animator::GetCurrentStateTime(int layer) const {
    const LayerRun* run = Run(layer);
    return run ? run->current.time : 0.0f;
}

AnimatorPose Animator::GetPose(int layer) const {
    AnimatorPose pose;
    const LayerRun* run = Run(layer);
    if (!run) return pose;
    const Layer& l = m_layers[static_cast<size_t>(layer)];
    pose.pose = l.states[static_cast<size_t>(run->current.state)].def->pose;
    pose.time = run->current.time;
    if (run->inTransition) {
        pose.nextPose = l.states[static_cast<size_t>(run->next.state)].def->pose;
        pose.nextTime = run->next.time;
        // Step enters a transition only with a duration above 0, so the division is defined. After
        // 0.1 s of a 0.4 s fade, blend is 0.25.
        pose.blend = math::Clamp01(run->blendTime / run->blendDuration);
    }
    return pose;
}

// Exit times are compared with the unwrapped state time, so 2.5 on a looping 1 s clip means two
// and a half rounds. A transition with neither exit time nor conditions holds as soon as its
// source matches.
bool Animator::Holds(const Transition& t, const LayerRun& run) const {
    if (t.fromAny) {
        if (t.to == run.current.state && !t.toSelf) return false;
    } else if (t.from != run.current.state) {
        return false;
    }
    if (t.exitTime >= 0 && run.current.time < t.exitTime) return false;
    for (const Condition& c : t.conditions) {
        bool value = m_parameters[static_cast<size_t>(c.parameter)].value;
        if (c.mode == AnimatorConditionMode::False ? value : !value) return false;
    }
    return true;
}

float Animator::NextExitTime(const Layer& layer, const LayerRun& run) {
    float next = std::numeric_limits<float>::infinity();
    for (const Transition& t : layer.transitions)
        if ((t.fromAny || t.from == run.current.state) && t.exitTime >= 0 && run.current.time < t.exitTime)
            next = std::min(next, t.exitTime);
    return next;
}

void Animator::Step(Layer& layer, LayerRun& run, float dt) {
    if (run.inTransition) {
        // No other transition starts while a cross-fade runs; its triggers wait for the next update.
        run.current.time += dt;
        run.next.time += dt;
        run.blendTime += dt;
        if (run.blendTime >= run.blendDuration) {
            // The new state keeps the time it gained during the fade, so its clip carries on
            // instead of starting again.
            run.current = run.next;
            run.inTransition = false;
        }
        return;
    }
    run.current.time += dt;
    // A state waiting for a parameter or an exit time costs no look at its transitions until then.
    if (run.quiet && run.quietWrites == m_parameterWrites && run.current.time < run.quietUntil) return;
    const Transition* taken = nullptr;
    // Transitions from any state are tried before those of the current state; within each group
    // the first in definition order wins.
    for (int pass = 0; pass < 2 && !taken; ++pass)
        for (const Transition& t : layer.transitions)
            if (t.fromAny == (pass == 0) && Holds(t, run)) {
                taken = &t;
                break;
            }
    if (!taken) {
        run.quiet = true;
        run.quietWrites = m_parameterWrites;
        run.quietUntil = NextExitTime(layer, run);
        return;
    }
    run.quiet = false;
    // Only the triggers of the taken transition are used up. Layers step in index order over
    // shared parameters, so a trigger consumed here is gone for later layers in the same update.
    for (const Condition& c : taken->conditions)
        if (c.mode == AnimatorConditionMode::Trigger &&
            m_parameters[static_cast<size_t>(c.parameter)].value) {
            m_parameters[static_cast<size_t>(c.parameter)].value = false;
            ++m_parameterWrites;
        }
    if (taken->duration > 0) {
        run.next = {taken->to, 0, false};
        run.inTransition = true;
        run.blendTime = 0;
        run.blendDuration = taken->duration;
    } else {
        // The overshoot is dropped: leaving at 1.03 s through an exit time of 1 s starts the new
        // state at 0, not 0.03.
        run.current = {taken->to, 0, false};
    }
}

// Keeps one target per track, null where the path leads nowhere, so that targets[i] matches
// tracks[i] in Write. With bound set either way, a missing object is looked for again only after a
// restart.
void Animator::Bind(State& state) {
    state.bound = true;
    state.targets.clear();
    for (const AnimationTrack& track : state.clip->tracks) {
        Transform* t = &transform();
        size_t start = 0;
        while (t && start <= track.path.size() && !track.path.empty()) {
            // For "Logs/Log3" the first round finds Logs and sets start to 5, the second finds
            // Log3 and sets start to 10, past the 9 characters. An empty path stays on the
            // animator's own object.
            size_t slash = track.path.find('/', start);
            size_t end = slash == std::string::npos ? track.path.size() : slash;
            t = t->Find(std::string_view(track.path).substr(start, end - start));
            start = end + 1;
        }
        if (!t && m_reported.insert("path " + track.path).second)
            Log::Error("animator on '" + gameObject().name + "': clip '" + state.clip->name + "' moves '" +
                       track.path + "', which is not below the animator's object");
        state.targets.emplace_back(t ? &t->gameObject() : nullptr);
    }
}

void Animator::Write(State& state, Playback& playback, float weight) {
    if (!state.clip || playback.finished || weight <= 0) return;
    if (!state.bound) Bind(state);
    const AnimationClip& clip = *state.clip;
    float length = clip.Length();
    float t = playback.time;
    bool atEnd = false;
    // A looping 2 s clip at time 5 is sampled at 1. A clip of length 0 takes the other branch even
    // when it loops, and is written once at full weight.
    if (clip.loop && length > 0) {
        t = std::fmod(t, length);
    } else if (t >= length) {
        t = length;
        atEnd = true;
    }
    uint64_t restarts = m_restarts;
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        GameObject* o = state.targets[i].Get();
        if (!o) continue;
        const AnimationTrack& track = clip.tracks[i];
        Vec3 v = track.Sample(t);
        Transform& tr = o->transform();
        // Below full weight a cross-fade moves from where the object stands towards the clip's value.
        switch (track.property) {
            case AnimatedProperty::LocalPosition:
                // In a cross-fade the outgoing clip has just been written at full weight, so the
                // blend starts from its value. Once that clip has finished, the blend starts from
                // where the last update left the object, and the steps add up.
                tr.SetLocalPosition(weight >= 1 ? v : math::Lerp(tr.localPosition(), v, weight));
                break;
            case AnimatedProperty::LocalEulerAngles: {
                Quat q = math::FromEuler(v);
                tr.SetLocalRotation(weight >= 1 ? q : math::Slerp(tr.localRotation(), q, weight));
                break;
            }
            case AnimatedProperty::LocalScale:
                tr.SetLocalScale(weight >= 1 ? v : math::Lerp(tr.localScale(), v, weight));
                break;
            case AnimatedProperty::Active:
                if (weight >= 0.5f) o->SetActive(v.x >= 0.5f);
                // Showing runs enable steps of game code, which may switch us off and on again.
                if (m_restarts != restarts) return;
                break;
        }
    }
    // Once a clip that does not loop has put everything at its end, it lets go: objects stay where it left
    // them and game code may move them on.
    if (atEnd && weight >= 1) playback.finished = true;
}

void Animator::SendEvents(const State& state, Playback& playback) {
    if (!state.clip) return;
    const std::vector<AnimationEvent>& events = state.clip->events;
    const uint64_t restarts = m_restarts;
    // Sends everything passed since the last update, in order, so a long dt skips no event.
    while (playback.nextEvent < events.size() && events[playback.nextEvent].time <= playback.time) {
        const std::string& function = events[playback.nextEvent++].function;
        for (const auto& component : gameObject().components())
            if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(component.get())) {
                receiver->OnAnimationEvent(function);
                // The handler may have replaced the controller, which destroys the state, its
                // events and the playback, so none of them is read before this test.
                if (m_restarts != restarts) return;
            }
    }
}

// Stepping runs no game code, so it can finish for all layers before the first handler is called.
// Parameters set by a handler therefore count from the next update on, and after a restart the
// rest of this update is dropped.
void Animator::Advance(float dt) {
    if (!m_controller) return;
    for (size_t i = 0; i < m_layers.size(); ++i) Step(m_layers[i], m_runs[i], dt);
    uint64_t restarts = m_restarts;
    for (size_t i = 0; i < m_layers.size(); ++i) {
        LayerRun& run = m_runs[i];
        // Only the current state sends events. One that fades in over 0.3 s with an event at 0.1 s
        // sends it in the update that ends the fade.
        SendEvents(m_layers[i].states[static_cast<size_t>(run.current.state)], run.current);
        if (m_restarts != restarts) return;
        Write(m_layers[i].states[static_cast<size_t>(run.current.state)], run.current, 1);
        if (m_restarts != restarts) return;
        if (run.inTransition) {
            Write(m_layers[i].states[static_cast<size_t>(run.next.state)], run.next,
                  math::Clamp01(run.blendTime / run.blendDuration));
            if (m_restarts != restarts) return;
        }
    }
}

}  // namespace platform
