#pragma once
#include "platform/haptics/HapticsBackend.h"

#include <vector>

namespace platform {

/// Keeps every played pattern in order; the back end of headless runs and tests.
class HapticsRecorder : public HapticsBackend {
public:
    void Play(HapticPattern pattern) override { m_played.push_back(pattern); }
    const std::vector<HapticPattern>& Played() const { return m_played; }
    void Clear() { m_played.clear(); }

private:
    std::vector<HapticPattern> m_played;
};

}  // namespace platform
