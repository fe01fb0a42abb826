#pragma once
#include "flow/Singleton.h"

#include "platform/anim/Animator.h"

#include <cstdint>
#include <vector>

class Player;

/// The praise pop-ups greeting every log that reaches the player's stack: a fixed pool used in turn.
class TextHolder2 : public Singleton<TextHolder2> {
public:
    /// Pop-ups in the rotation; the pool needs at least this many entries.
    static constexpr int32_t kRotation = 9;

    std::vector<platform::Ref<platform::Animator>> PositvePts;  // one controller per pop-up object
    int32_t pos = 0;                                            // the pop-up to use next
    platform::Ref<Player> playerSC;

    static inline const int anim_Pts = platform::Animator::StringToHash("AddPts");

    /// Shows the next pop-up where the player's racer stands now.
    void TxtCreatorPositive();
};
