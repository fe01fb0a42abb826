#pragma once
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

/// The input of one run: the joystick at every physics step where it changed and every button operation,
/// with what is needed to play it again (level, frame time). Saved as JSON lines:
///   {"input_script": 1, "level": 4, "frame_time": 0.02, "solo": false}
///   {"step": 12, "x": 0.7071068, "y": 0.7071068}
///   {"frame": 1, "button": "StartGame"}
struct InputScript {
    struct Stick {
        uint64_t step;  // physics step (counted from the scene load) from which the stick holds this value
        float x, y;
    };
    struct Button {
        uint64_t frame;  // frame (counted from the scene load) before which the button is pressed
        std::string name;
    };

    int level = 1;
    double frameTime = 0.02;
    bool solo = false;
    std::vector<Stick> sticks;
    std::vector<Button> buttons;

    /// The buttons a script may press: the start menu's start and the results screen's reload.
    static constexpr const char* kStartButton = "StartGame";
    static constexpr const char* kReloadButton = "Reload";
    static constexpr size_t kMaxLineBytes = 4096;
    static bool IsButton(std::string_view name);

    void Write(std::ostream& out) const;
    /// Reads a script; on a broken one returns nothing and says which line and why in `error`.
    static std::optional<InputScript> Read(std::istream& in, std::string& error);
};

}  // namespace app
