#pragma once
#include "platform/audio/AudioClip.h"

namespace platform {

class RecordingAudio;

/// Where one-shots end up: the recorder in headless runs and tests, the audio device in the window.
/// A back end mixes: a new one-shot never cuts off one still sounding.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    /// `volume` in 0..1.
    virtual void Play(const AudioClip& clip, float volume) = 0;
    /// Loops `loop` as the music, in place of the one playing; the same loop again only sets its volume
    /// (0..1). An empty clip stops the music.
    virtual void PlayMusic(const AudioClip& loop, float volume) = 0;

    /// The back end every effects source plays on; the built-in recorder until another is set.
    static AudioBackend& Current();
    /// The caller keeps `backend` alive; null goes back to the built-in recorder. The master gain carries
    /// over to it.
    static void SetCurrent(AudioBackend* backend);
    static RecordingAudio& BuiltInRecorder();

    /// The player's volume, 0..1: one gain over everything the game plays, on top of each play's own
    /// volume, applied at once to what is sounding. 1 until set; a value that is not a number is ignored.
    static void SetMasterGain(float gain);
    static float MasterGain();

protected:
    /// The master gain changed, or this back end became the current one.
    virtual void ApplyMasterGain(float /*gain*/) {}
};

}  // namespace platform
