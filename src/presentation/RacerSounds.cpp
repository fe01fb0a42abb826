#include "presentation/RacerSounds.h"

#include "flow/ServicesManager.h"
#include "presentation/SoundManager.h"

void RacerSounds::OnAnimationEvent(std::string_view function) {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    Halvarin::SoundManager* sound = services ? services->SoundManager() : nullptr;
    if (!sound) return;
    if (function == "ScrapeS") sound->Chop(*this);
}
