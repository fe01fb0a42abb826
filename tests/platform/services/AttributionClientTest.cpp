/*
 * Checks a client that records the calls made to it and keeps the developer key out of everything
 * it prints. Initialise stores the key and the app id, Start marks the client as started, and both
 * are added to a list of calls in order. Mistakes such as starting too early are reported on
 * stderr, which the tests capture. The last test checks the form of the values that BuildSettings
 * supplies.
 */
#include "platform/services/AttributionClient.h"
#include "platform/services/BuildSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

using platform::AttributionClient;
using Call = platform::AttributionClient::Call;

TEST(AttributionClientTest, RecordsInitialiseThenStart) {
    AttributionClient client;
    client.Initialise("qzmtrx", "Stkwd");
    EXPECT_TRUE(client.IsInitialised());
    EXPECT_FALSE(client.IsStarted());
    client.Start();
    EXPECT_TRUE(client.IsStarted());
    EXPECT_EQ(client.Calls(), (std::vector<Call>{Call::Initialise, Call::Start}));
    EXPECT_EQ(client.AppId(), "Stkwd");
    EXPECT_TRUE(client.HasDevKey("qzmtrx"));
    // The key can be checked but is not handed out whole; one wrong letter is enough for a
    // mismatch.
    EXPECT_FALSE(client.HasDevKey("qzmtry"));
}

TEST(AttributionClientTest, NeverShowsTheKeyInTheClear) {
    struct Case {
        const char* key;
        const char* masked;
    };
    // A six-letter key shows four stars and its last two letters, so the stars do not give its
    // length. A key of four letters is hidden entirely, since two of them would be half of it.
    const Case cases[] = {{"qzmtrx", "****rx"}, {"abcd", "****"}, {"", "(none)"}};
    for (const Case& c : cases) {
        AttributionClient client;
        testing::internal::CaptureStderr();
        client.Initialise(c.key, "Stkwd");
        client.Start();
        std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(client.MaskedDevKey(), c.masked);
        std::string described = client.Describe();
        EXPECT_NE(described.find(c.masked), std::string::npos) << described;
        // Searching for empty text succeeds at position 0 in any string, so the check for a leaked
        // key makes sense only when there is one.
        if (*c.key) {
            EXPECT_EQ(described.find(c.key), std::string::npos) << described;
            EXPECT_EQ(messages.find(c.key), std::string::npos) << messages;
        }
    }
}

TEST(AttributionClientTest, MissingSettingsAndAStartBeforeInitialiseAreSaidOnce) {
    AttributionClient early;
    testing::internal::CaptureStderr();
    // Both calls are recorded, but the comparison with the full text below allows only one
    // message.
    early.Start();
    early.Start();
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(messages, "stackwood: the attribution client was started before it was initialised\n");
    EXPECT_EQ(early.Calls(), (std::vector<Call>{Call::Start, Call::Start}));

    AttributionClient keyless;
    testing::internal::CaptureStderr();
    keyless.Initialise("", "Stkwd");
    messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("without a developer key"), std::string::npos) << messages;
    // A missing key is reported but does not stop the initialisation. HasDevKey still answers
    // false for an empty key, so no key cannot pass as a match.
    EXPECT_TRUE(keyless.IsInitialised());
    EXPECT_FALSE(keyless.HasDevKey(""));
}

TEST(AttributionClientTest, ResetGivesAFreshClientBehindTheSameReference) {
    AttributionClient& shared = AttributionClient::Instance();
    shared.Initialise("qzmtrx", "Stkwd");
    shared.Start();
    AttributionClient::ResetInstance();
    // The shared object is cleared in place, so the reference taken before the reset stays usable.
    EXPECT_EQ(&AttributionClient::Instance(), &shared);
    EXPECT_TRUE(shared.Calls().empty());
    EXPECT_FALSE(shared.IsInitialised());
}

TEST(BuildSettingsTest, TheAttributionSettingsHaveTheShapeTheServiceTakes) {
    std::string_view key = platform::BuildSettings::AttributionDevKey();
    std::string_view appId = platform::BuildSettings::AppId();
    EXPECT_EQ(key.size(), 6u) << key;
    // The lambda takes unsigned char because islower is undefined for negative values, which a
    // plain char may hold. The same goes for isalpha below.
    EXPECT_TRUE(std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::islower(c); })) << key;
    EXPECT_EQ(appId.size(), 5u) << appId;
    EXPECT_TRUE(std::all_of(appId.begin(), appId.end(), [](unsigned char c) { return std::isalpha(c); }))
        << appId;
}

}  // namespace
