#pragma once
#include "platform/core/Component.h"

#include <string>

/// Starts the install-attribution client with the build's developer key and app identifier.
class AttributionStarter : public platform::Component {
public:
    AttributionStarter();

    std::string devKey;  // from the build settings
    std::string appID;   // from the build settings

    /// Initialises the client with both settings, then starts it.
    void Start() override;
};
