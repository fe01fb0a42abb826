/*
 * Keeps one set of clock values shared by the whole program, replaced together by Set, which only
 * the scene may call, and read through the getters.
 */
#include "platform/core/Time.h"

namespace platform {
namespace {
double g_time = 0;
float g_delta = 0;
float g_fixedDelta = 0.02f;
uint64_t g_frame = 0;
bool g_inFixed = false;
}  // namespace

float Time::deltaTime() { return g_inFixed ? g_fixedDelta : g_delta; }
float Time::fixedDeltaTime() { return g_fixedDelta; }
// Narrowing to float costs precision as time grows: from 262144 s on, neighbouring values lie
// 0.03125 s apart, more than a 60 Hz frame.
float Time::time() { return static_cast<float>(g_time); }
double Time::timeAsDouble() { return g_time; }
uint64_t Time::frameCount() { return g_frame; }
bool Time::inFixedStep() { return g_inFixed; }

void Time::Set(double time, float deltaTime, float fixedDeltaTime, uint64_t frameCount, bool inFixed) {
    g_time = time;
    g_delta = deltaTime;
    g_fixedDelta = fixedDeltaTime;
    g_frame = frameCount;
    g_inFixed = inFixed;
}

}  // namespace platform
