#pragma once
#include <string_view>

namespace platform {

/// Values fixed when the game is built (CMake cache variables), never written in the code.
class BuildSettings {
public:
    /// STACKWOOD_ATTRIBUTION_DEV_KEY: the install-attribution developer key.
    static std::string_view AttributionDevKey();
    /// STACKWOOD_APP_ID: the app identifier given to the install-attribution service.
    static std::string_view AppId();
};

}  // namespace platform
