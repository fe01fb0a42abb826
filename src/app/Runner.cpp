#include "app/Runner.h"

#include "platform/services/SocialClient.h"

#include <cmath>

namespace app {

void Runner::Step() {
    if (input) input(m_scene);
    // Outside clients finish their work between frames, on the game thread.
    platform::SocialClient::Instance().Pump();
    m_scene.Frame(static_cast<float>(m_frameTime));
}

uint64_t Runner::RunFor(double seconds, const std::function<bool()>& stop) {
    // Counting frames rather than summing time keeps the number of frames exact.
    auto frames = static_cast<uint64_t>(std::llround(seconds / m_frameTime));
    uint64_t ran = 0;
    while (ran < frames) {
        if (stop && stop()) break;
        Step();
        ++ran;
    }
    return ran;
}

}  // namespace app
