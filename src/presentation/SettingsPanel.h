#pragma once
#include "platform/core/Component.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <cstdint>

/// The settings panel's own controls beside the sound toggle: the full-screen switch, the volume and the
/// reset of all progress with its confirmation. It sits on the panel's object, so each opening starts at the
/// panel's first page.
class SettingsPanel : public platform::Component {
public:
    /// Store key of the full-screen switch: 1 full screen, 0 in a window (absent: in a window).
    static constexpr const char* FullscreenKey = "FULLSCREEN";

    platform::Ref<platform::GameObject> fullscreenOn;   // marker shown while the game fills the screen
    platform::Ref<platform::GameObject> fullscreenOff;  // marker shown while it is in a window
    platform::Ref<platform::Label> VolumeTxt;           // the volume in percent
    platform::Ref<platform::Image> VolumeFill;          // filled by the volume
    platform::Ref<platform::GameObject> SettingsCard;   // the panel's first page
    platform::Ref<platform::GameObject> ResetConfirm;   // the question before the reset

    /// Full screen on or off, remembered.
    void ToggleFullscreen();
    void VolumeUp();
    void VolumeDown();
    /// Shows the question before the reset instead of the settings.
    void AskReset();
    /// Back to the settings, nothing reset.
    void CancelReset();
    /// Level 1, no coins, only the first skin owned and equipped; the sound, volume and full-screen
    /// settings stay. The game then starts again at its start screen.
    void ResetProgress();

    /// Applies the remembered full-screen switch to the display (at the start of the game in a window).
    static void ApplyStoredFullscreen();
    /// Remembers the display's switch as it is now (F11 flipped it).
    static void RememberFullscreen();

    void OnEnable() override;
    /// Follows the display, which F11 may switch while the panel is open.
    void Update() override;

private:
    void Refresh();
    void ChangeVolume(int32_t by);
    static void Click();
};
