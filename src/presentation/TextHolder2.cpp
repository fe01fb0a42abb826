#include "presentation/TextHolder2.h"

#include "player/Player.h"

void TextHolder2::TxtCreatorPositive() {
    // A pool shorter than the rotation shows nothing for the missing entries instead of reading past its end.
    if (pos >= 0 && pos < static_cast<int32_t>(PositvePts.size()))
        if (platform::Animator* popUp = PositvePts[pos].Get()) {
            popUp->SetTrigger(anim_Pts);
            if (Player* pl = playerSC.Get()) popUp->transform().SetPosition(pl->transform().position());
        }
    // The rotation runs over nine entries whatever the length of the list.
    pos = pos + 1 == kRotation ? 0 : pos + 1;
}
