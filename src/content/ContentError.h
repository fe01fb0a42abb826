#pragma once
#include <stdexcept>
#include <string>

namespace content {

/// A content file breaks a limit the game relies on. The message is one line naming the file, the field and
/// the limit.
class ContentError : public std::runtime_error {
public:
    explicit ContentError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace content
