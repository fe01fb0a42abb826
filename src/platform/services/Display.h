#pragma once

namespace platform {

/// The screen the game shows on, as far as the game may change it: whether it fills the whole display. The
/// window is the real one; without a window a remembered switch stands in, so the settings work headless.
class Display {
public:
    virtual ~Display() = default;
    virtual bool Fullscreen() const = 0;
    virtual void SetFullscreen(bool on) = 0;

    /// The display the game runs on; the stand-in until another is set.
    static Display& Current();
    /// The caller keeps `display` alive; null goes back to the stand-in.
    static void SetCurrent(Display* display);
    /// The stand-in of runs without a window.
    static Display& StandIn();
};

}  // namespace platform
