#pragma once
#include "app/Options.h"

#include <iosfwd>

namespace app {

/// Runs what the command line asked for and returns the exit code. Results go to `out`, messages to `err`.
int RunCommand(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace app
