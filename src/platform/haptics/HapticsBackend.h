#pragma once
#include "platform/haptics/Haptics.h"

namespace platform {

/// Where haptic patterns end up: a recorder, gamepad rumble, a phone's vibrator.
class HapticsBackend {
public:
    virtual ~HapticsBackend() = default;
    virtual void Play(HapticPattern pattern) = 0;
};

}  // namespace platform
