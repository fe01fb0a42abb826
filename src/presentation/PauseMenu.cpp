/*
 * Runs the pause as one flag, m_paused, with the panel, its buttons and the settings shown to
 * match. Pause sets the flag only while a race is on, and the other actions do nothing unless it
 * is set.
 */
#include "presentation/PauseMenu.h"

#include "flow/GameManager.h"
#include "presentation/UIManager.h"

namespace {

void Show(const platform::Ref<platform::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

bool PauseMenu::CanPause() const {
    const UIManager* ui = Singleton<UIManager>::Instance();
    const GameManager* gm = Singleton<GameManager>::Instance();
    return ui && ui->ifLevelActive && gm && !gm->isGameOver;
}

bool PauseMenu::Pause(bool watched) {
    // A second call leaves the buttons as the first one set them, even if watched differs.
    if (m_paused) return true;
    if (!CanPause()) return false;
    m_paused = true;
    Show(RestartBtn, !watched);
    Show(SettingsBtn, !watched);
    Show(Panel, true);
    if (UIManager* ui = Singleton<UIManager>::Instance()) ui->PlayClickButtonSound();
    return true;
}

void PauseMenu::Resume() {
    if (!m_paused) return;
    m_paused = false;
    Show(Panel, false);
    if (UIManager* ui = Singleton<UIManager>::Instance()) Show(ui->Settings, false);
}

void PauseMenu::Restart() {
    if (!m_paused) return;
    // Resume comes first so that the flag and the panel are cleared before the reload is asked
    // for.
    Resume();
    // The reload comes at the end of the next frame, before the race could move on.
    if (GameManager* gm = Singleton<GameManager>::Instance()) gm->Reload();
}

void PauseMenu::OpenSettings() {
    if (!m_paused) return;
    Show(Panel, false);
    if (UIManager* ui = Singleton<UIManager>::Instance()) ui->SettingsEnable();
}

void PauseMenu::AfterSettings() {
    if (!m_paused) return;
    if (UIManager* ui = Singleton<UIManager>::Instance()) {
        // The start screen's parts are hidden before the panel returns.
        Show(ui->Menu, false);
        Show(ui->StartGameBtn, false);
    }
    Show(Panel, true);
}
