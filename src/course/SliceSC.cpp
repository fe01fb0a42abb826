#include "course/SliceSC.h"

void SliceSC::CutIT() {
    anim->SetEnabled(true);
}
