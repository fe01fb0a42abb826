#pragma once
#include <cstdint>

namespace platform {

/// The one global, seedable random source. The same seed gives the same draws in every process.
class Random {
public:
    static void InitState(int32_t seed);
    /// Integer in [a, b); returns a when b equals a. With b below a the draw is in (b, a].
    static int32_t Range(int32_t a, int32_t b);
    /// Float in [a, b], both ends included.
    static float Range(float a, float b);
    /// Float in [0, 1], both ends included.
    static float value();

    /// The generator's state, so a caller can save and restore the sequence.
    struct State {
        uint32_t s[4];
    };
    static State GetState();
    static void SetState(const State& state);

private:
    static uint32_t Next();
};

}  // namespace platform
