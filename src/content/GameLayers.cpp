/*
 * Gives the layer numbers the names the racer classes use, then switches collisions off for the
 * knocked-down layer.
 */
#include "content/GameLayers.h"

#include "ai/Enemy.h"
#include "player/Player.h"

#include "platform/core/Layers.h"
#include "platform/physics/Physics.h"

#include <string_view>

namespace content {

void GameLayers::Apply() {
    using platform::Layers;
    using platform::Physics;
    static_assert(std::string_view(Player::LayerInv) == Enemy::LayerInv, "both racers go down on one layer");
    Physics::ResetLayerCollisions();
    Layers::Define(kPlayer, Player::LayerNormal);
    Layers::Define(kAiPlayer, Enemy::LayerNormal);
    Layers::Define(kInvisible, Player::LayerInv);
    // Covers kInvisible against itself too, so two knocked-down racers also pass through each
    // other.
    for (int l = 0; l < Layers::kCount; ++l)
        if (l != kDefault) Physics::IgnoreLayerCollision(kInvisible, l);
}

}  // namespace content
