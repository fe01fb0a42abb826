#pragma once
#include <functional>
#include <iosfwd>
#include <string>

namespace app {

/// One race of a sweep: what it prints and what the summary line counts.
struct SweptRace {
    bool finished = false;
    bool won = false;
    double time = 0;       // game seconds from the start tap to the finish
    std::string text;      // the race's printed lines, line breaks included
    bool stopped = false;  // the person watching closed the window: the sweep ends here, without a summary
};

/// Plays one race on each level from `first` to `last` and prints the races in level order, then one summary
/// line. With more than one job the levels go to worker processes one at a time (the game's state belongs to
/// its process); the printed output is byte for byte the one of a single job, because each race depends on
/// its level alone. A worker that fails ends the run with its level and what went wrong; so does a worker
/// that has not handed back its level within the watchdog's time (a stopped or hung process), which is ended.
class LevelSweep {
public:
    using PlayLevel = std::function<SweptRace(int level)>;

    /// Wall-clock seconds a worker has for one level: as many as a race has seconds of game time. A headless
    /// race plays many times faster than the clock, even under the sanitizers on a busy machine, so only a
    /// worker that has stopped or hangs comes near it.
    static constexpr double kDefaultWatchdogSeconds = 600;
    /// The environment variable that sets another watchdog time, in seconds (the tests use a short one).
    static constexpr const char* kWatchdogVariable = "STACKWOOD_LEVEL_WATCHDOG_S";

    LevelSweep(int first, int last, int jobs, double watchdogSeconds = DefaultWatchdogSeconds());

    /// The default number of jobs: one per core this process may run on.
    static int DefaultJobs();
    /// The watchdog's seconds: those of the environment variable when it holds a number above 0, else the
    /// default.
    static double DefaultWatchdogSeconds();

    /// Plays the range with `play` and returns the exit code: 0 when every race finished or a race was
    /// stopped, 1 when one did not finish or a race failed, 3 when a race found broken content.
    int Run(const PlayLevel& play, std::ostream& out, std::ostream& err) const;

private:
    struct Tally;
    int RunHere(const PlayLevel& play, std::ostream& out, std::ostream& err) const;
    int RunInWorkers(const PlayLevel& play, int workers, std::ostream& out, std::ostream& err) const;

    int m_first;
    int m_last;
    int m_jobs;
    double m_watchdogSeconds;
};

}  // namespace app
