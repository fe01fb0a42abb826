#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/Button.h"

#include <vector>

namespace platform {

class Joystick;
class Scene;
class UIRect;

/// One finger or the mouse on the screen: the path by which a player's presses reach the UI.
///
/// Points are window pixels with the origin at the top left and y growing downwards, as SDL reports mouse
/// positions (a touch's normalised position times the window size). The screen size must be the size those
/// pixels are measured in; the canvases are laid out on it.
///
/// A press is hit-tested against the rectangles of the buttons shown in the scene (the button's object and
/// every parent shown, the component enabled), front-most first: a canvas with a higher sorting order is in
/// front, and within a canvas what is drawn later (further down the hierarchy) is in front. A button that is
/// not interactable still takes the press but does nothing. A shown panel with a background colour is drawn
/// over what lies behind it and takes the presses there too, without doing anything (a dimmed screen keeps
/// the taps from the buttons under it). A press that lands on neither goes to the play area: it places the
/// floating joystick there, a drag steers it and the release lets it go.
///
/// Keep one Pointer per finger (touch id) and one for the mouse: each follows its own press, so a second
/// finger can tap a button while the first one steers.
///
/// A button runs its operations on the release, and only when the release lands on that same button, so a
/// finger that slides off cancels the tap. The operations run inside Release; a reload they ask for happens
/// at the end of the frame, as always.
///
///     platform::Pointer pointer(scene);
///     pointer.SetScreenSize(width, height);       // on start-up and on every resize
///     pointer.Press(x, y);                        // SDL_MOUSEBUTTONDOWN / SDL_FINGERDOWN
///     pointer.Move(x, y);                         // SDL_MOUSEMOTION while held / SDL_FINGERMOTION
///     pointer.Release(x, y);                      // SDL_MOUSEBUTTONUP / SDL_FINGERUP
class Pointer {
public:
    /// What a press landed on.
    enum class Target { None, Button, Panel, PlayArea };

    explicit Pointer(Scene& scene) : m_scene(scene) {}

    void SetScreenSize(float width, float height);
    Vec2 screenSize() const { return m_screen; }

    /// Starts a press. Returns true when the screens took it (a button or a filled panel), false when it went
    /// to the play area. A press while one is held releases the held one first, off every button.
    bool Press(float x, float y);
    /// Moves a held press; a press on the play area steers the joystick.
    void Move(float x, float y);
    /// Ends the press. Returns true when a button ran its operations.
    bool Release(float x, float y);
    /// Press and release at one point. Returns true when a button ran its operations.
    bool Tap(float x, float y);

    /// What a press at the point lands on; `button` is set to the button when it is one.
    Target HitTest(float x, float y, Button** button = nullptr) const;
    /// The shown buttons, front-most first.
    std::vector<Button*> ButtonsFrontToBack() const;

    Target target() const { return m_target; }
    bool held() const { return m_target != Target::None; }

    /// The joystick a play-area press drives; null is the current one.
    Joystick* joystick = nullptr;
    /// Drag distance, in canvas units, that tilts the stick all the way.
    float joystickRadius = 90;

private:
    /// A shown button or filled panel, in the order presses meet them.
    struct Element {
        int order;
        size_t drawn;
        const UIRect* rect;
        Button* button;  // null for a panel
    };
    std::vector<Element> ElementsFrontToBack() const;
    /// Pixels per canvas unit of the front-most canvas (1 without one).
    float CanvasScale() const;
    Joystick& Stick() const;

    Scene& m_scene;
    Vec2 m_screen{540, 960};
    Target m_target = Target::None;
    Ref<Button> m_pressed;
    Vec2 m_origin{0, 0};
};

}  // namespace platform
