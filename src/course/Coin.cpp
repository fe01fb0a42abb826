#include "course/Coin.h"

#include "flow/ServicesManager.h"
#include "presentation/SoundManager.h"

#include "platform/physics/Collider.h"

void Coin::OnTriggerEnter(platform::Collider& other) {
    // Only the player's racer carries a volume tagged "Player".
    if (!other.gameObject().CompareTag("Player")) return;
    // Part 7.6's coin sound; SoundManager::Coin is not declared yet:
    // Halvarin::ServicesManager::Instance()->SoundManager()->Coin();
    coinExplosion->SetActive(true);
    CoinGameobject->SetActive(false);
}
