/*
 * Turns content files into JSON values and reads typed fields out of them, refusing bad input with
 * a ContentError that names the file and the path. ParseFile checks the file and its size, then
 * Parse runs the parser while a watcher follows its events to know the current path. A JsonReader
 * stands at one value; Child and Element give readers one step deeper with a longer path. The
 * typed getters build on these, so a wrong value is reported at its own place.
 */
#include "content/JsonReader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace content {

namespace {

/// Follows the parser through the file so that a key given twice in one object, or a nesting deeper than the
/// limit, is refused with the place it happens.
class ParseWatch {
public:
    explicit ParseWatch(std::string file) : m_file(std::move(file)) {}

    // Called by the parser for each event. The depth argument is not needed, because the number of
    // open frames already tells it. Returning true keeps the value in the result.
    bool operator()(int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        using Event = nlohmann::json::parse_event_t;
        switch (event) {
            case Event::object_start:
            case Event::array_start: {
                // Taken before the frame is pushed, while the parent is still on top; it also
                // moves the parent's index on when the parent is a list.
                std::string at = ChildPath();
                // The frames counted are those already open. With a limit of 3, a third level
                // still opens because two are open, and a fourth is refused.
                if (m_frames.size() >= JsonReader::kMaxDepth)
                    throw ContentError(m_file + ": " + (at.empty() ? std::string("(top level)") : at) +
                                       ": nests more than " + std::to_string(JsonReader::kMaxDepth) +
                                       " levels deep");
                m_frames.push_back({event == Event::object_start, std::move(at), {}, {}, 0});
                break;
            }
            case Event::key: {
                Frame& top = m_frames.back();
                std::string key = parsed.get<std::string>();
                // The parser itself would accept a repeated key and keep only one of the values,
                // so the set is what reveals it.
                if (!top.keys.insert(key).second)
                    throw ContentError(m_file + ": " + Join(top.path, key) + ": the key \"" + key +
                                       "\" is given twice in one object");
                top.lastKey = std::move(key);
                break;
            }
            case Event::value:
                // Counts plain values in lists only, since lists and objects were already counted
                // by ChildPath when they started. In [1, {}, 2] the index goes to 1 here, to 2 in
                // ChildPath and to 3 here.
                if (!m_frames.empty() && !m_frames.back().object) ++m_frames.back().nextIndex;
                break;
            case Event::object_end:
            case Event::array_end:
                m_frames.pop_back();
                break;
        }
        return true;
    }

    /// Where the parser stands: the path of the value it reads now.
    std::string Where() const {
        // Parse calls this after the parser has thrown, so it must work with no frame open and
        // with an object whose first key has not been read.
        if (m_frames.empty()) return "(top level)";
        const Frame& top = m_frames.back();
        if (top.object)
            return top.lastKey.empty() ? (top.path.empty() ? "(top level)" : top.path)
                                       : Join(top.path, top.lastKey);
        // A value is counted only once it is complete, so nextIndex is the element being read:
        // after two finished elements this gives [2].
        return top.path + "[" + std::to_string(top.nextIndex) + "]";
    }

private:
    struct Frame {
        // True for an object, false for a list. Objects use keys and lastKey, lists use nextIndex.
        bool object;
        std::string path;
        std::set<std::string> keys;
        std::string lastKey;
        size_t nextIndex;
    };

    static std::string Join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }

    // The path of the value that starts now; counts it when it is a list element.
    std::string ChildPath() {
        if (m_frames.empty()) return {};
        Frame& top = m_frames.back();
        if (top.object) return Join(top.path, top.lastKey);
        // Gives the old index and then steps on, so the element that starts now gets its own
        // number.
        return top.path + "[" + std::to_string(top.nextIndex++) + "]";
    }

    std::string m_file;
    std::vector<Frame> m_frames;
};

}  // namespace

