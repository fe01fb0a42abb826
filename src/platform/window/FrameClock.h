#pragma once
#include <cstdint>

namespace platform {

/// The display's clock, for pacing drawn frames and timing them: never read by the rules of a race.
namespace frameclock {

/// A steady counter; TicksPerSecond() of it make a second.
uint64_t Ticks();
double TicksPerSecond();
/// Gives the processor away for about that long.
void Sleep(int milliseconds);

}  // namespace frameclock

/// Closes what is left of the media layer (sound, gamepads, the video system) once the window, the sound
/// output and the rumble are gone; the last thing a window front end does.
void ShutDownMedia();

}  // namespace platform
