#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <sstream>

namespace app {

ParseResult ParseOptions(const std::vector<std::string>& args) {
    Options o;
    CLI::App cli{"Stackwood: chop trees, carry the logs, build the stairs and race to the podium.", "game"};
    cli.add_flag("--headless", o.headless, "Run without a window (the only mode of this build)");
    cli.add_flag("--dump-course", o.dumpCourse,
                 "Build the course of the saved level, print it as one JSON object and exit");
    cli.add_option("--level", o.level, "Store N as the saved level before the first run (1 or more)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()))
        ->type_name("N");
    cli.add_option("--data-dir", o.dataDir, "Folder of the save file and the analytics log")->type_name("DIR");
    cli.add_option("--content", o.contentDir, "Folder of the authored content")
        ->check(CLI::ExistingDirectory)
        ->type_name("DIR");
    cli.add_option("--seconds", o.seconds, "Game time a plain headless run lasts")
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    cli.add_option("--frame-time", o.frameTime, "Fixed frame time of a headless run, in seconds")
        ->check(CLI::Range(0.001, 0.25))
        ->capture_default_str();

    ParseResult r;
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes the arguments back to front
    try {
        cli.parse(reversed);
    } catch (const CLI::CallForHelp&) {
        r.out = cli.help();
        r.exitCode = kExitOk;
        return r;
    } catch (const CLI::ParseError& e) {
        std::ostringstream msg;
        msg << "game: " << e.what() << "\nRun 'game --help' for the options.\n";
        r.err = msg.str();
        r.exitCode = kExitBadCommandLine;
        return r;
    }
    r.options = o;
    return r;
}

}  // namespace app
