/*
 * Writes the input of a run as JSON lines and reads it back with strict checks. Read parses one
 * line at a time, refusing repeated keys, and looks at the fields through a small typed view. The
 * header has to come first; after it, stick and button lines may mix freely, but each kind must be
 * in order of its own counter. The first problem ends the reading with a message, and a script
 * that never presses the start button is refused at the end.
 */
#include "app/InputScript.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <istream>
#include <ostream>
#include <set>
#include <vector>

namespace app {

using nlohmann::ordered_json;

// Values are written as they stand; the limits on them are checked only in Read.
void InputScript::Write(std::ostream& out) const {
    ordered_json head = {{"input_script", 1}, {"level", level}, {"frame_time", frameTime}, {"solo", solo}};
    out << head.dump() << '\n';
    // Sticks and buttons interleave by time only for a reader's benefit; the reader does not need it.
    for (const Stick& s : sticks)
        out << ordered_json{{"step", s.step}, {"x", s.x}, {"y", s.y}}.dump() << '\n';
    for (const Button& b : buttons)
        out << ordered_json{{"frame", b.frame}, {"button", b.name}}.dump() << '\n';
}

bool InputScript::IsButton(std::string_view name) { return name == kStartButton || name == kReloadButton; }

namespace {

/// One line of a script. Every check names the field and what it must hold.
class Line {
public:
    // Keeps a reference, so the parsed JSON must outlive this object.
    explicit Line(const ordered_json& j) : m_j(j) {}

