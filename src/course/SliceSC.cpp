#include "course/SliceSC.h"

void SliceSC::CutIT() {
    if (platform::Animator* a = anim.Get()) a->SetEnabled(true);  // wired without one: nothing to start
}
