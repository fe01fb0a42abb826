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
/// its level alone. A worker that fails ends the run with its level and what went wrong.
class LevelSweep {
public:
    using PlayLevel = std::function<SweptRace(int level)>;

    LevelSweep(int first, int last, int jobs);

    /// The default number of jobs: one per core this process may run on.
    static int DefaultJobs();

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
};

}  // namespace app
