#include "ai/Redirecter.h"

#include "ai/Enemy.h"

void Redirecter::OnTriggerEnter(platform::Collider& other) {
    Enemy* racer = enemy.Get();
    // On the racer's own object the report reaches the racer directly.
    if (racer && &racer->gameObject() != &gameObject()) racer->OnTriggerEnter(other);
}
