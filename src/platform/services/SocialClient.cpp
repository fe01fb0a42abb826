#include "platform/services/SocialClient.h"

#include <utility>

namespace platform {

SocialClient& SocialClient::Instance() {
    static SocialClient client;
    return client;
}

void SocialClient::ResetInstance() { Instance() = SocialClient(); }

void SocialClient::Initialise(std::function<void()> onInitialised) {
    // An empty callback still marks a pending initialisation, so the next pump completes it.
    m_pending.push_back(std::move(onInitialised));
}

void SocialClient::ActivateApp() {
    if (m_initialised)
        ++m_activations;
    else
        ++m_droppedActivations;
}

void SocialClient::Pump() {
    if (m_pending.empty()) return;
    m_initialised = true;
    // Callbacks may initialise again; those wait for the next pump.
    std::vector<std::function<void()>> ready = std::exchange(m_pending, {});
    for (auto& callback : ready)
        if (callback) callback();
}

}  // namespace platform
