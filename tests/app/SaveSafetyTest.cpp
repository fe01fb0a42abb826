// The save against what happens outside the game: a kill at any save, a second game on the same folder, a
// full disk. No coin or skin is made or lost by any of them.
#include "app/Options.h"
#include "common/GameBinary.h"

#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPrice = 500;  // per skin already owned
const char* const kSkins[] = {"Halvarin_Skin_1", "Halvarin_Skin_2", "Halvarin_Skin_3", "Halvarin_Skin_4",
                              "Halvarin_Skin_5"};

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// The save's values, read as another tool would (nothing when there is no readable save).
std::map<std::string, long long> SavedValues(const fs::path& dir) {
    std::map<std::string, long long> values;
    sqlite3* db = nullptr;
    const std::string path = (dir / "save.sqlite").string();
    if (fs::exists(path) && sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv", -1, &rows, nullptr) == SQLITE_OK)
            while (sqlite3_step(rows) == SQLITE_ROW)
                values[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
                    sqlite3_column_int64(rows, 1);
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return values;
}

void WriteValues(const fs::path& dir, const std::map<std::string, long long>& values) {
    fs::create_directories(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "save.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER)", nullptr, nullptr, nullptr);
    for (const auto& [key, value] : values) {
        const std::string sql = "INSERT INTO kv VALUES('" + key + "', " + std::to_string(value) + ")";
        ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(db);
}

long long Get(const std::map<std::string, long long>& values, const std::string& key,
              long long otherwise = 0) {
    auto it = values.find(key);
    return it == values.end() ? otherwise : it->second;
}

/// What the skins owned cost: the first is free, the n-th costs 500 for each one owned before it.
long long SkinValue(const std::map<std::string, long long>& values) {
    int owned = 0;
    for (const char* skin : kSkins) owned += Get(values, skin) == 1;
    long long value = 0;
    for (int k = 1; k < owned; ++k) value += kPrice * k;
    return value;
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '{') lines.push_back(nlohmann::json::parse(line));
    return lines;
}

class SaveSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "stackwood-safety-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }

    /// Runs the game on `dir`; standard error lands in `err`.
    GameBinaryRun Game(const fs::path& dir, const std::string& args, const std::string& env = "") {
        return RunGameProcess(args + " --data-dir " + Quoted(dir) + " 2>" + Quoted(root / "err.txt"), env);
    }
    std::string Err() const { return ReadText(root / "err.txt"); }

    fs::path root;
};

#ifdef STACKWOOD_SANITIZED
// A race takes about fifteen times as long in the sanitized debug build.
constexpr int kDiskRaces = 25, kSharedRaces = 10;
#else
constexpr int kDiskRaces = 300, kSharedRaces = 40;
#endif

constexpr long long kStartCoins = 470;  // one race short of a skin
const char* const kSession = "--headless --autoplay --json --races 2 --shop";

// The game is killed just before each of its saves in turn (the store's own injection point), through a
// session of two won races with their claims and level-ups and a purchase between them. After each kill the
// game starts again (which runs a paid spin that never finished): then every coin earned is either in the
// total, waiting to be claimed, or paid for the skins owned, and no skin is owned that was not paid for.
TEST_F(SaveSafetyTest, AKillAtAnySaveMakesAndLosesNoCoinAndNoSkin) {
    const fs::path reference = root / "reference";
    WriteValues(reference, {{"TOTALCURRENCY", kStartCoins}});
    const GameBinaryRun whole = Game(reference, kSession);
    ASSERT_EQ(whole.code, 0) << Err();
    const std::vector<nlohmann::json> races = JsonLines(whole.out);
    ASSERT_EQ(races.size(), 2u) << whole.out;
    // A race is a function of its level: the same two races are played whatever run plays them.
    ASSERT_TRUE(races[0]["won"].get<bool>() && races[1]["won"].get<bool>()) << whole.out;
    const long long score1 = races[0]["score"], score2 = races[1]["score"];
    ASSERT_EQ(races[1]["skins_owned"].get<int>(), 2) << "the session buys one skin";
    const auto end = SavedValues(reference);
    ASSERT_EQ(Get(end, "TOTALCURRENCY") + SkinValue(end), kStartCoins + score1 + score2);

    int kills = 0;
    bool caughtBeforeAClaim = false;
    for (int at = 1; at <= 60; ++at) {
        SCOPED_TRACE("killed before save " + std::to_string(at));
        const fs::path dir = root / ("kill-" + std::to_string(at));
        WriteValues(dir, {{"TOTALCURRENCY", kStartCoins}});
        const GameBinaryRun killed = Game(dir, kSession, "STACKWOOD_KILL_AT_SAVE=" + std::to_string(at));
        if (killed.code == 0) break;  // the whole session saved fewer times than this
        ASSERT_EQ(killed.code, 128 + SIGKILL) << Err();
        ++kills;

        // The next start: the start screen for a few seconds, long enough for an owed spin to finish.
        ASSERT_EQ(Game(dir, "--headless --seconds 8").code, 0) << Err();
        const auto saved = SavedValues(dir);
        const long long level = Get(saved, "Halvarin_SAVED_LEVEL", 1);
        ASSERT_GE(level, 1);
        ASSERT_LE(level, 3);
        const long long earned = kStartCoins + (level >= 2 ? score1 : 0) + (level >= 3 ? score2 : 0);
        const long long total = Get(saved, "TOTALCURRENCY"), waiting = Get(saved, "Halvarin_Unclaimed_Coins");
        EXPECT_FALSE(saved.count("Halvarin_Paid_Spin")) << "the owed spin ran at the next start";
        EXPECT_EQ(total + waiting + SkinValue(saved), earned)
            << "level " << level << ", total " << total << ", waiting " << waiting << ", skins worth "
            << SkinValue(saved);
        EXPECT_GE(total, 0);

        // Killed between a game over and its claim: the coins wait in the save and the next claim books them.
        if (waiting > 0 && !caughtBeforeAClaim) {
            caughtBeforeAClaim = true;
            const GameBinaryRun next = Game(dir, "--headless --autoplay --json --races 1");
            ASSERT_EQ(next.code, 0) << Err();
            const std::vector<nlohmann::json> after = JsonLines(next.out);
            ASSERT_EQ(after.size(), 1u);
            EXPECT_EQ(after[0]["coins_total"].get<long long>(),
                      total + waiting + after[0]["score"].get<long long>());
            EXPECT_FALSE(SavedValues(dir).count("Halvarin_Unclaimed_Coins"));
        }
        if (HasFatalFailure()) return;
    }
    std::printf("killed at %d saves in turn; every restart kept each coin\n", kills);
    EXPECT_GE(kills, 6) << "two game overs, two claims, a purchase and an unlock each save";
    EXPECT_TRUE(caughtBeforeAClaim) << "some kill came between a game over and its claim";
}

// Four games started at once on one data folder: the ones that find it in use say so and play nothing;
// every coin and level of the ones that played is in the save.
TEST_F(SaveSafetyTest, FourGamesOnOneFolderEitherPlayOneAfterAnotherOrAreTurnedAway) {
    const fs::path dir = root / "shared";
    fs::create_directories(dir);
    std::vector<std::string> outs(4), errs(4);
    std::vector<int> codes(4, -1);
    std::vector<std::thread> games;
    for (int i = 0; i < 4; ++i)
        games.emplace_back([&, i] {
            const GameBinaryRun run = RunGameProcess(
                "--headless --autoplay --json --races " + std::to_string(kSharedRaces) + " --data-dir " +
                Quoted(dir) + " 2>" + Quoted(root / ("err-" + std::to_string(i))));
            codes[static_cast<size_t>(i)] = run.code;
            outs[static_cast<size_t>(i)] = run.out;
        });
    for (std::thread& t : games) t.join();

    long long coins = 0;
    int wins = 0, played = 0, refused = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("game " + std::to_string(i));
        const std::string err = ReadText(root / ("err-" + std::to_string(i)));
        if (codes[static_cast<size_t>(i)] == app::kExitSaveInUse) {
            ++refused;
            EXPECT_NE(err.find("is in use by another game"), std::string::npos) << err;
            EXPECT_EQ(outs[static_cast<size_t>(i)], "") << "a refused game plays nothing";
            continue;
        }
        ASSERT_EQ(codes[static_cast<size_t>(i)], 0) << err;
        ++played;
        for (const nlohmann::json& race : JsonLines(outs[static_cast<size_t>(i)])) {
            coins += race["score"].get<long long>();
            wins += race["won"].get<bool>();
        }
    }
    EXPECT_GE(played, 1);
    EXPECT_EQ(played + refused, 4);
    std::printf(
        "four games on one folder: %d played, %d turned away; %lld coins and %d levels won, all saved\n",
        played, refused, coins, wins);
    const auto saved = SavedValues(dir);
    EXPECT_EQ(Get(saved, "TOTALCURRENCY"), coins);
    EXPECT_EQ(Get(saved, "Halvarin_SAVED_LEVEL"), 1 + wins);
    // While one game holds the folder, another is always turned away.
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::execl(STACKWOOD_GAME_BINARY, STACKWOOD_GAME_BINARY, "--headless", "--seconds", "86400",
                "--data-dir", dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // The first game holds the folder once its save is open, well within a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const GameBinaryRun second = RunGameProcess("--headless --seconds 1 --data-dir " + Quoted(dir) + " 2>&1");
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    EXPECT_EQ(second.code, app::kExitSaveInUse) << second.out;
    EXPECT_NE(second.out.find("game: the save in '" + dir.string() + "' is in use by another game"),
              std::string::npos)
        << second.out;
}

/// What SQLite itself reads of a file's table, row by row without its index and without writing anything.
std::map<std::string, long long> TableAsSqliteReadsIt(const fs::path& file) {
    std::map<std::string, long long> values;
    sqlite3* db = nullptr;
    const std::string uri = "file:" + file.string() + "?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv NOT INDEXED", -1, &rows, nullptr) == SQLITE_OK)
            while (sqlite3_step(rows) == SQLITE_ROW)
                if (sqlite3_column_type(rows, 0) == SQLITE_TEXT &&
                    sqlite3_column_type(rows, 1) == SQLITE_INTEGER)
                    values[reinterpret_cast<const char*>(sqlite3_column_text(rows, 0))] =
                        sqlite3_column_int64(rows, 1);
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return values;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A real save, damaged one way at a time: a byte flipped at places in each of its pages, or the file cut
// short. Opened by the game's store, each keeps every value SQLite itself can still read from the table,
// never invents one, and never holds a key twice; the table printed says what each kept.
TEST_F(SaveSafetyTest, ADamagedSaveKeepsEveryValueThatCanBeRead) {
    const fs::path made = root / "made";
    WriteValues(made, {{"TOTALCURRENCY", 2000}});
    ASSERT_EQ(Game(made, "--headless --autoplay --races 3 --shop").code, 0) << Err();
    ASSERT_FALSE(fs::exists(made / "save.sqlite-wal")) << "the game folds its journal in when it closes";
    const std::string healthy = Bytes(made / "save.sqlite");
    const auto original = TableAsSqliteReadsIt(made / "save.sqlite");
    ASSERT_GE(original.size(), 7u);
    const std::size_t page = 4096;
    ASSERT_EQ(healthy.size() % page, 0u);

    struct Case {
        std::string name;
        std::string bytes;
    };
    std::vector<Case> cases;
    for (std::size_t first = 0; first < healthy.size(); first += page) {
        for (std::size_t at :
             {0, 1, 3, 5, 7, 9, 16, 28, 40, 56, 100, 101, 105, 2048, 3600, 3900, 4000, 4050, 4095}) {
            std::string bytes = healthy;
            bytes[first + at] = static_cast<char>(bytes[first + at] ^ 0xff);
            if (bytes == healthy) continue;
            cases.push_back(
                {"page " + std::to_string(first / page + 1) + " byte " + std::to_string(at), bytes});
        }
    }
    for (std::size_t length : {std::size_t{0}, std::size_t{60}, std::size_t{100}, std::size_t{1000}, page,
                               page + 200, 2 * page, 2 * page + 3000, healthy.size() - 1})
        if (length < healthy.size())
            cases.push_back({"cut to " + std::to_string(length) + " bytes", healthy.substr(0, length)});

    int salvaged = 0, beyondSqlite = 0;
    std::printf("%-22s %-10s %-6s %-14s %s\n", "damage", "opened", "kept", "sqlite reads", "lost");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = root / "damaged";
        fs::remove_all(dir);
        fs::create_directories(dir);
        {
            std::ofstream out(dir / "save.sqlite", std::ios::binary);
            out << c.bytes;
        }
        const auto readable = TableAsSqliteReadsIt(dir / "save.sqlite");
        testing::internal::CaptureStderr();
        std::unique_ptr<platform::Store> store = platform::Store::Open(dir);
        const std::string messages = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(store->IsPersistent()) << messages;
        const bool movedAside = fs::exists(dir / "save.sqlite.damaged-1");
        salvaged += movedAside;
        int kept = 0;
        std::string lost;
        for (const auto& [key, value] : original) {
            const bool has = store->HasKey(key);
            kept += has && store->GetInt(key) == value;
            if (!has) lost += (lost.empty() ? "" : ", ") + key;
            // A value SQLite reads is kept as it reads it; any other is kept as it was, or not at all.
            if (auto it = readable.find(key); it != readable.end()) {
                EXPECT_EQ(store->GetInt(key, -1), it->second) << key << "\n" << messages;
            } else if (has) {
                EXPECT_EQ(store->GetInt(key), value) << key << "\n" << messages;
            }
        }
        for (const auto& [key, value] : readable)
            EXPECT_EQ(store->GetInt(key, -1), value) << key << " (as SQLite reads it)\n" << messages;
        beyondSqlite += kept > static_cast<int>(readable.size());
        if (movedAside) {
            EXPECT_NE(messages.find("read back"), std::string::npos) << messages;
            if (!lost.empty()) {
                EXPECT_NE(messages.find("lost"), std::string::npos) << messages;
            }
        }
        std::printf("%-22s %-10s %zu/%-4zu %-14zu %s\n", c.name.c_str(),
                    movedAside ? "salvaged" : "as it was", static_cast<std::size_t>(kept), original.size(),
                    readable.size(), lost.empty() ? "-" : lost.c_str());
        store.reset();
        // The fresh save holds each key once and passes every check.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "save.sqlite").c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT (SELECT count(*) FROM kv NOT INDEXED) = (SELECT count(DISTINCT key) FROM "
                           "kv NOT INDEXED), "
                           "(SELECT integrity_check FROM pragma_integrity_check)",
                           -1, &check, nullptr);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(check, 0), 1) << "a key stored twice";
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 1)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    }
    std::printf(
        "%zu damaged saves, %d salvaged into a fresh one, %d of them with more than SQLite alone reads\n",
        cases.size(), salvaged, beyondSqlite);
    EXPECT_GT(salvaged, 10);
}

