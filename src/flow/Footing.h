#pragma once
#include "platform/core/Math.h"

/// Where a racer last stood on solid ground, for the fall recovery every racer has as a last resort. The
/// rails keep racers on the course; this only puts back one that has fallen anyway.
class Footing {
public:
    /// A racer this far below where it last stood has fallen off the course.
    static constexpr float kFallDepth =
        6.0f;  // deeper than the tallest stair, beside which it may have stood
    static constexpr float kNoteSeconds = 0.5f;

    /// Called on every physics step with where the racer is and whether it stands on a solid. True when it
    /// has fallen off: `back` is then where to put it, a place it stood on at least half a second earlier,
    /// well back from the edge it went over.
    bool Step(const platform::Vec3& position, bool grounded, float dt, platform::Vec3& back);
    /// Forgets every note (after the racer was put somewhere by code).
    void Clear();

private:
    platform::Vec3 m_notes[2]{};
    int m_count = 0;
    float m_untilNext = 0;
};
