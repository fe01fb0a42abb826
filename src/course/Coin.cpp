/*
 * When the player touches the coin, plays its sound and swaps the model for the burst.
 */
#include "course/Coin.h"

#include "flow/ServicesManager.h"
#include "presentation/SoundManager.h"

#include "platform/physics/Collider.h"

void Coin::OnTriggerEnter(platform::Collider& other) {
    // Only the player's racer carries a volume tagged "Player".
    if (!other.gameObject().CompareTag("Player")) return;
    // The services or the sound manager may be absent; the coin is then taken silently.
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    if (Halvarin::SoundManager* sound = services ? services->SoundManager() : nullptr) sound->Coin();
    coinExplosion->SetActive(true);
    CoinGameobject->SetActive(false);
}
