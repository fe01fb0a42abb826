#pragma once

namespace content {

/// The game's object layers: their numbers, their names and which of them ignore each other. The game scene
/// takes them from here, and so do the tests, so that both run on the same matrix.
class GameLayers {
public:
    /// The course: floors, rails, steps, trees, log pieces, coins and the stairs' volumes.
    static constexpr int kDefault = 0;
    static constexpr int kPlayer = 8;      // the player's racer and its volumes
    static constexpr int kAiPlayer = 9;    // an AI racer and its volumes
    static constexpr int kInvisible = 10;  // a racer's body while it is knocked down

    /// Names the layers and sets the whole matrix: a knocked-down racer meets only the course's solids (it
    /// stands on floors and built steps and stays within the rails) and is no obstacle to anybody.
    static void Apply();
};

}  // namespace content
