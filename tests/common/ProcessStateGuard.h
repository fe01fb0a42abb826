#pragma once
// The one guard over process-wide state for the game's tests. Before and after every test of a binary that
// includes this header, everything the game and the engine keep for the whole process is put back to how a
// fresh process starts: a fresh in-memory store, an empty log that echoes, no game-over subscribers, the
// game's own layers and layer matrix, the random source's start state, no current joystick, no recorded
// haptic pulses and fresh service clients. A test sets up what it needs on top of that and never sees what an
// earlier test left.
#include "content/GameLayers.h"
#include "flow/GameManager.h"

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/Joystick.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/services/AttributionClient.h"
#include "platform/services/SocialClient.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

namespace test_common {

class ProcessStateGuard : public ::testing::EmptyTestEventListener {
public:
    static void Reset() {
        platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::Clear();
        platform::Log::SetEcho(true);
        GameManager::OnGameOver.Clear();
        content::GameLayers::Apply();
        platform::Random::SetState(kStartState);
        platform::Joystick::SetCurrent(nullptr);
        platform::Haptics::ClearRecorded();
        platform::AnalyticsClient::ResetInstance();
        platform::AttributionClient::ResetInstance();
        platform::SocialClient::ResetInstance();
    }

    void OnTestStart(const ::testing::TestInfo&) override { Reset(); }
    void OnTestEnd(const ::testing::TestInfo&) override { Reset(); }

private:
    static inline const platform::Random::State kStartState = platform::Random::GetState();
};

/// Installed once per test binary, before the first test runs.
inline const bool kProcessStateGuardInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateGuard);
    return true;
}();

}  // namespace test_common
