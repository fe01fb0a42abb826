#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The install-attribution client: initialised with the developer key and the app identifier, then
/// started. It records what it was asked to do; the key itself never leaves it in the clear.
class AttributionClient {
public:
    enum class Call { Initialise, Start };

    static AttributionClient& Instance();
    /// Gives the shared client a fresh state in place (tests); references to it stay valid.
    static void ResetInstance();

    void Initialise(std::string_view devKey, std::string_view appId);
    /// Starts tracking; said once on stderr when it comes before any initialisation.
    void Start();

    bool IsInitialised() const { return m_initialised; }
    bool IsStarted() const { return m_started; }
    const std::vector<Call>& Calls() const { return m_calls; }
    const std::string& AppId() const { return m_appId; }
    /// Compares against the key it was given, so tests need not read the key back.
    bool HasDevKey(std::string_view devKey) const { return !m_devKey.empty() && m_devKey == devKey; }
    /// The key as logs may show it: only its last two characters.
    std::string MaskedDevKey() const;
    /// One line for logs, with the key masked.
    std::string Describe() const;

private:
    std::string m_devKey;
    std::string m_appId;
    std::vector<Call> m_calls;
    bool m_initialised = false;
    bool m_started = false;
    bool m_startWarned = false;
};

}  // namespace platform
