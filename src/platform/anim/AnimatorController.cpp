/*
 * Looks up parts of an animator definition by name and checks the definition for contradictions.
 * Validate walks the parameters, the clips and then each layer's states and transitions, adding a
 * message per problem and carrying on, so one call reports them together. It uses the lookups to
 * resolve the names by which states and transitions refer to clips, states and parameters. Nothing
 * is changed or cached; each call reads the definition afresh.
 */
#include "platform/anim/AnimatorController.h"

#include "platform/anim/Animator.h"

#include <cmath>
#include <map>
#include <set>

namespace platform {
namespace {

bool HasState(const AnimatorLayer& layer, std::string_view name) {
    for (const AnimatorState& s : layer.states)
        if (s.name == name) return true;
    return false;
}

// isfinite turns away NaN and infinity; 0 is accepted, for a change without a fade or an exit time
// that is met at once.
bool IsSeconds(float v) { return std::isfinite(v) && v >= 0; }

}  // namespace

// The first match in list order wins. The pointer leads into clips, so changing that list may
// invalidate it.
const AnimationClip* AnimatorController::FindClip(std::string_view clipName) const {
    for (const AnimationClip& c : clips)
        if (c.name == clipName) return &c;
    return nullptr;
}

const AnimatorParameter* AnimatorController::FindParameter(std::string_view parameterName) const {
    for (const AnimatorParameter& p : parameters)
        if (p.name == parameterName) return &p;
    return nullptr;
}

std::vector<std::string> AnimatorController::Validate() const {
    std::vector<std::string> errors;

    // Parameters are addressed by hash, so two names with one id could not be told apart. emplace
    // keeps the first name, which lets the branch below tell a repeated name from a true
    // collision.
    std::map<int, std::string> hashes;
    for (const AnimatorParameter& p : parameters) {
        if (p.name.empty()) {
            errors.push_back("a parameter has no name");
            continue;
        }
        auto [it, fresh] = hashes.emplace(Animator::StringToHash(p.name), p.name);
        if (!fresh) {
            if (it->second == p.name)
                errors.push_back("parameter '" + p.name + "' is defined twice");
            else
                errors.push_back("parameters '" + it->second + "' and '" + p.name + "' have the same id");
        }
    }

    std::set<std::string> clipNames;
    for (const AnimationClip& c : clips) {
        // Nameless clips are left out here, so two of them are not called duplicates.
        if (!c.name.empty() && !clipNames.insert(c.name).second)
            errors.push_back("clip '" + c.name + "' is defined twice");
        for (std::string& e : c.Validate()) errors.push_back(std::move(e));
    }

    if (layers.empty()) errors.push_back("it has no layers");
    for (size_t li = 0; li < layers.size(); ++li) {
        const AnimatorLayer& layer = layers[li];
        std::string where = "layer " + std::to_string(li) + " ('" + layer.name + "')";
        if (layer.states.empty()) errors.push_back(where + " has no states");
        // State names need to be unique only within their layer, so the set starts empty for each
        // one.
        std::set<std::string> stateNames;
        for (const AnimatorState& s : layer.states) {
            if (s.name.empty())
                errors.push_back(where + " has a state without a name");
            else if (!stateNames.insert(s.name).second)
                errors.push_back(where + " defines state '" + s.name + "' twice");
            if (!s.clip.empty() && !FindClip(s.clip))
                errors.push_back(where + " state '" + s.name + "' plays clip '" + s.clip +
                                 "', which does not exist");
        }
        if (!layer.defaultState.empty() && !HasState(layer, layer.defaultState))
            errors.push_back(where + " starts in state '" + layer.defaultState + "', which does not exist");

        for (size_t ti = 0; ti < layer.transitions.size(); ++ti) {
            const AnimatorTransition& t = layer.transitions[ti];
            // Prefix for the messages below, such as: layer 0 ('Base Layer') transition 1 ('idle'
            // -> 'run').
            std::string tr = where + " transition " + std::to_string(ti) + " (" +
                             (t.fromAnyState ? std::string("any state") : "'" + t.from + "'") + " -> '" +
                             t.to + "')";
            if (t.fromAnyState && !t.from.empty())
                errors.push_back(tr + " is from any state and also names a source state");
            if (!t.fromAnyState && !HasState(layer, t.from))
                errors.push_back(tr + " leaves a state that does not exist");
            if (!HasState(layer, t.to)) errors.push_back(tr + " leads to a state that does not exist");
            if (!IsSeconds(t.duration))
                errors.push_back(tr + " has a duration that is not seconds from 0 on");
            // The animator's own transition record marks a missing exit time with a value below 0,
            // so a negative one must not get through.
            if (t.exitTime && !IsSeconds(*t.exitTime))
                errors.push_back(tr + " has an exit time that is not seconds from 0 on");
            if (t.conditions.empty() && !t.exitTime)
                errors.push_back(tr +
                                 " has neither a condition nor an exit time, so it would be taken at once");
            // An exit time alone passes the check above but not this one; with neither, both
            // messages are added.
            if (t.fromAnyState && t.conditions.empty())
                errors.push_back(tr +
                                 " is from any state without a condition, so it would be taken every update");
            for (const AnimatorCondition& c : t.conditions) {
                const AnimatorParameter* p = FindParameter(c.parameter);
                if (!p) {
                    errors.push_back(tr + " tests parameter '" + c.parameter + "', which does not exist");
                    // Without a parameter there is no type to compare below.
                    continue;
                }
                // True and False both need a bool. Mode False on a trigger compares false with
                // true, so the message says it is tested as a bool but is a trigger.
                bool wantsTrigger = c.mode == AnimatorConditionMode::Trigger;
                if (wantsTrigger != (p->type == AnimatorParameterType::Trigger))
                    errors.push_back(tr + " tests '" + c.parameter + "' as a " +
                                     (wantsTrigger ? "trigger" : "bool") + ", but it is a " +
                                     (wantsTrigger ? "bool" : "trigger"));
            }
        }
    }
    return errors;
}

}  // namespace platform
