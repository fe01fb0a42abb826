/*
 * Routes playback to one process-wide back end and keeps the master gain apart from it, so a
 * replacement starts at the gain already set.
 */
#include "platform/audio/AudioBackend.h"

#include "platform/audio/RecordingAudio.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

AudioBackend* g_current = nullptr;
float g_masterGain = 1;

}  // namespace

AudioBackend& AudioBackend::Current() { return g_current ? *g_current : BuiltInRecorder(); }

void AudioBackend::SetCurrent(AudioBackend* backend) {
    g_current = backend;
    // Current() turns null into the built-in recorder, so it gets the gain too.
    Current().ApplyMasterGain(g_masterGain);
}

void AudioBackend::SetMasterGain(float gain) {
    // Infinities are dropped here too; clamping would turn them into 0 or 1.
    if (!std::isfinite(gain)) return;
    g_masterGain = std::clamp(gain, 0.0f, 1.0f);
    Current().ApplyMasterGain(g_masterGain);
}

float AudioBackend::MasterGain() { return g_masterGain; }

RecordingAudio& AudioBackend::BuiltInRecorder() {
    static RecordingAudio recorder;
    return recorder;
}

}  // namespace platform
