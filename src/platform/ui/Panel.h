#pragma once
#include "platform/core/Component.h"

#include <optional>

namespace platform {

/// A screen or a group of widgets; shown and hidden with its object's SetActive.
class Panel : public Component {
public:
    /// Filled over the panel's rectangle when set.
    std::optional<Color> backgroundColor;
};

}  // namespace platform
