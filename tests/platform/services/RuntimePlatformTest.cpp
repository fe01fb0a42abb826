/*
 * Checks the platform override, the platform names and the target frame rate, which free functions
 * keep as state for the whole process. The fixture clears the override and restores the default
 * rate after each test, so a test may change either without affecting the next one.
 */
#include "platform/services/RuntimePlatform.h"

#include <gtest/gtest.h>

namespace {

using platform::RuntimePlatform;

class RuntimePlatformTest : public testing::Test {
protected:
    void TearDown() override {
        platform::OverridePlatform(std::nullopt);
        platform::SetTargetFrameRate(platform::kDefaultFrameRate);
    }
};

TEST_F(RuntimePlatformTest, ReportsTheBuildPlatformUnlessOverridden) {
#if defined(__linux__) && !defined(__ANDROID__)
    EXPECT_EQ(platform::CurrentPlatform(), RuntimePlatform::Linux);
#endif
    // Read with no override in force, so the last check can tell that clearing the override brings
    // this same value back.
    RuntimePlatform built = platform::CurrentPlatform();
    for (RuntimePlatform p : {RuntimePlatform::IPhone, RuntimePlatform::Android, RuntimePlatform::Windows}) {
        platform::OverridePlatform(p);
        EXPECT_EQ(platform::CurrentPlatform(), p);
    }
    platform::OverridePlatform(std::nullopt);
    EXPECT_EQ(platform::CurrentPlatform(), built);
}

TEST_F(RuntimePlatformTest, EveryPlatformHasItsOwnName) {
    struct Case {
        RuntimePlatform platform;
        const char* name;
    };
    const Case cases[] = {
        {RuntimePlatform::Linux, "Linux"},   {RuntimePlatform::Windows, "Windows"},
        {RuntimePlatform::MacOS, "MacOS"},   {RuntimePlatform::Android, "Android"},
        {RuntimePlatform::IPhone, "IPhone"}, {RuntimePlatform::WebGL, "WebGL"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::RuntimePlatformName(c.platform), c.name);
}

TEST_F(RuntimePlatformTest, TargetFrameRateDefaultsToThePlatformsOwn) {
    EXPECT_EQ(platform::TargetFrameRate(), -1);
    struct Case {
        int set;
        int reads;
    };
    // Zero and negative rates read back as -1, the default: -30 gives -1, while 1 is the smallest
    // rate returned as set.
    const Case cases[] = {{60, 60}, {30, 30}, {0, -1}, {-1, -1}, {-30, -1}, {1, 1}};
    for (const Case& c : cases) {
        platform::SetTargetFrameRate(c.set);
        EXPECT_EQ(platform::TargetFrameRate(), c.reads) << c.set;
    }
}

}  // namespace
