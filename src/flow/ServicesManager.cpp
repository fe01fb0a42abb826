#include "flow/ServicesManager.h"

#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "presentation/SoundManager.h"

#include "platform/core/Scene.h"

namespace Halvarin {

::CoinManager* ServicesManager::CoinManager() const { return coinManager.Get(); }
::RewardCoinManager* ServicesManager::RewardCoinManager() const { return rewardCoinManager.Get(); }
Halvarin::SoundManager* ServicesManager::SoundManager() const { return soundManager.Get(); }

void ServicesManager::Awake() {
    if (s_Instance) {
        // The copy that comes with a reloaded scene leaves at once, with the services beneath it.
        scene().DestroyImmediate(gameObject());
        return;
    }
    s_Instance = this;
    scene().DontDestroyOnLoad(gameObject());
}

}  // namespace Halvarin
