/*
 * Both values are string literals compiled in from macros, so the returned views stay valid for
 * the whole run.
 */
#include "platform/services/BuildSettings.h"

#if !defined(STACKWOOD_ATTRIBUTION_DEV_KEY) || !defined(STACKWOOD_APP_ID)
#error "STACKWOOD_ATTRIBUTION_DEV_KEY and STACKWOOD_APP_ID come from the build (see CMakeLists.txt)"
#endif

namespace platform {

std::string_view BuildSettings::AttributionDevKey() { return STACKWOOD_ATTRIBUTION_DEV_KEY; }

std::string_view BuildSettings::AppId() { return STACKWOOD_APP_ID; }

}  // namespace platform
