#pragma once
#include "platform/services/AnalyticsParams.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct AnalyticsEvent {
    std::string name;
    AnalyticsParams params;
    std::int64_t seq = 0;  // 1 for the first event this client took, counting up

    friend bool operator==(const AnalyticsEvent&, const AnalyticsEvent&) = default;
};

/// The analytics service client: buffers events and appends them to a JSON-lines file when told to send.
/// Each line is `{"event": name, "params": {...}, "seq": n}` with the parameters in insertion order.
class AnalyticsClient {
public:
    static constexpr const char* FileName = "analytics.jsonl";

    /// The client the game reports to.
    static AnalyticsClient& Instance();
    /// Gives the shared client a fresh state in place (tests); references to it stay valid.
    static void ResetInstance();

    void ReportEvent(std::string_view name, const AnalyticsParams& params);
    /// Appends the buffered events to the output file and clears the buffer. When the write fails
    /// the events stay buffered for the next send and the failure is said once on stderr.
    bool SendNow();

    /// While on, events are counted but go nowhere and nothing is said: simulations that leave the player's
    /// data folder alone.
    void SetDiscarding(bool discard) { m_discarding = discard; }
    bool Discarding() const { return m_discarding; }

    /// Overrides where events go; by default `analytics.jsonl` in the current store's data folder.
    void SetOutputFile(std::filesystem::path path) { m_outputFile = std::move(path); }
    /// Empty while there is nowhere to write (a memory-only store and no override).
    std::filesystem::path OutputFile() const;

    const std::vector<AnalyticsEvent>& Buffered() const { return m_buffer; }
    /// The events that reached the file, in order, for tests that do not want to parse it: at least the last
    /// kSentKept, so that a long run does not grow with them.
    static constexpr std::size_t kSentKept = 4096;
    const std::vector<AnalyticsEvent>& Sent() const { return m_sent; }

    /// The JSON line written for `event`, without the line break.
    static std::string ToJsonLine(const AnalyticsEvent& event);

private:
    bool Append(const std::filesystem::path& file, const std::string& text, std::string& problem);
    void ReportFailure(const std::string& problem);

    std::filesystem::path m_outputFile;
    std::vector<AnalyticsEvent> m_buffer;
    std::vector<AnalyticsEvent> m_sent;
    std::int64_t m_nextSeq = 1;
    bool m_failureReported = false;
    bool m_discarding = false;
};

}  // namespace platform
