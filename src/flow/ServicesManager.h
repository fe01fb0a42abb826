#pragma once
#include "platform/core/Component.h"
#include "platform/core/Object.h"

class CoinManager;
class RewardCoinManager;

namespace Halvarin {

class SoundManager;

/// The service registry: one instance for the life of the application, surviving every scene reload with
/// its three services.
class ServicesManager : public platform::Component {
public:
    /// The registry in use, or null before the first one registered.
    static ServicesManager* Instance() { return s_Instance.Get(); }

    platform::Ref<::CoinManager> coinManager;
    platform::Ref<::RewardCoinManager> rewardCoinManager;
    platform::Ref<Halvarin::SoundManager> soundManager;

    ::CoinManager* CoinManager() const;
    ::RewardCoinManager* RewardCoinManager() const;
    Halvarin::SoundManager* SoundManager() const;

    /// A second registry (the copy each reloaded scene brings) takes its whole object out of the scene at
    /// once.
    void Awake() override;

private:
    static inline platform::Ref<ServicesManager> s_Instance;
};

}  // namespace Halvarin