    bool Has(const char* key) const { return m_j.contains(key); }
    std::optional<uint64_t> Count(const char* key) const {
        auto it = m_j.find(key);
        // The parser stores only whole numbers without a minus sign as unsigned, so -1, 3.0 and
        // "3" all give nothing, just like a missing key.
        if (it == m_j.end() || !it->is_number_unsigned()) return std::nullopt;
        return it->get<uint64_t>();
    }
    /// A finite number, as a double.
    std::optional<double> Number(const char* key) const {
        auto it = m_j.find(key);
        if (it == m_j.end() || !it->is_number()) return std::nullopt;
        double d = it->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return d;
    }
    // Null means that the key is missing, which lets the caller report that separately from a
    // value of the wrong type.
    const ordered_json* Get(const char* key) const {
        auto it = m_j.find(key);
        return it == m_j.end() ? nullptr : &*it;
    }

private:
    const ordered_json& m_j;
};

std::string Quote(const std::string& key) { return "\"" + key + "\""; }

/// Thrown by the parse of a line that gives one key twice in an object: which value counts would be a guess.
struct KeyGivenTwice {
    std::string key;
};

/// Parses one line, refusing a key given twice in one object.
ordered_json ParseLine(const std::string& text) {
    std::vector<std::set<std::string>> objects;  // the keys seen so far in each open object
    auto watch = [&](int, ordered_json::parse_event_t event, ordered_json& parsed) {
        using Event = ordered_json::parse_event_t;
        // A stack, because objects can nest: the same key may appear in an outer and an inner
        // object, but not twice in one of them.
        if (event == Event::object_start) objects.emplace_back();
        if (event == Event::object_end) objects.pop_back();
        if (event == Event::key && !objects.back().insert(parsed.get<std::string>()).second)
            throw KeyGivenTwice{parsed.get<std::string>()};
        // Keeps the parsed value; returning false would make the parser discard it.
        return true;
    };
    return ordered_json::parse(text, watch);
}

}  // namespace

// `error` is written only on failure; after a successful read it still holds what the caller had
// in it.
std::optional<InputScript> InputScript::Read(std::istream& in, std::string& error) {
    InputScript script;
    std::string text;
    int number = 0;
    bool headSeen = false;
    // `number` is captured by reference, so the message names the line being read at the time of
    // the call.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, text)) {
        ++number;
        // Blank lines are skipped after being counted, so the reported numbers match those of a
        // text editor.
        if (text.empty()) continue;
        if (text.size() > kMaxLineBytes)
            return fail("longer than " + std::to_string(kMaxLineBytes) +
                        " characters; not a line of an input script");
        ordered_json j;
        try {
            // The handlers below go from special to general: out_of_range derives from
            // json::exception and would otherwise be reported as invalid JSON. It is what a number
            // such as 1e999 raises. KeyGivenTwice is unrelated to both and needs its own handler.
            j = ParseLine(text);
        } catch (const KeyGivenTwice& twice) {
            return fail("the key " + Quote(twice.key) + " is given twice");
        } catch (const nlohmann::json::out_of_range&) {
            return fail("holds a number too large to be finite");
        } catch (const nlohmann::json::exception& e) {
            return fail(std::string("not valid JSON (") + e.what() + ")");
        }
        if (!j.is_object()) return fail("not a JSON object");
        Line line(j);
        if (!headSeen) {
            if (!line.Has("input_script"))
                return fail("the first line must be the header with \"input_script\"");
            const ordered_json* version = line.Get("input_script");
            // Rules out 1.0, which would compare equal to 1 below. Whole numbers such as 2 or -1
            // pass here and get the version message instead.
            if (!version->is_number_integer()) return fail("\"input_script\" must be the whole number 1");
            if (*version != 1) return fail("unknown input script version " + version->dump());
            std::optional<uint64_t> level = line.Count("level");
            // The upper limit is what makes the cast to int below lossless.
            if (!level || *level < 1 || *level > INT32_MAX)
                return fail("\"level\" must be a whole number from 1 to 2147483647");
            std::optional<double> frameTime = line.Number("frame_time");
            if (!frameTime || !(*frameTime >= 0.001) || *frameTime > 0.25)
                return fail("\"frame_time\" must be a number from 0.001 to 0.25");
            // Optional: without the key, `solo` keeps its default of false.
            if (const ordered_json* solo = line.Get("solo")) {
                if (!solo->is_boolean()) return fail("\"solo\" must be true or false");
                script.solo = solo->get<bool>();
            }
            script.level = static_cast<int>(*level);
            script.frameTime = *frameTime;
            headSeen = true;
            continue;
        }
        // "step" is looked for first, so a line that also holds "frame" is read as a stick line.
        if (line.Has("step")) {
            std::optional<uint64_t> step = line.Count("step");
            if (!step) return fail("\"step\" must be a whole number from 0 up");
            Stick s{*step, 0, 0};
            for (const char* axis : {"x", "y"}) {
                const ordered_json* v = line.Get(axis);
                if (!v) return fail("a stick line needs " + Quote(axis));
                std::optional<double> d = line.Number(axis);
                if (!d) return fail(Quote(axis) + " must be a finite number, not " + v->dump());
                // Checked as a double, before the narrowing to float: 1.00000001 is refused
                // although it would round to 1 as a float. Each axis is checked by itself, so x 1
                // together with y 1 passes.
                if (std::fabs(*d) > 1.0) return fail(Quote(axis) + ": stick values must lie in -1..1");
                (axis[0] == 'x' ? s.x : s.y) = static_cast<float>(*d);
            }
            // Equal steps are accepted: 12, 12, 15 is in order, while 11 after 12 is not.
            if (!script.sticks.empty() && s.step < script.sticks.back().step)
                return fail("stick lines must come in step order");
            script.sticks.push_back(s);
        } else if (line.Has("frame")) {
            std::optional<uint64_t> frame = line.Count("frame");
            if (!frame) return fail("\"frame\" must be a whole number from 0 up");
            const ordered_json* name = line.Get("button");
            if (!name) return fail("a button line needs \"button\"");
            if (!name->is_string()) return fail("\"button\" must be a text");
            Button b{*frame, name->get<std::string>()};
            if (!IsButton(b.name))
                return fail("\"button\": " + name->dump() + " is not a button (\"" +
                            std::string(kStartButton) + "\" or \"" + std::string(kReloadButton) + "\")");
            if (!script.buttons.empty() && b.frame < script.buttons.back().frame)
                return fail("button lines must come in frame order");
            script.buttons.push_back(std::move(b));
        } else {
            return fail("neither a stick line (\"step\") nor a button line (\"frame\")");
        }
    }
    // Also reached when the input holds nothing but blank lines. The fault belongs to no single
    // line, so the message carries no line number.
    if (!headSeen) {
        error = "empty input script";
        return std::nullopt;
    }
    // This needs the whole script, since the start tap may stand on any button line; a header
    // alone, or with only reload presses, is refused.
    bool taps = false;
    for (const Button& b : script.buttons) taps = taps || b.name == kStartButton;
    if (!taps) {
        error =
            "the script ends without a \"" + std::string(kStartButton) + "\" tap, so its race never starts";
        return std::nullopt;
    }
    return script;
}

}  // namespace app
