/*
 * Drives a SocialClient through its start-up: Initialise only marks the work as pending, and the
 * next Pump finishes it and runs the callbacks. An activation counts once the client is
 * initialised and is tallied as dropped before that.
 */
#include "platform/services/SocialClient.h"

#include <gtest/gtest.h>

namespace {

using platform::SocialClient;

TEST(SocialClientTest, InitialisationFinishesOnTheNextPumpOnly) {
    SocialClient client;
    int calls = 0;
    bool initialisedInCallback = false;
    client.Initialise([&] {
        ++calls;
        initialisedInCallback = client.IsInitialized();
    });
    EXPECT_FALSE(client.IsInitialized());
    EXPECT_TRUE(client.IsInitialising());
    EXPECT_EQ(calls, 0);

    client.Pump();
    EXPECT_TRUE(client.IsInitialized());
    EXPECT_FALSE(client.IsInitialising());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(initialisedInCallback);

    client.Pump();
    EXPECT_EQ(calls, 1);
}

TEST(SocialClientTest, PumpWithoutInitialiseLeavesTheClientUninitialised) {
    SocialClient client;
    client.Pump();
    EXPECT_FALSE(client.IsInitialized());
}

TEST(SocialClientTest, ActivationsBeforeInitialisationAreCountedApart) {
    SocialClient client;
    client.ActivateApp();
    client.Initialise([&] {
        // Runs inside Pump, when the client already reports itself initialised, so this activation
        // counts and takes the total from 0 to 1.
        if (client.IsInitialized()) client.ActivateApp();
    });
    client.ActivateApp();
    EXPECT_EQ(client.Activations(), 0);
    EXPECT_EQ(client.DroppedActivations(), 2);

    client.Pump();
    EXPECT_EQ(client.Activations(), 1);
    client.ActivateApp();
    EXPECT_EQ(client.Activations(), 2);
    EXPECT_EQ(client.DroppedActivations(), 2);
}

TEST(SocialClientTest, ACallbackThatInitialisesAgainWaitsForTheFollowingPump) {
    SocialClient client;
    int inner = 0;
    client.Initialise([&] { client.Initialise([&] { ++inner; }); });
    // A second call while the first is pending must not displace the first callback, or inner
    // would stay 0 after both pumps.
    client.Initialise(nullptr);
    client.Pump();
    EXPECT_EQ(inner, 0);
    EXPECT_TRUE(client.IsInitialising());
    client.Pump();
    EXPECT_EQ(inner, 1);
}

TEST(SocialClientTest, ResetGivesAFreshClientBehindTheSameReference) {
    SocialClient& shared = SocialClient::Instance();
    shared.Initialise(nullptr);
    shared.Pump();
    shared.ActivateApp();
    // The reset happens in place, so a reference taken earlier stays valid but sees cleared state.
    SocialClient::ResetInstance();
    EXPECT_EQ(&SocialClient::Instance(), &shared);
    EXPECT_FALSE(shared.IsInitialized());
    EXPECT_EQ(shared.Activations(), 0);
}

}  // namespace
