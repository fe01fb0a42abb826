/*
 * Turns each haptic pattern into two motor strengths and a duration, then hands them to SDL for
 * whichever pad is supplied at that moment.
 */
#include "platform/haptics/GamepadRumble.h"

#include <SDL.h>

namespace platform {

GamepadRumble::Rumble GamepadRumble::RumbleOf(HapticPattern pattern) {
    switch (pattern) {
        case HapticPattern::RigidImpact:
            return {0xC000, 0xFFFF, 70};
        case HapticPattern::SoftImpact:
            return {0x6000, 0x2000, 60};
        case HapticPattern::Selection:
            return {0x0000, 0x5000, 25};
        case HapticPattern::Success:
            return {0x7000, 0xC000, 220};
        case HapticPattern::Failure:
            return {0xFFFF, 0x3000, 350};
    }
    return {0, 0, 0};
}

void GamepadRumble::Play(HapticPattern pattern) {
    SDL_GameController* pad = m_gamepad ? m_gamepad() : nullptr;
    if (!pad) return;
    Rumble r = RumbleOf(pattern);
    // SDL replaces a rumble still running, so a 25 ms Selection cuts a 350 ms Failure short.
    SDL_GameControllerRumble(pad, r.low, r.high, r.durationMs);
}

}  // namespace platform
