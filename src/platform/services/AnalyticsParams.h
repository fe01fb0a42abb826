#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

/// One parameter value of an analytics event.
using AnalyticsValue = std::variant<std::int32_t, float, std::string, bool>;

/// Event parameters by name, kept in the order they were first set.
class AnalyticsParams {
public:
    using Entry = std::pair<std::string, AnalyticsValue>;

    AnalyticsParams() = default;
    /// A repeated name keeps its first place and takes the later value.
    AnalyticsParams(std::initializer_list<Entry> entries);

    /// The value under `name`, added at the end (as integer 0) when it is new.
    AnalyticsValue& operator[](std::string_view name);
    void Set(std::string_view name, AnalyticsValue value);
    /// Null when there is no such parameter.
    const AnalyticsValue* Find(std::string_view name) const;
    bool Remove(std::string_view name);
    void Clear() { m_entries.clear(); }

    std::size_t Size() const { return m_entries.size(); }
    bool Empty() const { return m_entries.empty(); }
    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }

    friend bool operator==(const AnalyticsParams&, const AnalyticsParams&) = default;

private:
    // A handful of entries: a linear search beats any map here.
    std::vector<Entry> m_entries;
};

}  // namespace platform
