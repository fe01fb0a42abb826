/*
 * Parameters live in a plain vector of pairs, and setting a value goes through operator[], which
 * reuses an existing entry or appends one, so a name occurs once and order is kept.
 */
#include "platform/services/AnalyticsParams.h"

#include <algorithm>

namespace platform {

namespace {

// The predicate holds a view, so it must not outlive the name passed in.
auto Named(std::string_view name) {
    return [name](const AnalyticsParams::Entry& e) { return e.first == name; };
}

}  // namespace

AnalyticsParams::AnalyticsParams(std::initializer_list<Entry> entries) {
    for (const Entry& entry : entries) Set(entry.first, entry.second);
}

AnalyticsValue& AnalyticsParams::operator[](std::string_view name) {
    auto found = std::find_if(m_entries.begin(), m_entries.end(), Named(name));
    if (found != m_entries.end()) return found->second;
    // The returned reference points into the vector, and adding or removing a parameter can
    // invalidate it.
    return m_entries.emplace_back(std::string(name), AnalyticsValue{}).second;
}

void AnalyticsParams::Set(std::string_view name, AnalyticsValue value) { (*this)[name] = std::move(value); }

const AnalyticsValue* AnalyticsParams::Find(std::string_view name) const {
    auto found = std::find_if(m_entries.begin(), m_entries.end(), Named(name));
    return found == m_entries.end() ? nullptr : &found->second;
}

bool AnalyticsParams::Remove(std::string_view name) { return std::erase_if(m_entries, Named(name)) > 0; }

}  // namespace platform
