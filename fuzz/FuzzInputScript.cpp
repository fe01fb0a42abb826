// Feeds arbitrary bytes to the input-script reader. A script it accepts must write back to a script that
// reads as the same input; a script it refuses must say which line and why.
#include "app/InputScript.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    std::optional<app::InputScript> script = app::InputScript::Read(in, error);
    if (!script) {
        if (error.empty()) __builtin_trap();
        return 0;
    }
    std::stringstream again;
    script->Write(again);
    std::optional<app::InputScript> back = app::InputScript::Read(again, error);
    if (!back || back->level != script->level || back->frameTime != script->frameTime ||
        back->solo != script->solo || back->sticks.size() != script->sticks.size() ||
        back->buttons.size() != script->buttons.size())
        __builtin_trap();
    for (size_t i = 0; i < script->sticks.size(); ++i)
        if (back->sticks[i].step != script->sticks[i].step || back->sticks[i].x != script->sticks[i].x ||
            back->sticks[i].y != script->sticks[i].y)
            __builtin_trap();
    for (size_t i = 0; i < script->buttons.size(); ++i)
        if (back->buttons[i].frame != script->buttons[i].frame ||
            back->buttons[i].name != script->buttons[i].name)
            __builtin_trap();
    return 0;
}
