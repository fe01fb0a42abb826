#pragma once
#include <cstdint>

/// What a racer did in one run, for the results of headless races and their tests.
struct RunStats {
    int32_t logsCollected = 0;  // logs that reached its stack
    int32_t logsSpent = 0;      // logs that became steps
    int32_t treesChopped = 0;
    int32_t knockdowns = 0;     // times it was knocked down
};
