#include "app/InputScript.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <istream>
#include <ostream>

namespace app {

using nlohmann::ordered_json;

void InputScript::Write(std::ostream& out) const {
    ordered_json head = {{"input_script", 1}, {"level", level}, {"frame_time", frameTime}, {"solo", solo}};
    out << head.dump() << '\n';
    // Sticks and buttons interleave by time only for a reader's benefit; the reader does not need it.
    for (const Stick& s : sticks) out << ordered_json{{"step", s.step}, {"x", s.x}, {"y", s.y}}.dump() << '\n';
    for (const Button& b : buttons) out << ordered_json{{"frame", b.frame}, {"button", b.name}}.dump() << '\n';
}

std::optional<InputScript> InputScript::Read(std::istream& in, std::string& error) {
    InputScript script;
    std::string line;
    int number = 0;
    bool headSeen = false;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.empty()) continue;
        ordered_json j = ordered_json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        if (!headSeen) {
            if (!j.contains("input_script")) return fail("the first line must be the header with \"input_script\"");
            if (j["input_script"] != 1) return fail("unknown input script version");
            if (!j.contains("level") || !j["level"].is_number_integer() || j["level"].get<int64_t>() < 1 ||
                j["level"].get<int64_t>() > INT32_MAX)
                return fail("\"level\" must be a whole number from 1 up");
            if (!j.contains("frame_time") || !j["frame_time"].is_number() || !(j["frame_time"].get<double>() >= 0.001) ||
                j["frame_time"].get<double>() > 0.25)
                return fail("\"frame_time\" must be a number from 0.001 to 0.25");
            script.level = j["level"].get<int>();
            script.frameTime = j["frame_time"].get<double>();
            script.solo = j.value("solo", false);
            headSeen = true;
            continue;
        }
        if (j.contains("step")) {
            if (!j["step"].is_number_unsigned() || !j.contains("x") || !j.contains("y") || !j["x"].is_number() ||
                !j["y"].is_number())
                return fail("a stick line needs \"step\" (whole number), \"x\" and \"y\" (numbers)");
            Stick s{j["step"].get<uint64_t>(), j["x"].get<float>(), j["y"].get<float>()};
            if (!std::isfinite(s.x) || !std::isfinite(s.y) || std::fabs(s.x) > 1.0f || std::fabs(s.y) > 1.0f)
                return fail("stick values must lie in -1..1");
            if (!script.sticks.empty() && s.step < script.sticks.back().step)
                return fail("stick lines must come in step order");
            script.sticks.push_back(s);
        } else if (j.contains("frame")) {
            if (!j["frame"].is_number_unsigned() || !j.contains("button") || !j["button"].is_string())
                return fail("a button line needs \"frame\" (whole number) and \"button\" (text)");
            Button b{j["frame"].get<uint64_t>(), j["button"].get<std::string>()};
            if (!script.buttons.empty() && b.frame < script.buttons.back().frame)
                return fail("button lines must come in frame order");
            script.buttons.push_back(std::move(b));
        } else {
            return fail("neither a stick line (\"step\") nor a button line (\"frame\")");
        }
    }
    if (!headSeen) {
        error = "empty input script";
        return std::nullopt;
    }
    return script;
}

}  // namespace app
