#pragma once
#include <cstdint>

namespace platform {

/// What one drawn frame cost.
struct FrameStats {
    int drawCalls = 0;
    int64_t triangles = 0;
};

}  // namespace platform
