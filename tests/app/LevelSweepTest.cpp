/*
 * Checks that a sweep over a range of levels gives the same output however many workers share it,
 * and that a failing level stops it with a clear message and exit code. Most tests replace the
 * race with a function whose result follows from the level number, so expected output can be
 * worked out by hand. The last test runs the real game binary with one job and with four and
 * compares what they print.
 */
#include "app/LevelSweep.h"
#include "app/Options.h"
#include "common/GameBinary.h"
#include "content/ContentError.h"

#include <climits>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using app::LevelSweep;
using app::SweptRace;

namespace {

// A stand-in race whose result depends on its level alone; odd levels take longer, so that the workers
// finish out of order.
SweptRace Pretend(int level) {
    ::usleep(static_cast<useconds_t>((level % 3) * 2000));
    // The pause is level % 3 times 2 ms, so levels 3, 4 and 5 take 0, 2 and 4 ms.
    SweptRace r;
    // Finishing and winning are set independently: level 10 is won but unfinished, and the summary
    // must count it as unfinished only.
    r.finished = level % 5 != 0;
    r.won = level % 2 == 0;
    r.time = 10.0 + level % 7;
    r.text = "level " + std::to_string(level) + (r.won ? " won\n" : " lost\n");
    return r;
}

struct Output {
    // Not an exit code of a sweep, so an Output that was never filled in stands out.
    int code = -1;
    std::string out, err;
};

Output Sweep(int first, int last, int jobs, const LevelSweep::PlayLevel& play) {
    std::ostringstream out, err;
    Output o;
    o.code = LevelSweep(first, last, jobs).Run(play, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

}  // namespace

TEST(LevelSweep, WorkersPrintTheSameBytesAsOneJob) {
    const Output one = Sweep(3, 40, 1, Pretend);
    ASSERT_EQ(one.code, app::kExitRaceUnfinished) << "levels 5, 10, ... do not finish";
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(one.out.rfind("level 3 lost\nlevel 4 won\n", 0), 0u) << one.out;
    // Levels 3 to 40 are 38 races. The 8 multiples of 5 do not finish, and the other 30 split into
    // 15 even levels won and 15 odd ones lost.
    EXPECT_NE(one.out.find(R"({"races":38,"player_wins":15,"ai_wins":15,"unfinished":8,)"), std::string::npos)
        << one.out;
    // 64 jobs are more than the 38 races, so some workers could have nothing to play.
    for (int jobs : {2, 4, 7, 64}) {
        SCOPED_TRACE(jobs);
        const Output many = Sweep(3, 40, jobs, Pretend);
        EXPECT_EQ(many.code, one.code);
        EXPECT_EQ(many.out, one.out);
        EXPECT_EQ(many.err, "");
    }
}

TEST(LevelSweep, TheLastLevelOfTheRangeIsTheHighestLevelThereIs) {
    // Counting one past the last level would overflow int here, so the sweep must stop without
    // computing last + 1.
    const Output o = Sweep(INT_MAX - 2, INT_MAX, 2, [](int level) {
        return SweptRace{true, true, 1, std::to_string(level) + "\n"};
    });
    EXPECT_EQ(o.code, app::kExitOk);
    EXPECT_EQ(o.out.rfind("2147483645\n2147483646\n2147483647\n{\"races\":3,", 0), 0u) << o.out;
}

TEST(LevelSweep, AFailingRaceEndsTheRunWithItsLevelAndMessage) {
    struct Case {
        const char* name;
        int jobs;
        int code;
        std::string message;
    };
    // Messages are compared as prefixes, so the killed worker's may continue after the signal
    // number. Broken content has its own exit code, which must survive the way back from a worker
    // process. The last two cases end the process that plays level 17, so they are run with
    // workers.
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const Output o = Sweep(1, 30, c.jobs, [&](int level) {
            if (level == 17) {
                if (name.starts_with("throws")) throw std::runtime_error("the racer list is empty");
                if (name.starts_with("broken"))
                    throw content::ContentError("levels.json: rows: no row covers level 17");
                if (name == "a worker dies") ::raise(SIGKILL);
                // _exit ends the process at once, without unwinding or exit handlers, so no result
                // for level 17 is returned.
                if (name == "a worker exits") ::_exit(7);
            }
            return Pretend(level);
        });
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.err.rfind(c.message, 0), 0u) << o.err;
        EXPECT_EQ(o.out.find("\"races\""), std::string::npos) << "no summary for a run that failed";
        EXPECT_EQ(o.out.find("level 17"), std::string::npos);
        EXPECT_EQ(o.out.rfind("level 1 lost\nlevel 2 won\n", 0), 0u) << "the levels before it are printed";
    }
}

TEST(LevelSweep, TheGameSweptByFourWorkersPrintsWhatOneProcessPrints) {
    // The process id keeps test processes running at the same time out of each other's folder.
    const auto data =
        std::filesystem::temp_directory_path() / ("stackwood-sweep-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    struct Case {
        const char* mode;
        const char* levels;  // two-floor and three-floor courses, three to five AI racers
        const char* summary;
    };
    for (const Case& c : {Case{"--json", "3-22", R"({"races":20,)"}, Case{"", "9-13", R"({"races":5,)"}}) {
        SCOPED_TRACE(*c.mode ? c.mode : "text");
        const std::string args = std::string("--headless --autoplay ") + c.mode + " --levels " + c.levels +
                                 " --data-dir '" + data.string() + "' --jobs ";
        // Both runs use the same data folder, so equal output also requires that nothing the first
        // run saves changes the second.
        const GameBinaryRun one = RunGameProcess(args + "1");
        const GameBinaryRun four = RunGameProcess(args + "4");
        EXPECT_EQ(one.code, app::kExitOk);
        EXPECT_EQ(four.code, app::kExitOk);
        EXPECT_NE(one.out.find(c.summary), std::string::npos) << one.out;
        EXPECT_EQ(four.out, one.out);
    }
    std::filesystem::remove_all(data);
}
