/*
 * Draws from one shared state of four words: seeding fills them and Next advances them, so the
 * results depend on the order of all calls.
 */
#include "platform/core/Random.h"

namespace platform {
namespace {

// xorshift128, seeded through a small linear recurrence so that nearby seeds give unrelated sequences.
Random::State g_state{{0x12345678u, 0x9abcdef0u, 0x0fedcba9u, 0x87654321u}};

}  // namespace

void Random::InitState(int32_t seed) {
    uint32_t x = static_cast<uint32_t>(seed);
    for (uint32_t& s : g_state.s) {
        x = 1812433253u * (x ^ (x >> 30)) + 1u;
        s = x;
    }
    // From an all-zero state Next would return zero forever.
    if ((g_state.s[0] | g_state.s[1] | g_state.s[2] | g_state.s[3]) == 0) g_state.s[0] = 1;
}

uint32_t Random::Next() {
    uint32_t* s = g_state.s;
    uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

int32_t Random::Range(int32_t a, int32_t b) {
    // Equal ends use no draw, so the sequence does not advance.
    if (a == b) return a;
    // Widened because the distance between two int32 values can exceed the int32 range.
    int64_t lo = a, hi = b;
    if (hi > lo) {
        uint64_t span = static_cast<uint64_t>(hi - lo);
        return static_cast<int32_t>(lo + static_cast<int64_t>(Next() % span));
    }
    // With a = 5 and b = 2 the span is 3, giving 5, 4 or 3.
    uint64_t span = static_cast<uint64_t>(lo - hi);
    return static_cast<int32_t>(lo - static_cast<int64_t>(Next() % span));
}

float Random::value() {
    // 23 bits mapped onto [0, 1] with both ends reachable.
    return static_cast<float>(Next() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float a, float b) { return a + (b - a) * value(); }

Random::State Random::GetState() { return g_state; }
void Random::SetState(const State& state) { g_state = state; }

}  // namespace platform
