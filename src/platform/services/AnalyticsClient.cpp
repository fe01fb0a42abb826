/*
 * Reported events wait in a buffer under a running sequence number until SendNow turns the whole
 * buffer into JSON lines and appends them to a file in one step. The buffer is cleared after
 * Append succeeds, so a failed send leaves the same events, with the same numbers, for the next
 * call. The target is the override path if one is set, otherwise a file in the current store's
 * data folder, looked up anew at each send. Failures go through one flag, which keeps repeated
 * attempts from repeating the message.
 */
#include "platform/services/AnalyticsClient.h"

#include "platform/store/Store.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <type_traits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {
namespace {

nlohmann::ordered_json ToJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value);
}

}  // namespace

AnalyticsClient& AnalyticsClient::Instance() {
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::ResetInstance() { Instance() = AnalyticsClient(); }

void AnalyticsClient::ReportEvent(std::string_view name, const AnalyticsParams& params) {
    // A discarded event still uses up its number. After events 1 to 3, two discarded ones take 4
    // and 5, and the next buffered event is 6.
    if (m_discarding) {
        ++m_nextSeq;
        return;
    }
    m_buffer.push_back({std::string(name), params, m_nextSeq++});
}

fs::path AnalyticsClient::OutputFile() const {
    if (!m_outputFile.empty()) return m_outputFile;
    const Store& store = Store::Current();
    // A store standing in memory for a save it could not use still names its data folder.
    return store.DataDir().empty() ? fs::path() : store.DataDir() / FileName;
}

std::string AnalyticsClient::ToJsonLine(const AnalyticsEvent& event) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [name, value] : event.params) params[name] = ToJson(value);
    nlohmann::ordered_json line = {{"event", event.name}, {"params", std::move(params)}, {"seq", event.seq}};
    // Replacing bad UTF-8 keeps one odd parameter from losing the whole batch.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool AnalyticsClient::SendNow() {
    // Nothing to send counts as success and leaves the file and the failure flag alone.
    if (m_buffer.empty()) return true;
    fs::path file = OutputFile();
    if (file.empty()) {
        ReportFailure("there is no data folder to write them to");
        return false;
    }
    std::string text;
    for (const AnalyticsEvent& event : m_buffer) text += ToJsonLine(event) + '\n';
    std::string problem;
    if (!Append(file, text, problem)) {
        ReportFailure("cannot write '" + file.string() + "': " + problem);
        return false;
    }
    // Clearing the flag lets a later, separate failure be reported again.
    m_failureReported = false;
    m_sent.insert(m_sent.end(), m_buffer.begin(), m_buffer.end());
    // Trimming waits until the list exceeds 8192 events and then cuts it to the newest 4096, so
    // the costly erase at the front does not run on each send.
    if (m_sent.size() > 2 * kSentKept)
        m_sent.erase(m_sent.begin(), m_sent.end() - static_cast<std::ptrdiff_t>(kSentKept));
    m_buffer.clear();
    return true;
}

// All or nothing: a write cut short is undone, so a later retry cannot duplicate lines.
bool AnalyticsClient::Append(const fs::path& file, const std::string& text, std::string& problem) {
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // A FIFO or a device in its place would block the game on open or on write: only a regular file is a log.
    struct stat before {};
    if (::stat(file.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
        problem = "it is not a regular file";
        return false;
    }
    // O_NONBLOCK keeps the open from hanging if a FIFO takes the file's place after the check
    // above.
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // This looks at the file really opened, and its size here is the point a failed write is cut
    // back to: with 500 bytes before and 120 of 300 written, the file returns to 500.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        problem = "it is not a regular file";
        ::close(fd);
        return false;
    }
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            problem = n < 0 ? std::strerror(errno) : "nothing was written";
            if (::ftruncate(fd, info.st_size) != 0) problem += " (and the partial write could not be undone)";
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    return true;
}

void AnalyticsClient::ReportFailure(const std::string& problem) {
    if (m_failureReported) return;
    m_failureReported = true;
    std::fprintf(stderr, "stackwood: analytics events are kept for a later send: %s\n", problem.c_str());
}

}  // namespace platform
