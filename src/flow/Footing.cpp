/*
 * Keeps the last two grounded positions and hands back the older one once the racer drops more
 * than kFallDepth below the newer.
 */
#include "flow/Footing.h"

#include <algorithm>

bool Footing::Step(const platform::Vec3& position, bool grounded, float dt, platform::Vec3& back) {
    if (m_count > 0 && position.y < m_notes[0].y - kFallDepth) {
        back = m_notes[m_count > 1 ? 1 : 0];
        Clear();
        return true;
    }
    if (!grounded) return false;
    m_untilNext -= dt;
    // The first note after Clear is taken at once; in the air the countdown stands still, so the
    // interval is grounded time.
    if (m_untilNext > 0 && m_count > 0) return false;
    m_untilNext = kNoteSeconds;
    m_notes[1] = m_notes[0];
    m_notes[0] = position;
    m_count = std::min(m_count + 1, 2);
    return false;
}

void Footing::Clear() {
    m_count = 0;
    m_untilNext = 0;
}
