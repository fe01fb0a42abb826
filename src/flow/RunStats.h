#pragma once
#include <cstdint>

/// What a racer did in one run, for the results of headless races and their tests.
struct RunStats {
    int32_t logsCollected = 0;  // logs that reached its stack
    int32_t logsSpent = 0;      // logs that became steps
    int32_t treesChopped = 0;
    int32_t knockdowns = 0;  // times it was knocked down
    int32_t falls = 0;       // times the fall recovery put it back on the course
    int32_t stalls = 0;      // AI racers: times it stood still for more than 2 s while it had somewhere to go
};
