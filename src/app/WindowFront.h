#pragma once
#include "app/FocusNav.h"
#include "app/Options.h"

#include "platform/core/GameObject.h"
#include "platform/window/Window.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class GlRenderer;
class Pointer;
class GamepadRumble;
class Scene;
class SdlAudio;
class Window;
}  // namespace platform

namespace app {

/// The game in a window: opens it with its sound and rumble, draws every simulated frame blended between the
/// last two, and turns the mouse, fingers, keyboard and gamepad into the joystick and the screen buttons.
/// The simulation runs in frames of the fixed step, exactly as headless, so a race is the same either way;
/// only the drawing follows the clock.
class WindowFront {
public:
    /// Opens the window; null with a message when it cannot (no display, no GL 3.3).
    static std::unique_ptr<WindowFront> Open(const Options& options, std::string& error);
    ~WindowFront();

    /// Called after every simulated frame: draws frames until the next one is due. False when the game
    /// should stop (the window closed, or the frames of a screenshot are done). While the race is paused a
    /// watched race waits in here; in play by hand it returns after each drawn frame, and the caller runs
    /// no frame of the game while Paused().
    bool AfterFrame(platform::Scene& scene);
    /// Whether the race is paused (its pause panel is up).
    static bool Paused();
    /// The last drawn frame as RGBA rows from the top.
    std::vector<uint8_t> LastFrame() const { return m_window->ReadPixels(); }
    /// The keyboard and gamepad focus.
    const FocusNav& focus() const { return m_focus; }
    /// Frames drawn while the race was paused.
    uint64_t pausedFrames() const { return m_pausedFrames; }
    /// Plays the game by hand from the start menu until the window closes.
    void Play(platform::Scene& scene);
    /// After the last race watched in the window: keeps the scene on show until the person closes the
    /// window (a run of counted frames or a screenshot ends as before). The controls stay off, so what is
    /// shown changes nothing of the save.
    void ShowUntilClosed(platform::Scene& scene);
    /// From now on the pointer, keys and gamepad reach `scene` in AfterFrame (Play does this itself).
    void BeginHandPlay(platform::Scene& scene);
    /// Input to handle with the next poll as if it came from the window (tests drive the controls so).
    void Feed(const platform::WindowInput& in);
    /// Whether drawing stopped because the asked frames are done or the window closed.
    bool stopped() const { return m_stopped; }
    /// Writes the screenshot and the statistics the command line asked for. Returns the exit code.
    int Finish(std::ostream& out, std::ostream& err);

    /// Simulated seconds per frame of the race being shown (the fixed step unless a replay says otherwise).
    void SetStep(double seconds) { m_step = seconds; }

private:
    WindowFront() = default;
    /// Draws one frame; in a screenshot run the clock is a steady 60 frames a second.
    void DrawFrame(platform::Scene& scene, float alpha);

    /// Shows on screen, over every other canvas, that progress cannot be saved and which changes are lost,
    /// while the save cannot take them; removes the notice once they are saved after all.
    void ShowUnsaved(platform::Scene& scene, bool retryNow = false);
    /// The window was closed with changes unsaved: says so on screen until it is closed once more, or for
    /// a few seconds.
    void LingerOnUnsaved(platform::Scene& scene);

    /// A person at the controls: the pointer path, the keys and the gamepad, Enter and Escape, the focus.
    void HandInput(platform::Scene& scene, const platform::WindowInput& in);
    /// A race watched while the autopilot or a replay plays: only the pause (Escape, the pad's Start, the
    /// pause button, a lost focus) and its RESUME (Escape, Enter, Start or the button).
    void WatchInput(platform::Scene& scene, const platform::WindowInput& in);
    /// The focus moves of the gamepad's left stick on the screens: one on a push, then one every so often
    /// while it is held.
    void PadStickMoves(platform::WindowInput& in, bool racing);
    /// The start screen's hint for the device in use: a click or Enter, or a tap.
    void ShowStartHint(const platform::WindowInput& in);
    /// Where vsync is not honoured: waits out the rest of the display's frame.
    void CapFrameRate();

    Options m_options;
    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::GlRenderer> m_renderer;
    std::unique_ptr<platform::SdlAudio> m_audio;
    std::unique_ptr<platform::GamepadRumble> m_rumble;
    double m_accumulator = 0;  // seconds of real time not yet simulated
    uint64_t m_lastTicks = 0;
    bool m_paused = false;
    bool m_stopped = false;
    bool m_handPlay = false;
    uint64_t m_framesDrawn = 0;
    std::vector<double> m_frameMs;
    std::vector<int> m_drawCalls;
    std::vector<int64_t> m_triangles;
    std::vector<uint8_t> m_lastPixels;
    // The floating joystick of a person's finger or mouse.
    bool m_stickHeld = false;
    float m_stickBase[2] = {0, 0}, m_stickKnob[2] = {0, 0};
    std::unique_ptr<platform::Pointer> m_pointer;
    float m_stickRadius = 0;  // pixels
    bool m_keysHeld = false;
    platform::WindowInput m_fed;
    double m_step = 0.02;
    platform::Ref<platform::GameObject> m_unsavedNotice;
    std::string m_unsavedText;
    uint64_t m_unsavedChecked = 0;  // frames drawn when the save was last tried
    FocusNav m_focus;
    int m_padDirection = -1;   // the focus move the pad's stick holds, or -1
    uint64_t m_padRepeat = 0;  // counter time of its next repeat
    uint64_t m_pausedFrames = 0;
    uint64_t m_frameDue = 0;  // counter time the capped next frame may start
    int m_touchHint = -1;     // the start hint shown: 1 a tap, 0 a click or Enter, -1 the content's
    std::string m_tapHint;    // the content's hint, for a touch screen
};

}  // namespace app
