#include "content/JsonReader.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace content {

nlohmann::json JsonReader::ParseFile(const std::string& dir, const std::string& file) {
    std::ifstream in(dir + "/" + file, std::ios::binary);
    if (!in) throw ContentError(file + ": cannot be read from the content folder " + dir);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        // The parser's message carries the line and column.
        std::string what = e.what();
        throw ContentError(file + ": not valid JSON: " + what);
    }
}

void JsonReader::Fail(const std::string& problem) const {
    throw ContentError(m_file + ": " + (m_path.empty() ? std::string("(top level)") : m_path) + ": " + problem);
}

void JsonReader::FailField(const std::string& key, const std::string& problem) const {
    throw ContentError(m_file + ": " + FieldPath(key) + ": " + problem);
}

std::string JsonReader::FieldPath(const std::string& key) const {
    return m_path.empty() ? key : m_path + "." + key;
}

void JsonReader::ExpectKeys(std::initializer_list<const char*> known) const {
    if (!m_value.is_object()) Fail("must be an object");
    for (auto it = m_value.begin(); it != m_value.end(); ++it) {
        bool found = false;
        for (const char* k : known) found = found || it.key() == k;
        if (!found) FailField(it.key(), "is not a known field");
    }
}

bool JsonReader::Has(const std::string& key) const { return m_value.is_object() && m_value.contains(key); }

JsonReader JsonReader::Child(const std::string& key) const {
    if (!m_value.is_object()) Fail("must be an object");
    auto it = m_value.find(key);
    if (it == m_value.end()) FailField(key, "is missing");
    return JsonReader(m_file, *it, FieldPath(key));
}

JsonReader JsonReader::Element(size_t index) const {
    return JsonReader(m_file, m_value.at(index), m_path + "[" + std::to_string(index) + "]");
}

size_t JsonReader::ArraySize() const {
    if (!m_value.is_array()) Fail("must be a list");
    return m_value.size();
}

int32_t JsonReader::Int(const std::string& key) const {
    JsonReader v = Child(key);
    if (!v.m_value.is_number_integer()) v.Fail("must be a whole number");
    if (v.m_value.is_number_unsigned()) {
        if (v.m_value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            v.Fail("must fit in 32 bits (at most 2147483647)");
        return static_cast<int32_t>(v.m_value.get<uint64_t>());
    }
    int64_t n = v.m_value.get<int64_t>();
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        v.Fail("must fit in 32 bits (-2147483648 to 2147483647)");
    return static_cast<int32_t>(n);
}

namespace {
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
    if (b.size.x <= 0 || b.size.y <= 0 || b.size.z <= 0) size.Fail("every side must be above 0");
    return b;
}

Block JsonReader::AsBlock() const {
    ExpectKeys({"center", "size", "color"});
    Block b;
    b.box.center = Vector("center");
    b.box.size = Vector("size");
    if (b.box.size.x <= 0 || b.box.size.y <= 0 || b.box.size.z <= 0) Child("size").Fail("every side must be above 0");
    b.color = Colour("color");
    return b;
}

Vec3 JsonReader::Vector(const std::string& key) const { return Child(key).AsVector(); }
Color JsonReader::Colour(const std::string& key) const { return Child(key).AsColour(); }
Box JsonReader::BoxAt(const std::string& key) const { return Child(key).AsBox(); }
Block JsonReader::BlockAt(const std::string& key) const { return Child(key).AsBlock(); }

std::vector<Vec3> JsonReader::Points(const std::string& key) const {
    return List<Vec3>(key, [](const JsonReader& r) { return r.AsVector(); });
}

}  // namespace content
