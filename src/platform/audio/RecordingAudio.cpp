/*
 * Counts recorded plays by exact clip name, so different clips sharing a name are counted
 * together.
 */
#include "platform/audio/RecordingAudio.h"

#include <algorithm>

namespace platform {

int RecordingAudio::CountOf(std::string_view clipName) const {
    auto named = [&](const PlayedClip& p) { return p.clip.Name() == clipName; };
    return static_cast<int>(std::count_if(m_plays.begin(), m_plays.end(), named));
}

}  // namespace platform
