#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// The error log: lines go to standard error and stay readable for tests.
class Log {
public:
    static void Error(std::string_view message);
    static void Warning(std::string_view message);
    static const std::vector<std::string>& Errors();
    static void Clear();
    /// Keeps standard error quiet (tests that provoke errors on purpose).
    static void SetEcho(bool echo);
};

}  // namespace platform
