/*
 * Keeps error lines in a process-wide list and echoes errors and warnings to standard error;
 * warnings are not kept.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace platform {
namespace {
std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}
bool g_echo = true;
}  // namespace

void Log::Error(std::string_view message) {
    Lines().emplace_back(message);
    // A string_view need not end in a null character, so its length goes with it.
    if (g_echo) std::fprintf(stderr, "error: %.*s\n", static_cast<int>(message.size()), message.data());
}

void Log::Warning(std::string_view message) {
    if (g_echo) std::fprintf(stderr, "warning: %.*s\n", static_cast<int>(message.size()), message.data());
}

const std::vector<std::string>& Log::Errors() { return Lines(); }
void Log::Clear() { Lines().clear(); }
void Log::SetEcho(bool echo) { g_echo = echo; }

}  // namespace platform
