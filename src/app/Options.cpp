/*
 * Turns the command line into either an Options value to run with or an exit code and its text;
 * nothing is printed here. CLI11 checks single options and the pairs that exclude or need each
 * other, then hand-written checks cover the remaining combinations and the strings that hold two
 * numbers. The options are bound by reference to local variables, which the parse fills. They
 * reach the result only after the last check, so a result without options means that the program
 * should exit with its code.
 */
#include "app/Options.h"

#include "app/ContentLocation.h"
#include "app/HelpFormatter.h"

#include "platform/store/Store.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>

namespace app {

namespace {

constexpr int kMinWindowSide = 100;    // pixels: smaller than this, no screen can show its buttons
constexpr int kMaxWindowSide = 16384;  // beyond any display and any GL framebuffer

// A range check alone lets "nan" through: every comparison with it is false.
const CLI::Validator kFinite(
    [](std::string& text) {
        // strtod leaves end at the start of the text when it reads no number. "inf" and an
        // overflowing "1e999" do parse, but to infinity, so isfinite turns them away. For CLI11 an
        // empty string means that the value passed.
        char* end = nullptr;
        double value = std::strtod(text.c_str(), &end);
        if (end == text.c_str() || !std::isfinite(value)) return "'" + text + "' is not a finite number";
        return std::string();
    },
    "");

// Gives the help text words instead of an empty path. It is called while the options are being
// added, so the search for the content folder happens on every parse, not just for --help.
std::string OwnContentForHelp() {
    ContentLocation where = FindOwnContent();
    return where.dir.empty() ? "none is found" : where.dir.string();
}

}  // namespace

// Expects the arguments in their usual order and without the program name: no positional argument
// is declared, so CLI11 would refuse it as an extra one.
ParseResult ParseOptions(const std::vector<std::string>& args) {
    Options o;
    CLI::App cli{"Stackwood " STACKWOOD_VERSION ": chop trees, carry logs, build stairs, race to the podium.",
                 "stackwood"};
    cli.formatter(std::make_shared<HelpFormatter>());
    cli.set_help_flag("-h,--help", "List the options and exit");
    cli.set_version_flag("--version", "stackwood " STACKWOOD_VERSION, "Print the version and exit");
    cli.add_flag("--headless", o.headless, "Run without a window (the window opens by default)");
    cli.add_flag("--dump-course", o.dumpCourse,
                 "Build the course of the saved level, print it as one JSON object and exit");
    cli.add_flag(
        "--dump-ui", o.dumpUi,
        "Build the scene of the saved level, run its first frame, print the UI tree as one JSON object "
        "and exit");
    cli.add_flag("--autoplay", o.autoplay,
                 "Play whole races with the autopilot at the joystick and print the results");
    cli.add_flag("--json", o.json, "Print the results of each race as one JSON object per line");
    cli.add_flag("--solo", o.solo, "With --autoplay: the AI racers stay where they were placed");
    cli.add_flag("--shop", o.shop,
                 "With --races: at each start screen, buy skins while the stored coins cover the price");
    // Bound as text and turned into o.newcomer after the parse. The value set here is the default,
    // and capture_default_str puts it into the help.
    std::string skill = "expert";
    cli.add_option("--skill", skill,
                   "With --autoplay: expert (knows the whole course, steers straight) or newcomer (a "
                   "person's limits, set in balance.json)")
        ->check(CLI::IsMember({"expert", "newcomer"}))
        ->type_name("expert|newcomer")
        ->capture_default_str();
    cli.add_option("--record", o.recordPath, "With --autoplay: write the input of the race to FILE")
        ->type_name("FILE");
    cli.add_option("--replay", o.replayPath,
                   "Play the input written by --record again, on a copy of the save (the saved level, "
                   "coins and skins stay as they were)")
        ->check(CLI::ExistingFile)
        ->type_name("FILE");
    cli.footer(
        "Exit codes: 0 success, 1 a race that could not finish, 2 a bad command line, 3 broken or missing "
        "content, 4 the run ended but progress could not be saved (what was lost is named on standard error), "
        "5 another running game uses the data folder.");
    // CLI11 takes A-B as plain text; the two numbers are split and checked after the parse.
    std::string levels;
    auto* levelsOpt =
        cli.add_option(
               "--levels", levels,
               "With --autoplay: one fresh race on each level A to B, on a copy of the save (the saved "
               "level, coins and skins stay as they were)")
            ->type_name("A-B");
    cli.add_option("--races", o.races, "With --autoplay: K consecutive runs of one game from the saved level")
        ->check(CLI::Range(1, 1000000))
        ->type_name("K");
    cli.add_option("--jobs", o.jobs,
                   "With --levels: play the levels in N worker processes (default: one per core)")
        ->check(CLI::Range(1, 1024))
        ->type_name("N");
    cli.add_option("--level", o.level, "Store N as the saved level before the first run (1 or more)")
        ->check(CLI::Range(1, std::numeric_limits<int>::max()))
        ->type_name("N");
    cli.add_option("--data-dir", o.dataDir,
                   "Folder of the save file and the analytics log (default: $XDG_DATA_HOME/stackwood, or "
                   "~/.local/share/stackwood where XDG_DATA_HOME is unset; here " +
                       platform::DefaultDataDir().string() + ")")
        ->type_name("DIR");
    cli.add_option("--content", o.contentDir,
                   "Folder of the game's content (default: share/stackwood/content of the installed game, "
                   "beside its bin folder; in a build folder, content/ of the source tree; here " +
                       OwnContentForHelp() + ")")
        ->check(CLI::ExistingDirectory)
        ->type_name("DIR");
    // The upper limit of 86400 seconds is 24 hours of game time.
    cli.add_option("--seconds", o.seconds, "Game time a plain headless run lasts")
        ->type_name("S")
        ->check(kFinite)
        ->check(CLI::Range(0.0, 86400.0))
        ->capture_default_str();
    // The option is kept so that its count can be read later: a typed value may equal the default,
    // so the value alone cannot tell whether it was given. The range allows from 1000 down to 4
    // frames per second.
    auto* frameOpt =
        cli.add_option("--frame-time", o.frameTime, "Fixed frame time of a headless run, in seconds")
            ->type_name("T")
            ->check(kFinite)
            ->check(CLI::Range(0.001, 0.25))
            ->capture_default_str();
    cli.add_option("--screenshot", o.screenshotPath,
                   "In the window: write the last frame as PNG to FILE and exit")
        ->type_name("FILE");
    cli.add_option("--frames", o.frames, "In the window: draw N frames (60 a second of game time), then exit")
        ->check(CLI::Range(1, 100000000))
        ->type_name("N");
    cli.add_flag("--stats", o.stats, "In the window: print the frame statistics as one JSON line at exit");
    std::string windowSize;
    auto* windowSizeOpt =
        cli.add_option("--window-size", windowSize,
                       "The window's size in pixels when it opens (instead of 540x960 or the remembered full "
                       "screen); with --dump-ui, the screen the layout is worked out for")
            ->type_name("WxH");
    // An exclusion works in both directions in CLI11, so naming a pair once is enough. These calls
    // must follow the add_option calls, because get_option throws for a name it does not know yet.
    cli.get_option("--replay")
        ->excludes("--skill")
        ->excludes("--record")
        ->excludes("--levels")
        ->excludes("--races");
    // --levels and --races each choose which races are played, so only one can hold. Neither goes
    // with --record, because a script holds a single race.
    cli.get_option("--levels")->excludes("--races")->excludes("--record");
    cli.get_option("--races")->excludes("--record");
    // Unlike an exclusion, a need works one way: --levels may stand without --jobs.
    cli.get_option("--jobs")->needs("--levels");

    ParseResult r;
    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes the arguments back to front
    try {
        // CLI11 reports the version and help flags as exceptions too, and their types derive from
        // ParseError. Their handlers must therefore stay above the general one, or --help would
        // end as a bad command line.
        cli.parse(reversed);
    } catch (const CLI::CallForVersion& e) {
        r.out = std::string(e.what()) + "\n";
        r.exitCode = kExitOk;
        return r;
    } catch (const CLI::CallForHelp&) {
        r.out = cli.help();
        r.exitCode = kExitOk;
        return r;
    } catch (const CLI::ParseError& e) {
        std::ostringstream msg;
        msg << "game: " << e.what() << "\nRun 'stackwood --help' for the options.\n";
        r.err = msg.str();
        r.exitCode = kExitBadCommandLine;
        return r;
    }
    // Fills the error and the exit code in r and returns a copy, so a check can refuse the line in
    // one statement. r.options is still empty at that point.
    auto badLine = [&](const std::string& what) {
        r.err = "game: " + what + "\nRun 'stackwood --help' for the options.\n";
        r.exitCode = kExitBadCommandLine;
        return r;
    };
    // "3-7" reads as 3, '-' and 7, and the read into rest must then fail. "3-7x" fails because
    // rest gets the x, "5-2" because B is below A, and "0-3" because levels start at 1. "4-4" is a
    // valid range of one level. A number too large for int fails the stream.
    if (levelsOpt->count() > 0) {
        int a = 0, b = 0;
        char dash = 0, rest = 0;
        std::istringstream in(levels);
        if (!(in >> a >> dash >> b) || dash != '-' || (in >> rest) || a < 1 || b < a)
            return badLine("--levels: '" + levels + "' is not a range A-B of levels with 1 <= A <= B");
        o.levels = std::make_pair(a, b);
    }
    // --replay excludes --levels, --races and --record, so its exemption here matters only for
    // --solo and --json. --jobs needs no mention, because it already requires --levels.
    if ((o.levels || o.races || !o.recordPath.empty() || o.solo || o.json) && !o.autoplay &&
        o.replayPath.empty())
        return badLine("--levels, --races, --record, --solo and --json go with --autoplay");
    if (o.dumpCourse && (o.autoplay || !o.replayPath.empty()))
        return badLine(
            "--dump-course prints the course and exits; it does not go with --autoplay or --replay");
    // Testing --races is enough: the check above has already refused it without --autoplay.
    if (o.shop && !o.races) return badLine("--shop goes with --autoplay --races");
    if (o.dumpUi && (o.dumpCourse || o.autoplay || !o.replayPath.empty()))
        return badLine(
            "--dump-ui prints the screens and exits; it does not go with --dump-course, --autoplay or "
            "--replay");
    if (o.headless && (!o.screenshotPath.empty() || o.frames || o.stats))
        return badLine(
            "--screenshot, --frames and --stats are for the window; they do not go with --headless");
    o.newcomer = skill == "newcomer";
    // Looks at whether the option was typed, not at its value, since skill holds "expert" from the
    // start. A plain "--skill expert" without --autoplay is refused as well.
    if (cli.get_option("--skill")->count() > 0 && !o.autoplay) return badLine("--skill goes with --autoplay");
    // "800x600" reads as 800, 'x' and 600; a capital X works too. Both limits are inclusive, so
    // 100x100 passes and 99x600 does not, and text after the height is refused.
    if (windowSizeOpt->count() > 0) {
        int w = 0, h = 0;
        char x = 0, rest = 0;
        std::istringstream in(windowSize);
        if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || (in >> rest) || w < kMinWindowSide ||
            h < kMinWindowSide || w > kMaxWindowSide || h > kMaxWindowSide)
            return badLine("--window-size: '" + windowSize + "' is not a size WxH in pixels, each side " +
                           std::to_string(kMinWindowSide) + " to " + std::to_string(kMaxWindowSide));
        // --dump-ui may be combined with --headless here, because the size then serves as the
        // screen for the layout and no window is needed.
        if (o.headless && !o.dumpUi)
            return badLine("--window-size is for the window or --dump-ui; a headless run has no screen");
        if (o.dumpCourse) return badLine("--window-size does not go with --dump-course, which draws nothing");
        o.windowSize = std::make_pair(w, h);
    }
    o.frameTimeSet = frameOpt->count() > 0;
    r.options = o;
    return r;
}

}  // namespace app
