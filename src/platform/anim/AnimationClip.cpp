/*
 * Evaluates keyframed clips and checks them before use. Sample and Length take the last key as the
 * latest, and Sample also searches by halves, so both depend on the time order that Validate
 * checks. Validate gathers its findings as text instead of stopping at the first, and leaves the
 * clip unchanged.
 */
#include "platform/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

namespace platform {

Vec3 AnimationTrack::Sample(float time) const {
    if (keys.empty()) return Vec3(0);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // The first key later than the time; the one before it is at or before the time.
    auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                 [](float t, const AnimationKey& k) { return t < k.time; });
    // The early returns leave a time strictly between the first and last key, so both neighbours
    // exist. Where two keys share a time, the later one becomes a, which makes the value jump
    // there.
    const AnimationKey& b = *next;
    const AnimationKey& a = *(next - 1);
    if (property == AnimatedProperty::Active) return a.value;
    float span = b.time - a.time;
    // Keys at 1 s and 3 s sampled at 1.5 s give t = 0.25, a quarter of the way from a to b.
    float t = span > 0 ? (time - a.time) / span : 1.0f;
    return math::Lerp(a.value, b.value, t);
}

float AnimationClip::Length() const {
    float length = 0;
    for (const AnimationTrack& track : tracks)
        if (!track.keys.empty()) length = std::max(length, track.keys.back().time);
    // An event after the last key lengthens the clip: keys up to 1 s and an event at 1.5 s give
    // 1.5.
    for (const AnimationEvent& e : events) length = std::max(length, e.time);
    return length;
}

std::vector<std::string> AnimationClip::Validate() const {
    std::vector<std::string> errors;
    std::string where = "clip '" + name + "'";
    if (name.empty()) errors.push_back("a clip has no name");
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AnimationTrack& track = tracks[i];
        std::string trackName = where + " track " + std::to_string(i) + " ('" + track.path + "')";
        if (track.keys.empty()) errors.push_back(trackName + " has no keys");
        if (!track.path.empty() && (track.path.front() == '/' || track.path.back() == '/' ||
                                    track.path.find("//") != std::string::npos))
            errors.push_back(trackName + " has an empty child name in its path");
        // Two keys at the same time pass, as that is how a track makes a jump.
        for (size_t k = 0; k < track.keys.size(); ++k) {
            const AnimationKey& key = track.keys[k];
            if (!std::isfinite(key.time) || key.time < 0) {
                errors.push_back(trackName + " key " + std::to_string(k) + " has time " +
                                 std::to_string(key.time) + "; times are seconds from 0 on");
            } else if (k > 0 && key.time < track.keys[k - 1].time) {
                errors.push_back(trackName + " key " + std::to_string(k) +
                                 " comes before the key ahead of it");
            }
            if (!std::isfinite(key.value.x) || !std::isfinite(key.value.y) || !std::isfinite(key.value.z))
                errors.push_back(trackName + " key " + std::to_string(k) +
                                 " has a value that is not a number");
        }
    }
    // The animator does not wrap its playback time and its event index only moves forward, so a
    // loop would send its events in the first round alone.
    if (loop && !events.empty())
        errors.push_back(where + " loops and has events; only a clip that plays once has them");
    for (size_t i = 0; i < events.size(); ++i) {
        const AnimationEvent& e = events[i];
        std::string eventName = where + " event " + std::to_string(i) + " ('" + e.function + "')";
        if (e.function.empty())
            errors.push_back(where + " event " + std::to_string(i) + " names no function");
        if (!std::isfinite(e.time) || e.time < 0)
            errors.push_back(eventName + " has time " + std::to_string(e.time) +
                             "; times are seconds from 0 on");
        else if (i > 0 && e.time < events[i - 1].time)
            errors.push_back(eventName + " comes before the event ahead of it");
    }
    return errors;
}

}  // namespace platform
