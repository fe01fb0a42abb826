/*
 * This client keeps a record of the calls made to it, in order, together with the key and
 * identifier it was given. Calls out of order or with empty values are still recorded and take
 * effect; they add a warning on stderr.
 */
#include "platform/services/AttributionClient.h"

#include <cstdio>

namespace platform {

AttributionClient& AttributionClient::Instance() {
    static AttributionClient client;
    return client;
}

void AttributionClient::ResetInstance() { Instance() = AttributionClient(); }

void AttributionClient::Initialise(std::string_view devKey, std::string_view appId) {
    m_calls.push_back(Call::Initialise);
    m_initialised = true;
    m_devKey = devKey;
    m_appId = appId;
    // If both are empty, the message names just the developer key.
    if (devKey.empty() || appId.empty())
        std::fprintf(stderr, "stackwood: the attribution client was initialised without a %s\n",
                     devKey.empty() ? "developer key" : "app identifier");
}

void AttributionClient::Start() {
    m_calls.push_back(Call::Start);
    m_started = true;
    if (!IsInitialised() && !m_startWarned) {
        m_startWarned = true;
        std::fprintf(stderr, "stackwood: the attribution client was started before it was initialised\n");
    }
}

std::string AttributionClient::MaskedDevKey() const {
    if (m_devKey.empty()) return "(none)";
    // Short keys show nothing at all rather than most of themselves.
    std::size_t shown = m_devKey.size() > 4 ? 2 : 0;
    // The mask keeps the key's length: "abcdef" becomes "****ef", while "abcd" becomes "****".
    return std::string(m_devKey.size() - shown, '*') + m_devKey.substr(m_devKey.size() - shown);
}

std::string AttributionClient::Describe() const {
    return "attribution client: app '" + m_appId + "', key " + MaskedDevKey() +
           (m_started ? ", started" : ", not started");
}

}  // namespace platform
