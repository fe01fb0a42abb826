#pragma once
#include "platform/core/Component.h"

/// Start-up of the outside services: the frame-rate target on iOS, and the social-network client, which is
/// told of every app activation once it is initialised.
class Analytics : public platform::Component {
public:
    static constexpr int IPhoneFrameRate = 60;

    /// Sets the iOS frame rate and starts initialising the social-network client.
    void Awake() override;
    /// Back from pause: an app activation, once the client is initialised.
    void OnApplicationPause(bool paused) override;
    /// Runs when the social-network client has finished initialising.
    void InitCallback();
};
