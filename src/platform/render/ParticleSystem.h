#pragma once
#include "platform/core/Component.h"

#include <string>

namespace platform {

/// A particle effect placed by its object's transform. The data here tells the renderer what to draw: it
/// emits for `duration` seconds after Play (or until Stop when it loops), and each particle lives
/// `startLifetime` seconds. Hiding its object stops it and clears its particles.
class ParticleSystem : public Component {
public:
    float duration = 1;        // seconds of emission per play
    bool loop = false;         // emits until Stop
    bool playOnAwake = false;  // plays whenever its object is shown
    Color color{1, 1, 1, 1};
    float startLifetime = 1;  // seconds
    float startSpeed = 3;     // world units per second
    float startSize = 0.2f;   // world units
    float emissionRate = 20;  // particles per second while emitting
    int burstCount = 0;       // particles emitted at once when a play starts

    /// Starts a play, or starts the running one over. Does nothing while the effect is not shown in the
    /// scene, like a sequence started on a hidden object.
    void Play();
    /// Ends the emission; particles already out live on.
    void Stop();
    /// Emitting.
    bool isPlaying() const { return m_playing; }
    /// Emitting, or particles still out.
    bool IsAlive() const { return m_alive; }
    /// Plays started so far.
    int playCount() const { return m_playCount; }
    /// Seconds since the current or last play started.
    float time() const { return m_time; }
    /// Seconds after the start of the play at which emission ends or ended; infinite while a loop runs.
    float emissionEnd() const { return m_emissionEnd; }

    /// One frame of simulation time; called by the particle updater.
    void Advance(float dt);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float CheckedSeconds(float value, const char* field) const;

    bool m_playing = false;
    bool m_alive = false;
    bool m_listed = false;  // in the updater's list
    int m_playCount = 0;
    float m_time = 0;
    float m_emissionEnd = 0;
    float m_lifetime = 0;  // startLifetime as checked at the start of the play
};

}  // namespace platform
