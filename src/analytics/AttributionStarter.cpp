/*
 * Reads both settings at construction and hands them to the shared client later, in Start.
 */
#include "analytics/AttributionStarter.h"

#include "platform/services/AttributionClient.h"
#include "platform/services/BuildSettings.h"

// A value assigned to either field before Start replaces the build's.
AttributionStarter::AttributionStarter()
    : devKey(platform::BuildSettings::AttributionDevKey()), appID(platform::BuildSettings::AppId()) {}

void AttributionStarter::Start() {
    platform::AttributionClient& client = platform::AttributionClient::Instance();
    client.Initialise(devKey, appID);
    client.Start();
}
