#pragma once
#include "platform/core/GameObject.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"
#include "platform/window/Window.h"

#include <string>
#include <vector>

namespace platform {
class Pointer;
class Scene;
}  // namespace platform

namespace app {

/// The keyboard and gamepad focus over the screen buttons: which button Enter or the south button presses,
/// shown as a ring around it.
///
/// The buttons it moves over are those a tap can reach now (shown, and not under a panel or another button),
/// in reading order: rows from the top, each from the left. A button joins a row when its middle lies within
/// the height of the row's first button. Left and Right (and Tab, Shift+Tab) step through that order, Up and
/// Down go to the row above or below, to its button nearest across; every move wraps around.
///
/// Without a focus of its own, or once its button is gone (the screen changed), the focus is the screen's
/// main button: RESUME, CLAIM, COLLECT or RETRY, START or BUY, whichever is there, else the first button.
class FocusNav {
public:
    /// The buttons a tap can reach, in reading order.
    static std::vector<platform::Button*> Reachable(const platform::Pointer& pointer);
    /// The main button among `reachable` that Enter presses while the ring is hidden: RESUME, CLAIM,
    /// COLLECT or RETRY, START; null when none of them is shown.
    static platform::Button* MainButton(const std::vector<platform::Button*>& reachable);

    /// Shows the ring; the first move only shows it where the focus is, the next ones move it.
    void Move(const platform::Pointer& pointer, platform::FocusMove move);
    /// The focused button, brought up to date with the screen; null when no button is shown.
    platform::Button* Focused(const platform::Pointer& pointer);
    void Show() { m_shown = true; }
    /// Hides the ring and forgets the focus: the mouse or a finger took over.
    void Hide();
    bool shown() const { return m_shown; }
    /// The focused button as last brought up to date, or null.
    platform::Button* current() const { return m_focus.Get(); }

    /// Places the ring over the focused button (a canvas of its own over the screens), or hides it.
    void UpdateRing(platform::Scene& scene, const platform::Pointer& pointer, float pixelsPerUnit);

private:
    platform::Ref<platform::Button> m_focus;
    bool m_shown = false;
    platform::Ref<platform::GameObject> m_ring;
    const platform::Scene* m_ringScene = nullptr;
};

}  // namespace app
