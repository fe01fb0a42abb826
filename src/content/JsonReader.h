#pragma once
#include "content/Content.h"
#include "content/ContentError.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <string>

namespace content {

/// Walks one JSON value of a content file, remembering the file and the field path so that every error names
/// both. Unknown keys are errors: a misspelt field must not silently take its default.
class JsonReader {
public:
    JsonReader(std::string file, const nlohmann::json& value, std::string path = "")
        : m_file(std::move(file)), m_value(value), m_path(std::move(path)) {}

    /// A content file holds at most this much text and nests at most this deep.
    static constexpr size_t kMaxFileBytes = size_t{1024} * 1024;
    static constexpr size_t kMaxDepth = 32;

    /// Reads and parses `dir/file`; a missing or oversized file, bad JSON, a key given twice in one object or
    /// too deep a nesting is a ContentError.
    static nlohmann::json ParseFile(const std::string& dir, const std::string& file);
    /// The same for text already read; `file` names it in errors.
    static nlohmann::json Parse(const std::string& file, const std::string& text);

    [[noreturn]] void Fail(const std::string& problem) const;
    [[noreturn]] void FailField(const std::string& key, const std::string& problem) const;

    const std::string& file() const { return m_file; }
    const std::string& path() const { return m_path; }
    std::string FieldPath(const std::string& key) const;
    const nlohmann::json& value() const { return m_value; }

    /// The object's keys must all be among `known`.
    void ExpectKeys(std::initializer_list<const char*> known) const;
    bool Has(const std::string& key) const;

    JsonReader Child(const std::string& key) const;
    JsonReader Element(size_t index) const;
    size_t ArraySize() const;  // the value must be an array

    int32_t Int(const std::string& key) const;
    float Float(const std::string& key) const;
    bool Bool(const std::string& key) const;
    std::string String(const std::string& key) const;
    Vec3 Vector(const std::string& key) const;
    Color Colour(const std::string& key) const;
    Box BoxAt(const std::string& key) const;
    Block BlockAt(const std::string& key) const;
    std::vector<Vec3> Points(const std::string& key) const;

    // The same, for the value itself.
    Vec3 AsVector() const;
    Color AsColour() const;
    Box AsBox() const;
    Block AsBlock() const;

    template <class T>
    std::vector<T> List(const std::string& key, const std::function<T(const JsonReader&)>& read) const {
        JsonReader list = Child(key);
        std::vector<T> out;
        size_t n = list.ArraySize();
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) out.push_back(read(list.Element(i)));
        return out;
    }

private:
    std::string m_file;
    const nlohmann::json& m_value;
    std::string m_path;
};

}  // namespace content