nlohmann::json JsonReader::ParseFile(const std::string& dir, const std::string& file) {
    const std::string path = dir + "/" + file;
    std::error_code ec;
    // With the error code this call does not throw. A missing file gives a status that neither
    // check below matches, so it is reported when opening fails.
    fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status)) throw ContentError(file + ": is a folder in the content folder " + dir);
    // A FIFO or a device would block the read or never end it.
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw ContentError(file + ": is not a regular file in the content folder " + dir);
    // Binary mode keeps line ends as they are, so the size limit counts the bytes in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ContentError(file + ": cannot be read from the content folder " + dir);
    // Reading one byte more than the limit tells an oversized file without trusting its reported size.
    std::string text(kMaxFileBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read early and sets the stream's fail state, which
    // is expected here. gcount tells how many bytes arrived, and the zero filling after them is
    // cut off.
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes)
        throw ContentError(file + ": is larger than the limit of " + std::to_string(kMaxFileBytes / 1024) +
                           " KB for a content file");
    return Parse(file, text);
}

nlohmann::json JsonReader::Parse(const std::string& file, const std::string& text) {
    // Declared outside the try block so that the handlers can still ask it for the place. The
    // lambda refers to it by reference, because the parser may copy its callback and a copied
    // watch would leave this one empty. The out_of_range handler must stay first, as that type
    // derives from the general one.
    ParseWatch watch(file);
    try {
        return nlohmann::json::parse(
            text, [&watch](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
                return watch(depth, event, parsed);
            });
    } catch (const nlohmann::json::out_of_range& e) {
        // A number beyond what a double holds, such as 1e400.
        throw ContentError(file + ": " + watch.Where() + ": must be a finite number (" + e.what() + ")");
    } catch (const nlohmann::json::exception& e) {
        // The whole family: bad syntax, bad UTF-8, anything else the parser refuses. Its message has the
        // place.
        throw ContentError(file + ": not valid JSON near " + watch.Where() + ": " + e.what());
    }
}

// Never returns. The getters rely on this and go on to use the value without a further check.
void JsonReader::Fail(const std::string& problem) const {
    throw ContentError(m_file + ": " + (m_path.empty() ? std::string("(top level)") : m_path) + ": " +
                       problem);
}

void JsonReader::FailField(const std::string& key, const std::string& problem) const {
    throw ContentError(m_file + ": " + FieldPath(key) + ": " + problem);
}

std::string JsonReader::FieldPath(const std::string& key) const {
    return m_path.empty() ? key : m_path + "." + key;
}

// Refuses unknown fields only, which catches misspelt names. A missing field is noticed later,
// when Child asks for it.
void JsonReader::ExpectKeys(std::initializer_list<const char*> known) const {
    if (!m_value.is_object()) Fail("must be an object");
    for (auto it = m_value.begin(); it != m_value.end(); ++it) {
        bool found = false;
        for (const char* k : known) found = found || it.key() == k;
        if (!found) FailField(it.key(), "is not a known field");
    }
}

// A key whose value is null counts as present; a value that is not an object has no keys.
bool JsonReader::Has(const std::string& key) const { return m_value.is_object() && m_value.contains(key); }

JsonReader JsonReader::Child(const std::string& key) const {
    if (!m_value.is_object()) Fail("must be an object");
    auto it = m_value.find(key);
    if (it == m_value.end()) FailField(key, "is missing");
    return JsonReader(m_file, *it, FieldPath(key));
}

// The index must be below ArraySize. Beyond it, at() throws the JSON library's own exception,
// without the file or path.
JsonReader JsonReader::Element(size_t index) const {
    return JsonReader(m_file, m_value.at(index), m_path + "[" + std::to_string(index) + "]");
}

size_t JsonReader::ArraySize() const {
    if (!m_value.is_array()) Fail("must be a list");
    return m_value.size();
}

