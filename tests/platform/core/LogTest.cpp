/*
 * Checks that logged errors are kept in order until cleared, with echo off meanwhile and switched
 * on at the end.
 */
#include "platform/core/Log.h"

#include <gtest/gtest.h>

TEST(Log, ErrorsAreKeptForTests) {
    platform::Log::SetEcho(false);
    platform::Log::Clear();
    platform::Log::Error("first");
    platform::Log::Error("second");
    EXPECT_EQ(platform::Log::Errors(), (std::vector<std::string>{"first", "second"}));
    platform::Log::Clear();
    EXPECT_TRUE(platform::Log::Errors().empty());
    platform::Log::SetEcho(true);
}
