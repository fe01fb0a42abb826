#pragma once
#include "platform/core/Component.h"

/// A coin on the course, taken by the player's racer with a sound and a burst.
class Coin : public platform::Component {
public:
    platform::Ref<platform::GameObject> coinExplosion;   // burst shown when taken
    platform::Ref<platform::GameObject> CoinGameobject;  // the coin model

    void OnTriggerEnter(platform::Collider& other) override;
};
