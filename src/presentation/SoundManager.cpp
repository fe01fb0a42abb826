#include "presentation/SoundManager.h"

namespace Halvarin {

void SoundManager::Win() {
    if (sfxSource) sfxSource->PlayOneShot(winSound);
}

void SoundManager::Lost() {
    if (sfxSource) sfxSource->PlayOneShot(lostSound);
}

}  // namespace Halvarin
