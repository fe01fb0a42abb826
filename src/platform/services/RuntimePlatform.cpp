/*
 * The platform is picked by the preprocessor and can be replaced at run time through one global,
 * which CurrentPlatform consults first. The target frame rate is a second global, stored here for
 * others to read. Neither global is locked.
 */
#include "platform/services/RuntimePlatform.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace platform {
namespace {

// Order matters: Android compilers also define the Linux macros, and iPhone builds also define
// __APPLE__, so the narrower case is tested first. Whatever matches nothing counts as Linux.
constexpr RuntimePlatform BuiltFor() {
#if defined(__ANDROID__)
    return RuntimePlatform::Android;
#elif defined(__EMSCRIPTEN__)
    return RuntimePlatform::WebGL;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    return RuntimePlatform::IPhone;
#elif defined(__APPLE__)
    return RuntimePlatform::MacOS;
#elif defined(_WIN32)
    return RuntimePlatform::Windows;
#else
    return RuntimePlatform::Linux;
#endif
}

std::optional<RuntimePlatform> g_override;
int g_targetFrameRate = kDefaultFrameRate;

}  // namespace

RuntimePlatform CurrentPlatform() { return g_override.value_or(BuiltFor()); }

void OverridePlatform(std::optional<RuntimePlatform> platform) { g_override = platform; }

std::string_view RuntimePlatformName(RuntimePlatform platform) {
    switch (platform) {
        case RuntimePlatform::Linux:
            return "Linux";
        case RuntimePlatform::Windows:
            return "Windows";
        case RuntimePlatform::MacOS:
            return "MacOS";
        case RuntimePlatform::Android:
            return "Android";
        case RuntimePlatform::IPhone:
            return "IPhone";
        case RuntimePlatform::WebGL:
            return "WebGL";
    }
    // Reached by a value cast from outside the enum.
    return "Unknown";
}

void SetTargetFrameRate(int framesPerSecond) {
    g_targetFrameRate = framesPerSecond > 0 ? framesPerSecond : kDefaultFrameRate;
}

int TargetFrameRate() { return g_targetFrameRate; }

}  // namespace platform