// A disk full from the start, given room in the middle of a run of 300 races: the game names the full disk,
// plays on, opens its save once there is room and saves all of the run's progress; its journal never grows
// past its cap. Mounting the small disk takes root.
TEST_F(SaveSafetyTest, ADiskFullAtTheStartGetsTheRunSavedOnceThereIsRoom) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs takes root; the suite runs as another user";
    const fs::path disk = root / "disk";
    fs::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disk};
    const fs::path data = disk / "data";
    fs::create_directories(data);
    {
        // Filled to the last byte.
        std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        std::setvbuf(filler, nullptr, _IONBF, 0);
        for (std::size_t chunk : {std::size_t{65536}, std::size_t{4096}, std::size_t{1}}) {
            const std::string bytes(chunk, 'x');
            while (std::fwrite(bytes.data(), 1, chunk, filler) == chunk) {
            }
        }
        std::fclose(filler);
    }

    const fs::path out = root / "out.txt", err = root / "err.txt";
    const pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        std::freopen(out.c_str(), "w", stdout);
        std::freopen(err.c_str(), "w", stderr);
        ::execl(STACKWOOD_GAME_BINARY, STACKWOOD_GAME_BINARY, "--headless", "--autoplay", "--json", "--races",
                std::to_string(kDiskRaces).c_str(), "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::uintmax_t largestJournal = 0;
    bool freed = false;
    int status = 0;
    while (::waitpid(game, &status, WNOHANG) == 0) {
        std::error_code ec;
        const std::uintmax_t journal = fs::file_size(data / "save.sqlite-wal", ec);
        if (!ec) largestJournal = std::max(largestJournal, journal);
        if (!freed && ReadText(err).find("the disk is full") != std::string::npos) {
            fs::remove(disk / "filler");
            freed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string messages = ReadText(err);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << messages;
    EXPECT_TRUE(freed) << "the full disk is named:\n" << messages;
    EXPECT_NE(messages.find("works again"), std::string::npos) << messages;
    const std::vector<nlohmann::json> races = JsonLines(ReadText(out));
    ASSERT_EQ(races.size(), static_cast<std::size_t>(kDiskRaces));
    const auto saved = SavedValues(data);
    EXPECT_EQ(Get(saved, "Halvarin_SAVED_LEVEL"), races.back()["saved_level"].get<long long>());
    EXPECT_EQ(Get(saved, "TOTALCURRENCY"), races.back()["coins_total"].get<long long>());
    EXPECT_LE(largestJournal, static_cast<std::uintmax_t>(platform::Store::JournalLimitBytes));
    std::printf("the journal peaked at %ju bytes over %d races (cap %lld)\n", largestJournal, kDiskRaces,
                platform::Store::JournalLimitBytes);
}

}  // namespace
