#pragma once
#include "platform/haptics/HapticsBackend.h"

#include <functional>

// NOLINTNEXTLINE(bugprone-reserved-identifier): SDL's own name for the type, declared ahead
struct _SDL_GameController;

namespace platform {

/// The haptic patterns as rumble of the gamepad the window holds; nothing without one.
class GamepadRumble : public HapticsBackend {
public:
    /// `gamepad` is asked on every play, so a pad plugged in later rumbles too.
    explicit GamepadRumble(std::function<_SDL_GameController*()> gamepad) : m_gamepad(std::move(gamepad)) {}
    void Play(HapticPattern pattern) override;

    struct Rumble {
        unsigned short low, high;  // motor strengths
        unsigned durationMs;
    };
    static Rumble RumbleOf(HapticPattern pattern);

private:
    std::function<_SDL_GameController*()> m_gamepad;
};

}  // namespace platform
