/*
 * Hands the arguments after the program name to the parser; without options its exit code ends the
 * program, otherwise the command's.
 */
#include "app/Commands.h"
#include "app/Options.h"

#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    app::ParseResult parsed = app::ParseOptions(args);
    if (!parsed.out.empty()) std::cout << parsed.out;
    if (!parsed.err.empty()) std::cerr << parsed.err;
    if (!parsed.options) return parsed.exitCode;
    return app::RunCommand(*parsed.options, std::cout, std::cerr);
}
