#pragma once
#include "flow/Singleton.h"

#include "platform/core/GameObject.h"

/// The pause of a race: a panel over the HUD with RESUME, RESTART and SETTINGS. While the race is paused the
/// front end runs no frame of the game, so game time, the racers and every count stand still; the race then
/// goes on exactly as it would have without the pause.
class PauseMenu : public Singleton<PauseMenu> {
public:
    platform::Ref<platform::GameObject> Panel;        // the pause panel
    platform::Ref<platform::GameObject> RestartBtn;   // hidden while a race is only watched
    platform::Ref<platform::GameObject> SettingsBtn;  // hidden while a race is only watched

    bool paused() const { return m_paused; }
    /// Whether a race is on that a pause would stop: started and not over.
    bool CanPause() const;

    /// Pauses the race and shows the panel; nothing outside a race. `watched`: the autopilot or a replay
    /// holds the stick, and the panel offers only RESUME. Returns whether the race is paused now.
    bool Pause(bool watched = false);
    /// Hides the panel (and the settings opened from it) and lets the race go on.
    void Resume();
    /// Leaves the race and loads the level again, as it was before the start tap: no game over, so no coins
    /// booked, no level changed and no finish reported.
    void Restart();
    /// Opens the settings over the paused race.
    void OpenSettings();
    /// After the settings closed: back on the pause panel while paused (the settings' CLOSE shows the start
    /// screen's parts, which a race does not show).
    void AfterSettings();

private:
    bool m_paused = false;
};
