#pragma once
#include <optional>
#include <string>
#include <vector>

namespace app {

/// What the command line asked for.
struct Options {
    bool headless = false;
    bool dumpCourse = false;
    bool dumpUi = false;
    bool autoplay = false;
    bool json = false;
    bool solo = false;
    bool shop = false;
    bool newcomer = false;  // --skill newcomer: the autopilot plays with a person's limits
    std::string recordPath;
    std::string replayPath;
    std::optional<std::pair<int, int>> levels;  // --levels A-B
    std::optional<int> races;                   // --races K
    std::optional<int> jobs;                    // --jobs N: worker processes of --levels; none: one per core
    std::optional<int> level;                   // stored as the saved level before the first run
    std::string dataDir;                        // empty: the user's data folder
    std::string contentDir;                     // empty: the content folder of the build
    double seconds = 10.0;                      // game time of a plain headless run
    double frameTime = 1.0 / 60.0;
    bool frameTimeSet = false;
    std::string screenshotPath;  // in the window: write the last drawn frame as PNG and exit
    std::optional<int> frames;   // in the window: frames to draw before exiting
    bool stats = false;          // in the window: print the frame statistics as JSON at exit
    /// --window-size WxH: the size the window opens at, and the screen --dump-ui lays the screens out on.
    std::optional<std::pair<int, int>> windowSize;
};

/// Result of reading the command line: either options to run with, or an exit code with the text to print
/// (help on standard output, a clear error on standard error).
struct ParseResult {
    std::optional<Options> options;
    int exitCode = 0;
    std::string out;
    std::string err;
};

ParseResult ParseOptions(const std::vector<std::string>& args);

/// Exit codes other tools rely on.
enum ExitCode {
    kExitOk = 0,
    kExitRaceUnfinished = 1,
    kExitBadCommandLine = 2,
    kExitBrokenContent = 3,
    kExitProgressUnsaved = 4,  // the run ended, but changes to the save could not be written
    kExitSaveInUse = 5,        // another running game uses the data folder: nothing was played
};

}  // namespace app
