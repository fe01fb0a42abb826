#pragma once
#include <string_view>
#include <vector>

namespace platform {

class HapticsBackend;

enum class HapticPattern { RigidImpact, SoftImpact, Selection, Success, Failure };

std::string_view HapticPatternName(HapticPattern pattern);

/// The haptic feedback service the game calls. Plays go to the current back end, which is the
/// recorder until a front end plugs in its own (gamepad rumble in the window).
class Haptics {
public:
    static void Play(HapticPattern pattern);

    /// Patterns the recorder received, oldest first.
    static const std::vector<HapticPattern>& Recorded();
    /// How many of those were `pattern`.
    static int RecordedCount(HapticPattern pattern);
    static void ClearRecorded();

    /// Sends later plays to `backend`, which the caller keeps alive; null goes back to the recorder.
    static void SetBackend(HapticsBackend* backend);
    static HapticsBackend& Backend();
};

}  // namespace platform
