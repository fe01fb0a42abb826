/*
 * Routes each play to one process-wide back end, falling back to a built-in recorder while none is
 * set. The queries read that recorder alone, so patterns sent to a plugged-in back end do not show
 * up in them.
 */
#include "platform/haptics/Haptics.h"

#include "platform/haptics/HapticsRecorder.h"

#include <algorithm>

namespace platform {
namespace {

HapticsRecorder& Recorder() {
    // Built on first use, so it is ready even for a play made during static initialisation of
    // another source file.
    static HapticsRecorder recorder;
    return recorder;
}

HapticsBackend* g_backend = nullptr;

}  // namespace

std::string_view HapticPatternName(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::RigidImpact:
            return "RigidImpact";
        case HapticPattern::SoftImpact:
            return "SoftImpact";
        case HapticPattern::Selection:
            return "Selection";
        case HapticPattern::Success:
            return "Success";
        case HapticPattern::Failure:
            return "Failure";
    }
    return "Unknown";
}

void Haptics::Play(HapticPattern pattern) { Backend().Play(pattern); }

const std::vector<HapticPattern>& Haptics::Recorded() { return Recorder().Played(); }

int Haptics::RecordedCount(HapticPattern pattern) {
    const auto& played = Recorded();
    return static_cast<int>(std::count(played.begin(), played.end(), pattern));
}

void Haptics::ClearRecorded() { Recorder().Clear(); }

void Haptics::SetBackend(HapticsBackend* backend) { g_backend = backend; }

HapticsBackend& Haptics::Backend() { return g_backend ? *g_backend : Recorder(); }

}  // namespace platform
