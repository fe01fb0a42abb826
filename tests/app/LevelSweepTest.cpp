/*
 * Checks that a sweep over a range of levels prints the same text however many workers share it,
 * and that a race which fails ends the sweep with its level and reason. Most checks call
 * LevelSweep directly with a made-up race and catch both streams in strings. The rest start the
 * real game binary, once to compare one job with four, and once to stop one of its workers by
 * signal and time how long the sweep takes to give up.
 */
#include "app/LevelSweep.h"
#include "app/Options.h"
#include "common/GameBinary.h"
#include "content/ContentError.h"

#include <climits>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using app::LevelSweep;
using app::SweptRace;

namespace {

// A stand-in race whose result depends on its level alone; odd levels take longer, so that the workers
// finish out of order.
SweptRace Pretend(int level) {
    ::usleep(static_cast<useconds_t>((level % 3) * 2000));
    SweptRace r;
    // This rule and the next overlap on purpose: level 10 is marked won but not finished, so a
    // summary that counted it as a win would be wrong.
    r.finished = level % 5 != 0;
    r.won = level % 2 == 0;
    r.time = 10.0 + level % 7;
    r.text = "level " + std::to_string(level) + (r.won ? " won\n" : " lost\n");
    return r;
}

// What one sweep returned and wrote, with the two streams kept apart so a test can ask for silence
// on one of them.
struct Output {
    int code = -1;
    std::string out, err;
};

Output Sweep(int first, int last, int jobs, const LevelSweep::PlayLevel& play,
             double watchdog = LevelSweep::kDefaultWatchdogSeconds) {
    std::ostringstream out, err;
    Output o;
    o.code = LevelSweep(first, last, jobs, watchdog).Run(play, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

}  // namespace

TEST(LevelSweep, WorkersPrintTheSameBytesAsOneJob) {
    const Output one = Sweep(3, 40, 1, Pretend);
    ASSERT_EQ(one.code, app::kExitRaceUnfinished) << "levels 5, 10, ... do not finish";
    EXPECT_EQ(one.out.rfind("level 3 lost\nlevel 4 won\n", 0), 0u) << one.out;
    // Levels 3 to 40 are 38 races. The eight multiples of 5 do not finish. Of the 19 even levels
    // four are multiples of 10, leaving 15 player wins; of the 19 odd ones 5, 15, 25 and 35 drop
    // out, leaving 15 AI wins.
    EXPECT_NE(one.out.find(R"({"races":38,"player_wins":15,"ai_wins":15,"unfinished":8,)"), std::string::npos)
        << one.out;
    // 64 is more jobs than there are levels, so some workers have nothing to play.
    for (int jobs : {2, 4, 7, 64}) {
        SCOPED_TRACE(jobs);
        const Output many = Sweep(3, 40, jobs, Pretend);
        EXPECT_EQ(many.code, one.code);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, "");
    }
}

TEST(LevelSweep, TheLastLevelOfTheRangeIsTheHighestLevelThereIs) {
    // A loop that steps past the last level would overflow int here, since nothing follows
    // INT_MAX. Two workers for three levels also make one of them take more than one.
    const Output o = Sweep(INT_MAX - 2, INT_MAX, 2, [](int level) {
        return SweptRace{true, true, 1, std::to_string(level) + "\n"};
    });
    EXPECT_EQ(o.code, app::kExitOk);
    EXPECT_EQ(o.out.rfind("2147483645\n2147483646\n2147483647\n{\"races\":3,", 0), 0u) << o.out;
}

TEST(LevelSweep, AFailingRaceEndsTheRunWithItsLevelAndMessage) {
    // The name is more than a label: the race below reads it to choose how level 17 fails.
    struct Case {
        const char* name;
        int jobs;
        int code;
        std::string message;
        // Only the cases that have to run into the watchdog shorten it; the others must fail
        // without waiting for it.
        double watchdog = LevelSweep::kDefaultWatchdogSeconds;
    };
    // Throwing cases run with one job and with three and expect the same message from both. The
    // cases that kill, end, stop or hang the process use three jobs, where a worker plays the
    // level. Broken content has its own exit code, so the kind of error must survive the way back
    // from the worker.
    const Case cases[] = {
        {"throws, one job", 1, app::kExitRaceUnfinished, "game: level 17 failed: the racer list is empty\n"},
        {"throws, workers", 3, app::kExitRaceUnfinished, "game: level 17 failed: the racer list is empty\n"},
        {"broken content, one job", 1, app::kExitBrokenContent,
         "game: level 17 failed: broken content: levels.json: rows: no row covers level 17\n"},
        {"broken content, workers", 3, app::kExitBrokenContent,
         "game: level 17 failed: broken content: levels.json: rows: no row covers level 17\n"},
        {"a worker dies", 3, app::kExitRaceUnfinished,
         "game: level 17 failed: the worker process was killed by signal 9"},
        {"a worker exits", 3, app::kExitRaceUnfinished,
         "game: level 17 failed: the worker process exited with code 7\n"},
        {"a worker stops", 3, app::kExitRaceUnfinished,
         "game: level 17 failed: the worker process gave no result within 2 s (stopped or hung) and was "
         "ended\n",
         2},
        {"a worker hangs", 3, app::kExitRaceUnfinished,
         "game: level 17 failed: the worker process gave no result within 2 s (stopped or hung) and was "
         "ended\n",
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const auto begin = std::chrono::steady_clock::now();
        const Output o = Sweep(
            1, 30, c.jobs,
            [&](int level) {
                if (level == 17) {
                    if (name.starts_with("throws")) throw std::runtime_error("the racer list is empty");
                    if (name.starts_with("broken"))
                        throw content::ContentError("levels.json: rows: no row covers level 17");
                    if (name == "a worker dies") ::raise(SIGKILL);
                    // Leaves at once, without running exit handlers or flushing the stdio buffers
                    // copied from the test process.
                    if (name == "a worker exits") ::_exit(7);
                    // SIGSTOP cannot be caught. The worker stays alive but silent, so no exit
                    // status tells of it and only the watchdog can notice.
                    if (name == "a worker stops") ::raise(SIGSTOP);
                    if (name == "a worker hangs")
                        for (;;) ::pause();
                }
                return Pretend(level);
            },
            c.watchdog);
        if (c.watchdog < LevelSweep::kDefaultWatchdogSeconds) {
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - begin;
            // The 20 s on top of the 2 s leave room for a slow machine while still telling a timed
            // end from an endless wait.
            EXPECT_LT(took.count(), c.watchdog + 20) << "the sweep waited on past the watchdog";
        }
        EXPECT_EQ(o.code, c.code);
        // Matched as a prefix, because the text for a killed worker may go on after the signal
        // number.
        EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
        EXPECT_EQ(o.out.find("\"races\""), std::string::npos) << "no summary for a run that failed";
        EXPECT_EQ(o.out.find("level 17"), std::string::npos);
        EXPECT_EQ(o.out.rfind("level 1 lost\nlevel 2 won\n", 0), 0u) << "the levels before it are printed";
    }
}

TEST(LevelSweep, TheGameSweptByFourWorkersPrintsWhatOneProcessPrints) {
    const auto data =
        std::filesystem::temp_directory_path() / ("stackwood-sweep-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    struct Case {
        const char* mode;
        const char* levels;  // two-floor and three-floor courses, three to five AI racers
        const char* summary;
    };
    // Both ends of a range count: 3-22 is 20 races and 9-13 is 5. The empty mode runs the plain
    // text output.
    for (const Case& c : {Case{"--json", "3-22", R"({"races":20,)"}, Case{"", "9-13", R"({"races":5,)"}}) {
        SCOPED_TRACE(*c.mode ? c.mode : "text");
        // The job count goes last and is added per run, so the two command lines differ in nothing
        // else.
        const std::string args = std::string("--headless --autoplay ") + c.mode + " --levels " + c.levels +
                                 " --data-dir '" + data.string() + "' --jobs ";
        const GameBinaryRun one = RunGameProcess(args + "1");
        const GameBinaryRun four = RunGameProcess(args + "4");
        EXPECT_EQ(one.code, app::kExitOk);
        EXPECT_EQ(four.code, app::kExitOk);
        EXPECT_NE(one.out.find(c.summary), std::string::npos) << one.out;
        EXPECT_EQ(four.out, one.out);
    }
    std::filesystem::remove_all(data);
}

namespace {

/// The processes whose parent is `parent`.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        // Process folders in /proc are named by number; the other entries are skipped.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (command) state ppid ...: the command may hold spaces and brackets, so read after the last ')'.
        const size_t close = line.rfind(')');
        // A process can end between the listing and the read. The line is then empty, holds no
        // bracket, and the entry is passed over.
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        pid_t ppid = 0;
        // For "12 (a) b) S 7 ..." the rest starts after the second bracket, giving state S and
        // parent 7.
        if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
    }
    return children;
}

}  // namespace

