#include "app/LevelSweep.h"

#include "app/Options.h"
#include "app/Race.h"
#include "content/ContentError.h"

#include <climits>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <ostream>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace app {

/// What the summary line counts, in level order.
struct LevelSweep::Tally {
    int races = 0, playerWins = 0, aiWins = 0, unfinished = 0;
    std::vector<double> times;  // finished races only

    void Add(const SweptRace& r) {
        ++races;
        if (!r.finished)
            ++unfinished;
        else if (r.won)
            ++playerWins;
        else
            ++aiWins;
        if (r.finished) times.push_back(r.time);
    }

    int Print(std::ostream& out) {
        std::sort(times.begin(), times.end());
        double median = 0;
        if (!times.empty())
            median = times.size() % 2 ? times[times.size() / 2]
                                      : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
        nlohmann::ordered_json summary = {{"races", races},
                                          {"player_wins", playerWins},
                                          {"ai_wins", aiWins},
                                          {"unfinished", unfinished},
                                          {"time_s_median", RoundSeconds(median)},
                                          {"time_s_max", times.empty() ? 0.0 : RoundSeconds(times.back())}};
        out << summary.dump() << '\n';
        out.flush();
        return unfinished ? kExitRaceUnfinished : kExitOk;
    }
};

namespace {

// A worker hands back one record per level: this header, then `length` bytes (the printed text, or the
// message of a failed race).
enum class RecordKind : std::uint8_t { Race, Failed, BrokenContent, Stopped };

struct RecordHeader {
    std::int32_t level = 0;
    RecordKind kind = RecordKind::Race;
    std::uint8_t finished = 0;
    std::uint8_t won = 0;
    double time = 0;
    std::uint64_t length = 0;
};

// How far the handed-out levels may run ahead of the next one to print, per worker: bounds what waits in
// memory behind one slow race.
constexpr std::int64_t kLookaheadPerWorker = 32;

bool WriteAll(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

/// False at the end of the pipe or on an error.
bool ReadAll(int fd, void* data, size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

std::string Record(RecordHeader head, const std::string& body) {
    head.length = body.size();
    std::string bytes(sizeof head, '\0');
    std::memcpy(bytes.data(), &head, sizeof head);
    return bytes + body;
}

/// Plays one level, catching what the race throws, and returns its record.
std::string PlayToRecord(const LevelSweep::PlayLevel& play, int level) {
    RecordHeader head;
    head.level = level;
    try {
        SweptRace r = play(level);
        if (r.stopped) head.kind = RecordKind::Stopped;
        head.finished = r.finished;
        head.won = r.won;
        head.time = r.time;
        return Record(head, r.text);
    } catch (const content::ContentError& e) {
        head.kind = RecordKind::BrokenContent;
        return Record(head, e.what());
    } catch (const std::exception& e) {
        head.kind = RecordKind::Failed;
        return Record(head, e.what());
    }
}

/// The worker's side: levels come in on `tasks` until it closes, records go out on `results`.
[[noreturn]] void WorkerMain(const LevelSweep::PlayLevel& play, int tasks, int results) {
    std::int32_t level = 0;
    while (ReadAll(tasks, &level, sizeof level)) {
        const std::string record = PlayToRecord(play, level);
        if (!WriteAll(results, record.data(), record.size())) ::_exit(1);
        RecordHeader head;
        std::memcpy(&head, record.data(), sizeof head);
        if (head.kind != RecordKind::Race) ::_exit(1);
    }
    // _exit, not exit: the parent's open files, its save and its buffered output are not the worker's to
    // close or flush.
    ::_exit(0);
}

std::string ExitText(int status) {
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        const char* name = ::strsignal(sig);
        return "the worker process was killed by signal " + std::to_string(sig) +
               (name ? std::string(" (") + name + ")" : "");
    }
    if (WIFEXITED(status))
        return "the worker process exited with code " + std::to_string(WEXITSTATUS(status));
    return "the worker process stopped";
}

using Clock = std::chrono::steady_clock;

struct Worker {
    pid_t pid = -1;
    int tasks = -1;                     // parent writes levels here
    int results = -1;                   // parent reads records here
    std::optional<std::int32_t> level;  // the level it plays now
    Clock::time_point deadline;         // when the level it plays must have come back
    std::string buffer;                 // bytes of records not yet taken
    bool done = false;
};

void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

LevelSweep::LevelSweep(int first, int last, int jobs, double watchdogSeconds)
    : m_first(first), m_last(last), m_jobs(std::max(1, jobs)), m_watchdogSeconds(watchdogSeconds) {}

double LevelSweep::DefaultWatchdogSeconds() {
    // The tests set a short one to see a stopped worker caught without waiting minutes.
    if (const char* set = std::getenv(kWatchdogVariable)) {
        char* end = nullptr;
        const double seconds = std::strtod(set, &end);
        if (end != set && *end == '\0' && std::isfinite(seconds) && seconds > 0) return seconds;
    }
    return kDefaultWatchdogSeconds;
}

int LevelSweep::DefaultJobs() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0) return CPU_COUNT(&cpus);
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int LevelSweep::Run(const PlayLevel& play, std::ostream& out, std::ostream& err) const {
    const std::int64_t levels = static_cast<std::int64_t>(m_last) - m_first + 1;
    const int workers = static_cast<int>(std::min<std::int64_t>(m_jobs, levels));
    if (workers <= 1) return RunHere(play, out, err);
    return RunInWorkers(play, workers, out, err);
}

int LevelSweep::RunHere(const PlayLevel& play, std::ostream& out, std::ostream& err) const {
    Tally tally;
    for (std::int64_t level = m_first; level <= m_last; ++level) {
        const std::string record = PlayToRecord(play, static_cast<int>(level));
        RecordHeader head;
        std::memcpy(&head, record.data(), sizeof head);
        const std::string body = record.substr(sizeof head);
        if (head.kind == RecordKind::Stopped) return kExitOk;
        if (head.kind != RecordKind::Race) {
            const bool broken = head.kind == RecordKind::BrokenContent;
            err << "game: level " << level << " failed: " << (broken ? "broken content: " : "") << body
                << '\n';
            return broken ? kExitBrokenContent : kExitRaceUnfinished;
        }
        out << body;
        tally.Add({head.finished != 0, head.won != 0, head.time, {}});
    }
    return tally.Print(out);
}

int LevelSweep::RunInWorkers(const PlayLevel& play, int count, std::ostream& out, std::ostream& err) const {
    out.flush();
    err.flush();
    std::vector<Worker> workers;
    workers.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Levels go out over a socket, so that handing one to a worker that has died fails with an error
        // instead of a SIGPIPE; records come back over a pipe.
        int tasks[2], results[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, tasks) != 0) break;
        if (::pipe(results) != 0) {
            ::close(tasks[0]);
            ::close(tasks[1]);
            break;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The worker keeps only its own two ends.
            for (Worker& w : workers) {
                Close(w.tasks);
                Close(w.results);
            }
            ::close(tasks[1]);
            ::close(results[0]);
            WorkerMain(play, tasks[0], results[1]);
        }
        ::close(tasks[0]);
        ::close(results[1]);
        if (pid < 0) {
            ::close(tasks[1]);
            ::close(results[0]);
            break;
        }
        Worker w;
        w.pid = pid;
        w.tasks = tasks[1];
        w.results = results[0];
        workers.push_back(std::move(w));
    }
    if (workers.empty()) {
        err << "game: --jobs: no worker process could be started (" << std::strerror(errno)
            << "); playing the levels in this process\n";
        return RunHere(play, out, err);
    }

    std::int64_t nextToHand = m_first, nextToPrint = m_first;
    const std::int64_t lookahead = kLookaheadPerWorker * static_cast<std::int64_t>(workers.size());
    std::map<std::int64_t, SweptRace> waiting;  // finished out of order, not printed yet
    Tally tally;
    // The lowest level that failed: the levels below it are still printed, as one job would print them.
    std::int64_t failedLevel = INT64_MAX;
    std::string failure;
    int failureCode = kExitOk;

    auto handOut = [&](Worker& w) {
        if (nextToHand > m_last) {
            Close(w.tasks);  // no more levels: the worker ends
            return;
        }
        if (nextToHand >= failedLevel || nextToHand >= nextToPrint + lookahead) return;
        const std::int32_t level = static_cast<std::int32_t>(nextToHand);
        ssize_t sent = 0;
        do sent = ::send(w.tasks, &level, sizeof level, MSG_NOSIGNAL);
        while (sent < 0 && errno == EINTR);
        if (sent != sizeof level) return;  // the end of its results pipe shows what happened
        w.level = level;
        w.deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(m_watchdogSeconds));
        ++nextToHand;
    };
    auto fail = [&](std::int64_t level, const std::string& what, int code) {
        if (level >= failedLevel) return;
        failedLevel = level;
        failure = "game: level " + std::to_string(level) + " failed: " + what;
        failureCode = code;
    };
    // Takes whole records off the worker's buffer.
    auto takeRecords = [&](Worker& w) {
        while (w.buffer.size() >= sizeof(RecordHeader)) {
            RecordHeader head;
            std::memcpy(&head, w.buffer.data(), sizeof head);
            if (w.buffer.size() < sizeof head + head.length) return;
            std::string body = w.buffer.substr(sizeof head, head.length);
            w.buffer.erase(0, sizeof head + head.length);
            w.level.reset();
            if (head.kind == RecordKind::BrokenContent)
                fail(head.level, "broken content: " + body, kExitBrokenContent);
            else if (head.kind == RecordKind::Failed)
                fail(head.level, body, kExitRaceUnfinished);
            else
                waiting[head.level] = {head.finished != 0, head.won != 0, head.time, std::move(body)};
        }
    };

    for (;;) {
        // Printing first moves the lookahead window on before the idle workers get their next level.
        while (!waiting.empty() && waiting.begin()->first == nextToPrint && nextToPrint < failedLevel) {
            out << waiting.begin()->second.text;
            tally.Add(waiting.begin()->second);
            waiting.erase(waiting.begin());
            ++nextToPrint;
        }
        out.flush();
        if (nextToPrint > m_last || nextToPrint >= failedLevel) break;
        for (Worker& w : workers)
            if (!w.done && !w.level && w.tasks >= 0) handOut(w);

        std::vector<pollfd> fds;
        std::vector<Worker*> polled;
        for (Worker& w : workers)
            if (!w.done) {
                fds.push_back({w.results, POLLIN, 0});
                polled.push_back(&w);
            }
        if (fds.empty()) {
            fail(nextToPrint, "no worker process is left to play it", kExitRaceUnfinished);
            break;
        }
        // Wakes for the first deadline of a level being played, if no record comes before it.
        int timeoutMs = -1;
        const Clock::time_point now = Clock::now();
        for (Worker* w : polled)
            if (w->level) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(w->deadline - now).count();
                const int ms = static_cast<int>(std::clamp<std::int64_t>(left, 0, INT_MAX));
                timeoutMs = timeoutMs < 0 ? ms : std::min(timeoutMs, ms);
            }
        if (::poll(fds.data(), fds.size(), timeoutMs) < 0) {
            if (errno == EINTR) continue;
            fail(nextToPrint, std::string("waiting for the worker processes: ") + std::strerror(errno),
                 kExitRaceUnfinished);
            break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            Worker& w = *polled[i];
            char chunk[65536];
            ssize_t n = ::read(w.results, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                w.buffer.append(chunk, static_cast<size_t>(n));
                takeRecords(w);
                continue;
            }
            // The end of its pipe: the worker is gone. Between levels that loses nothing; the others go on.
            w.done = true;
            Close(w.results);
            Close(w.tasks);
            int status = 0;
            while (::waitpid(w.pid, &status, 0) < 0 && errno == EINTR) {
            }
            w.pid = -1;
            if (w.level) fail(*w.level, ExitText(status), kExitRaceUnfinished);
        }
        // A worker that has not handed back its level in time is stopped or hung: it is ended, and its
        // level fails. The levels below it still print, as after any failed level.
        const Clock::time_point after = Clock::now();
        for (Worker* w : polled) {
            if (w->done || !w->level || after < w->deadline) continue;
            ::kill(w->pid, SIGKILL);
            while (::waitpid(w->pid, nullptr, 0) < 0 && errno == EINTR) {
            }
            w->pid = -1;
            w->done = true;
            Close(w->results);
            Close(w->tasks);
            std::ostringstream seconds;
            seconds << m_watchdogSeconds;
            fail(*w->level,
                 "the worker process gave no result within " + seconds.str() +
                     " s (stopped or hung) and was ended",
                 kExitRaceUnfinished);
        }
    }

    // Whatever still runs is not needed any more (after a failure) or ends as its pipe closes.
    for (Worker& w : workers) {
        if (w.pid > 0 && !failure.empty()) ::kill(w.pid, SIGKILL);
        Close(w.tasks);
        Close(w.results);
        if (w.pid > 0)
            while (::waitpid(w.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
    }
    if (!failure.empty()) {
        out.flush();
        err << failure << '\n';
        return failureCode;
    }
    return tally.Print(out);
}

}  // namespace app
