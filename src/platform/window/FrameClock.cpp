/*
 * Puts SDL's performance counter, delay and shutdown behind plain functions.
 */
#include "platform/window/FrameClock.h"

#include <SDL.h>

namespace platform {

uint64_t frameclock::Ticks() { return SDL_GetPerformanceCounter(); }

double frameclock::TicksPerSecond() { return static_cast<double>(SDL_GetPerformanceFrequency()); }

void frameclock::Sleep(int milliseconds) {
    // A negative value cast to Uint32 would wait for weeks, so it becomes 0.
    SDL_Delay(static_cast<Uint32>(milliseconds > 0 ? milliseconds : 0));
}

void ShutDownMedia() { SDL_Quit(); }

}  // namespace platform
