#pragma once
#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A component that takes the events of the clips played by an animator on its object.
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual void OnAnimationEvent(std::string_view function) = 0;
};

/// What the renderer draws for one layer: the pose of the current state and, during a cross-fade, the pose
/// it fades into.
struct AnimatorPose {
    std::string_view pose;
    float time = 0;  // seconds in the current state
    std::string_view nextPose;
    float nextTime = 0;
    float blend = 0;  // 0..1, weight of nextPose
};

/// Plays an AnimatorController on its object. Transitions are taken once per frame, after Update and the
/// frame's sequences. Switching it on restarts it in its default states with every parameter back at its
/// default; switching it off (or hiding its object) leaves parameters, states and objects as they are.
class Animator : public Component {
public:
    /// Parameter id of a name: 32-bit FNV-1a, the same in every process and build.
    static constexpr int StringToHash(std::string_view name) {
        uint32_t h = 2166136261u;
        for (char c : name) {
            h ^= static_cast<uint8_t>(c);
            h *= 16777619u;
        }
        return static_cast<int>(h);
    }

    /// Checks the definition first: a broken one is reported on the error log and refused, keeping the
    /// current controller. Null clears it. Restarts the animator.
    bool SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& controller() const { return m_controller; }

    // A parameter has one type: a trigger operation on a bool, or a bool operation on a trigger, does
    // nothing. An id the controller does not know is reported once per animator.
    void SetTrigger(int id);
    void SetTrigger(std::string_view name);
    void ResetTrigger(int id);
    void ResetTrigger(std::string_view name);
    /// Set and not yet consumed by a transition.
    bool IsTriggerSet(int id) const;
    bool IsTriggerSet(std::string_view name) const;
    void SetBool(int id, bool value);
    void SetBool(std::string_view name, bool value);
    /// False for a trigger or an unknown id.
    bool GetBool(int id) const;
    bool GetBool(std::string_view name) const;

    /// The state the layer is in; during a cross-fade still its source. Empty without a controller.
    std::string_view GetCurrentStateName(int layer = 0) const;
    bool IsInState(std::string_view stateName, int layer = 0) const;
    bool IsInTransition(int layer = 0) const;
    /// The destination of the running cross-fade, empty when none runs.
    std::string_view GetNextStateName(int layer = 0) const;
    /// Seconds since the layer entered its current state.
    float GetCurrentStateTime(int layer = 0) const;
    AnimatorPose GetPose(int layer = 0) const;
    int layerCount() const { return static_cast<int>(m_layers.size()); }

    /// One controller update: takes at most one transition per layer, then writes the clips. Called by the
    /// animator system.
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;

private:
    struct Condition {
        int parameter;  // index into m_parameters
        AnimatorConditionMode mode;
    };
    struct Transition {
        bool fromAny;
        int from;
        int to;
        std::vector<Condition> conditions;
        float duration;
        float exitTime;  // below 0: none
        bool toSelf;
    };
    struct State {
        const AnimatorState* def;
        const AnimationClip* clip;
        std::vector<Ref<GameObject>> targets;  // per clip track; found at the first write after a restart
        bool bound = false;
    };
    struct Layer {
        std::vector<State> states;
        int defaultState = 0;
        std::vector<Transition> transitions;
    };
    struct Playback {
        int state = 0;
        float time = 0;
        bool finished = false;  // a non-looping clip has written its last frame
        size_t nextEvent = 0;   // the clip's first event not yet sent
    };
    struct LayerRun {
        Playback current;
        Playback next;
        bool inTransition = false;
        float blendTime = 0;
        float blendDuration = 0;
        // After a look at the transitions found none to take: none can be taken before the state time
        // reaches quietUntil, unless a parameter is written (m_parameterWrites moves on from quietWrites).
        bool quiet = false;
        float quietUntil = 0;
        uint64_t quietWrites = 0;
    };
    struct Parameter {
        int id;
        AnimatorParameterType type;
        bool defaultBool;
        bool value;  // trigger set, or the bool's value
    };

    void Compile();
    void Restart();
    Parameter* Find(int id, std::string_view nameForMessage);
    /// Writes the parameter only when it has that type.
    void Assign(Parameter* p, AnimatorParameterType type, bool value);
    const Parameter* Find(int id) const;
    const LayerRun* Run(int layer) const;
    void Step(Layer& layer, LayerRun& run, float dt);
    bool Holds(const Transition& t, const LayerRun& run) const;
    /// The first exit time after the state time among the transitions that may leave the current state.
    static float NextExitTime(const Layer& layer, const LayerRun& run);
    void Write(State& state, Playback& playback, float weight);
    /// Sends the clip's events that the playback has reached to the receivers on this object.
    void SendEvents(const State& state, Playback& playback);
    void Bind(State& state);

    std::shared_ptr<const AnimatorController> m_controller;
    std::vector<Parameter> m_parameters;
    std::vector<Layer> m_layers;
    std::vector<LayerRun> m_runs;
    uint64_t m_restarts = 0;
    uint64_t m_parameterWrites = 0;    // counts changes of parameter values
    std::set<std::string> m_reported;  // unknown ids and paths already reported
};

}  // namespace platform