// A worker of the game stopped from outside, as a debugger or a job control slip would: the sweep ends
// within the watchdog's time (set short through its environment variable) with the level it had.
TEST(LevelSweep, AWorkerOfTheGameStoppedFromOutsideEndsTheSweepWithItsLevel) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("stackwood-stopped-" + std::to_string(::getpid()));
    fs::remove_all(data);
    // The child's freopen cannot make folders, so this has to exist before the fork.
    fs::create_directories(data);
    const fs::path out = data / "out.txt", err = data / "err.txt";
    // Forked by hand because the test needs the game's process id while it runs, to find its
    // workers and stop one.
    const pid_t game = ::fork();
    if (game == 0) {
        ::setenv(LevelSweep::kWatchdogVariable, "3", 1);
        // The files take over stdout and stderr, which stay open across execl, so the game writes
        // into them.
        std::FILE* o = std::freopen(out.c_str(), "w", stdout);
        std::FILE* e = std::freopen(err.c_str(), "w", stderr);
        if (!o || !e) ::_exit(127);
        ::execl(STACKWOOD_GAME_BINARY, STACKWOOD_GAME_BINARY, "--headless", "--autoplay", "--levels", "1-400",
                "--jobs", "2", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(game, 0);
    using Clock = std::chrono::steady_clock;
    std::vector<pid_t> workers;
    // Looks every 20 ms until both workers exist, for at most 60 s.
    for (auto until = Clock::now() + std::chrono::seconds(60); workers.size() < 2 && Clock::now() < until;) {
        workers = ChildrenOf(game);
        ::usleep(20000);
    }
    ASSERT_EQ(workers.size(), 2u) << "the sweep did not start its two workers";
    ::usleep(300000);  // into its first levels
    ASSERT_EQ(::kill(workers[0], SIGSTOP), 0);
    const auto stopped = Clock::now();
    int status = 0;
    pid_t ended = 0;
    // WNOHANG returns 0 while the game still runs, so the wait can be given up after 90 s instead
    // of blocking the test run.
    while ((ended = ::waitpid(game, &status, WNOHANG)) == 0 &&
           Clock::now() - stopped < std::chrono::seconds(90))
        ::usleep(50000);
    // SIGKILL ends a stopped process too. The worker goes first, then the game, which is waited
    // for so it does not stay behind as a zombie.
    if (ended == 0) {
        ::kill(workers[0], SIGKILL);
        ::kill(game, SIGKILL);
        ::waitpid(game, &status, 0);
        FAIL() << "the sweep still waited 90 s after its worker was stopped";
    }
    const std::chrono::duration<double> took = Clock::now() - stopped;
    std::ifstream errors(err);
    const std::string text((std::istreambuf_iterator<char>(errors)), {});
    // The exit status below has a meaning only if the game ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status)) << text;
    EXPECT_EQ(WEXITSTATUS(status), app::kExitRaceUnfinished) << text;
    // The 3 s in the message show that the environment variable was taken up in place of the
    // default.
    EXPECT_NE(text.find(" failed: the worker process gave no result within 3 s (stopped or hung)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.rfind("game: level ", 0), 0u) << "the level is named first: " << text;
    EXPECT_LT(took.count(), 3 + 30) << "the watchdog's 3 s, and the levels below the stopped one";
    // Signal 0 delivers nothing and only asks whether the process exists. A zombie still counts as
    // existing, so -1 means the worker was both ended and waited for.
    EXPECT_EQ(::kill(workers[0], 0), -1) << "the stopped worker was left behind";
    fs::remove_all(data);
}
