/*
 * Holds the one back end pointer the program shares, without owning it, and falls back to a
 * recorder while it is null.
 */
#include "platform/audio/AudioBackend.h"

#include "platform/audio/RecordingAudio.h"

namespace platform {
namespace {

AudioBackend* g_current = nullptr;

}  // namespace

AudioBackend& AudioBackend::Current() { return g_current ? *g_current : BuiltInRecorder(); }

void AudioBackend::SetCurrent(AudioBackend* backend) { g_current = backend; }

RecordingAudio& AudioBackend::BuiltInRecorder() {
    // Built on first use, then the same object for every caller.
    static RecordingAudio recorder;
    return recorder;
}

}  // namespace platform
