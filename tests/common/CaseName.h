#pragma once
#include <ostream>

namespace testcases {

/// Prints a table case by its `name`, so that the test list and a failure show the case rather than its
/// bytes. A parameterised suite takes it up with `using testcases::PrintTo;` beside its case type.
template <class Case>
requires requires(std::ostream& os, const Case& c) { os << c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

}  // namespace testcases