// Accepts only numbers stored as integers, so 3.0 is refused as well as 3.5.
int32_t JsonReader::Int(const std::string& key) const {
    JsonReader v = Child(key);
    if (!v.m_value.is_number_integer()) v.Fail("must be a whole number");
    // Values stored as unsigned are compared before any conversion. 18446744073709551615 read as a
    // signed number would become -1 and pass the range check.
    if (v.m_value.is_number_unsigned()) {
        if (v.m_value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            v.Fail("must fit in 32 bits (at most 2147483647)");
        return static_cast<int32_t>(v.m_value.get<uint64_t>());
    }
    // Parsed text gets here only with negative numbers, but JSON made in memory can hold positive
    // ones as signed, so both ends are checked.
    int64_t n = v.m_value.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        v.Fail("must fit in 32 bits (-2147483648 to 2147483647)");
    return static_cast<int32_t>(n);
}

namespace {
// Takes whole numbers too. The range is checked on the double, before narrowing to float; exactly
// 1000000 still passes.
float NumberOf(const JsonReader& v) {
    if (!v.value().is_number()) v.Fail("must be a number");
    double d = v.value().get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 1e6) v.Fail("must be a finite number within +-1000000");
    return static_cast<float>(d);
}
}  // namespace

float JsonReader::Float(const std::string& key) const { return NumberOf(Child(key)); }

bool JsonReader::Bool(const std::string& key) const {
    JsonReader v = Child(key);
    if (!v.m_value.is_boolean()) v.Fail("must be true or false");
    return v.m_value.get<bool>();
}

std::string JsonReader::String(const std::string& key) const {
    JsonReader v = Child(key);
    if (!v.m_value.is_string()) v.Fail("must be a text");
    return v.m_value.get<std::string>();
}

Vec3 JsonReader::AsVector() const {
    if (!m_value.is_array() || m_value.size() != 3) Fail("must be a list of 3 numbers [x, y, z]");
    // Each component is read through its own Element, so a bad y is reported at index [1] and not
    // at the whole list.
    return {NumberOf(Element(0)), NumberOf(Element(1)), NumberOf(Element(2))};
}

Color JsonReader::AsColour() const {
    if (!m_value.is_array() || m_value.size() != 4) Fail("must be a list of 4 numbers [r, g, b, a]");
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
        c[i] = NumberOf(Element(i));
        if (c[i] < 0 || c[i] > 1) Element(i).Fail("colour components must lie in 0..1");
    }
    return {c[0], c[1], c[2], c[3]};
}

Box JsonReader::AsBox() const {
    ExpectKeys({"center", "size"});
    Box b{Vector("center"), Vector("size")};
    JsonReader size = Child("size");
    // Checked after narrowing to float, so a tiny side such as 1e-50, which becomes 0, is refused
    // too.
    if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0) size.Fail("every side must be above 0");
    return b;
}

// Centre and size stand next to the colour in one object, not in a nested box, so AsBox cannot be
// used: its ExpectKeys would refuse "color".
Block JsonReader::AsBlock() const {
    ExpectKeys({"center", "size", "color"});
    Block b;
    b.box.center = Vector("center");
    b.box.size = Vector("size");
    if (b.box.size.x <= 0 || b.box.size.y <= 0 || b.box.size.z <= 0)
        Child("size").Fail("every side must be above 0");
    b.color = Colour("color");
    return b;
}

// The keyed forms go through Child, so a missing key is reported as missing before the value's
// shape is looked at.
Vec3 JsonReader::Vector(const std::string& key) const { return Child(key).AsVector(); }
Color JsonReader::Colour(const std::string& key) const { return Child(key).AsColour(); }
Box JsonReader::BoxAt(const std::string& key) const { return Child(key).AsBox(); }
Block JsonReader::BlockAt(const std::string& key) const { return Child(key).AsBlock(); }

std::vector<Vec3> JsonReader::Points(const std::string& key) const {
    return List<Vec3>(key, [](const JsonReader& r) { return r.AsVector(); });
}

}  // namespace content
