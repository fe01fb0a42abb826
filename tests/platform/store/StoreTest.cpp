#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using platform::Store;

namespace {

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int Occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::string StderrOf(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// Plain SQLite on the file, the way another tool would see it.
class RawDb {
public:
    explicit RawDb(const fs::path& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &m_db), SQLITE_OK); }
    ~RawDb() { sqlite3_close(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }

    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
        sqlite3_finalize(statement);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

class StoreTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "stackwood-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path SavePath() const { return dir / "save.sqlite"; }
    fs::path Aside(int n) const { return dir / ("save.sqlite.damaged-" + std::to_string(n)); }

    // A real store file with enough rows to span several pages.
    std::string HealthyFileBytes(int keys) {
        fs::path other = dir / "healthy";
        {
            auto store = Store::Open(other);
            for (int i = 0; i < keys; ++i) store->SetInt("key number " + std::to_string(i), i);
        }
        std::string bytes = ReadBytes(other / "save.sqlite");
        fs::remove_all(other);
        return bytes;
    }

    fs::path dir;
};

TEST_F(StoreTest, ReadsTheDefaultUntilAKeyIsWritten) {
    auto store = Store::Open(dir);
    EXPECT_FALSE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 1);
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL"), 0);

    store->SetInt("Halvarin_SAVED_LEVEL", 7);
    EXPECT_TRUE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 7);

    store->SetInt("Halvarin_SAVED_LEVEL", 0);
    EXPECT_TRUE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 0);

    store->DeleteKey("Halvarin_SAVED_LEVEL");
    EXPECT_FALSE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 1);
    EXPECT_FALSE(store->HasUnsavedChanges());
}

TEST_F(StoreTest, CreatesMissingFoldersAndKeepsTheAgreedFileLayout) {
    fs::path nested = dir / "a" / "b";
    {
        auto store = Store::Open(nested);
        ASSERT_TRUE(store->IsPersistent());
        EXPECT_EQ(store->Path(), nested / "save.sqlite");
        EXPECT_EQ(store->DataDir(), nested);
        store->SetInt("TOTALCURRENCY", 250);
        store->SetInt("SFX", -1);
    }
    RawDb raw(nested / "save.sqlite");
    EXPECT_EQ(raw.Column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(raw.Column("SELECT name || ' ' || type || ' ' || pk FROM pragma_table_info('kv') ORDER BY cid"),
              (std::vector<std::string>{"key TEXT 1", "value INTEGER 0"}));
    EXPECT_EQ(raw.Column("SELECT key || '=' || value || ' ' || typeof(value) FROM kv ORDER BY key"),
              (std::vector<std::string>{"SFX=-1 integer", "TOTALCURRENCY=250 integer"}));
}

TEST_F(StoreTest, KeepsTheExtremesOfTheIntegerRange) {
    auto store = Store::Open(dir);
    for (int value : {std::numeric_limits<int>::min(), -1, std::numeric_limits<int>::max()}) {
        store->SetInt("edge", value);
        auto reopened = Store::Open(dir);
        EXPECT_EQ(reopened->GetInt("edge", 42), value);
    }
}

TEST_F(StoreTest, SeesWritesOfAnotherInstanceOnTheSameFolder) {
    auto first = Store::Open(dir);
    auto second = Store::Open(dir);
    first->SetInt("TOTALCURRENCY", 10);
    EXPECT_EQ(second->GetInt("TOTALCURRENCY"), 10);
    second->SetInt("TOTALCURRENCY", 11);
    EXPECT_EQ(first->GetInt("TOTALCURRENCY"), 11);

    first.reset();
    second.reset();
    EXPECT_EQ(Store::Open(dir)->GetInt("TOTALCURRENCY"), 11);
}

TEST_F(StoreTest, AWriteIsSavedEvenWhenTheProcessDiesRightAfterIt) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never closed: the value must already be on disk when the process vanishes.
        Store* store = Store::Open(dir).release();
        store->SetInt("Halvarin_SAVED_LEVEL", 12);
        _exit(store->GetInt("Halvarin_SAVED_LEVEL") == 12 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    std::string messages = StderrOf([&] { EXPECT_EQ(Store::Open(dir)->GetInt("Halvarin_SAVED_LEVEL"), 12); });
    EXPECT_EQ(messages, "");
}

TEST_F(StoreTest, StoresKeysLiterally) {
    const std::vector<std::string> keys = {
        "it's",
        "say \"hi\"",
        "x'); DROP TABLE kv; --",
        "' OR '1'='1",
        "a;b;c",
        "%",
        "_",
        "key",
        "KEY",
        "",
        "Schlüssel ✓",
        "line\nbreak",
    };
    {
        auto store = Store::Open(dir);
        for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 100);
        EXPECT_FALSE(store->HasKey("it"));
        EXPECT_FALSE(store->HasKey("Key"));
    }
    auto store = Store::Open(dir);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(store->HasKey(keys[i])) << keys[i];
        EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i) + 100) << keys[i];
    }
    store->DeleteKey("' OR '1'='1");
    EXPECT_FALSE(store->HasKey("' OR '1'='1"));
    EXPECT_TRUE(store->HasKey("it's"));
    RawDb raw(SavePath());
    EXPECT_EQ(raw.Column("SELECT count(*) FROM kv"),
              std::vector<std::string>{std::to_string(keys.size() - 1)});
}

TEST_F(StoreTest, ValuesWrittenByOtherToolsReadClampedOrAsAbsent) {
    Store::Open(dir);
    {
        RawDb raw(SavePath());
        raw.Exec(
            "INSERT INTO kv VALUES ('huge', 1099511627776), ('tiny', -1099511627776), "
            "('max', 2147483647), ('min', -2147483648), ('real', 2.6), ('hugeReal', 1e300), "
            "('digits', '12'), ('word', 'abc'), ('nothing', NULL), ('blob', x'00ff')");
    }
    auto store = Store::Open(dir);
    struct Case {
        const char* key;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"huge", std::numeric_limits<int>::max()},
        {"tiny", std::numeric_limits<int>::min()},
        {"max", std::numeric_limits<int>::max()},
        {"min", std::numeric_limits<int>::min()},
        {"real", 3},
        {"hugeReal", std::numeric_limits<int>::max()},
        {"digits", 12},
        {"word", std::nullopt},
        {"nothing", std::nullopt},
        {"blob", std::nullopt},
    };
    std::string messages = StderrOf([&] {
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                EXPECT_EQ(store->GetInt(c.key, -7), c.expected.value_or(-7)) << c.key;
                EXPECT_EQ(store->HasKey(c.key), c.expected.has_value()) << c.key;
            }
        }
    });
    EXPECT_EQ(Occurrences(messages, "\"word\""), 1) << messages;
    EXPECT_EQ(Occurrences(messages, "\"nothing\""), 1) << messages;
    EXPECT_EQ(Occurrences(messages, "\"huge\""), 0) << messages;

    store->SetInt("word", 5);
    EXPECT_EQ(store->GetInt("word"), 5);
}

struct Damage {
    const char* name;
    std::function<std::string(std::string healthy)> bytes;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedFileTest : public StoreTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsMovedAsideReportedOnceAndReplacedByAFreshStoreOfWhatCouldBeRead) {
    const std::string original = GetParam().bytes(HealthyFileBytes(400));
    WriteBytes(SavePath(), original);
    WriteBytes(dir / "save.sqlite-wal", "stale journal");
    WriteBytes(dir / "save.sqlite-shm", "stale index");

    std::unique_ptr<Store> store;
    std::string messages = StderrOf([&] { store = Store::Open(dir); });

    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("'" + SavePath().string() + "' is damaged"), std::string::npos) << messages;
    EXPECT_NE(messages.find("moved it to '" + Aside(1).string() + "'"), std::string::npos) << messages;
    EXPECT_TRUE(ReadBytes(Aside(1)) == original);
    EXPECT_EQ(ReadBytes(dir / "save.sqlite.damaged-1-wal"), "stale journal");
    // The shared-memory index is rebuilt from the journal, so only its move matters.
    EXPECT_TRUE(fs::exists(dir / "save.sqlite.damaged-1-shm"));

    ASSERT_TRUE(store->IsPersistent());
    // The fresh save holds what could be read back, each value as it was.
    for (int i = 0; i < 400; ++i) {
        const std::string key = "key number " + std::to_string(i);
        if (store->HasKey(key)) {
            EXPECT_EQ(store->GetInt(key), i) << key;
        }
    }
    store->SetInt("Halvarin_SAVED_LEVEL", 3);
    EXPECT_NE(ReadBytes(dir / "save.sqlite-wal"), "stale journal");
    store.reset();
    messages = StderrOf([&] { EXPECT_EQ(Store::Open(dir)->GetInt("Halvarin_SAVED_LEVEL"), 3); });
    EXPECT_EQ(messages, "");
}

// Offsets into a file's first page: the page size sits at 16, the page count at 28.
const Damage kDamages[] = {
    {"Garbage", [](std::string) { return std::string(5000, '\x5a'); }},
    {"GarbageShorterThanAPage", [](std::string) { return std::string("not a database at all"); }},
    {"TruncatedHeader", [](std::string healthy) { return healthy.substr(0, 60); }},
    {"TruncatedAfterFirstPage", [](std::string healthy) { return healthy.substr(0, 4096); }},
    {"TruncatedInTheMiddle", [](std::string healthy) { return healthy.substr(0, healthy.size() / 2); }},
    {"ScribbledPages",
     [](std::string healthy) {
         for (std::size_t at = 4096 + 100; at < healthy.size(); at += 4096)
             healthy.replace(at, 300, 300, '\x01');
         return healthy;
     }},
    {"BadPageSize",
     [](std::string healthy) {
         healthy[16] = '\x03';
         healthy[17] = '\x01';
         return healthy;
     }},
};

INSTANTIATE_TEST_SUITE_P(Store, DamagedFileTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& testInfo) { return testInfo.param.name; });

TEST_F(StoreTest, AFileOfAnotherSchemaIsMovedAside) {
    const std::vector<std::string> schemas = {
        "CREATE TABLE scores(name TEXT, points INTEGER)",
        "CREATE TABLE kv(name TEXT, amount INTEGER)",
        "CREATE TABLE kv(key TEXT, value INTEGER)",
        "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER, extra TEXT)",
        "CREATE VIEW kv AS SELECT 'a' AS key, 1 AS value",
    };
    for (std::size_t i = 0; i < schemas.size(); ++i) {
        SCOPED_TRACE(schemas[i]);
        {
            RawDb raw(SavePath());
            raw.Exec(schemas[i]);
        }
        std::string original = ReadBytes(SavePath());
        std::unique_ptr<Store> store;
        std::string messages = StderrOf([&] { store = Store::Open(dir); });
        int n = static_cast<int>(i) + 1;
        EXPECT_EQ(Occurrences(messages, "moved it to '" + Aside(n).string() + "'"), 1) << messages;
        EXPECT_TRUE(ReadBytes(Aside(n)) == original);
        store->SetInt("SFX", 1);
        EXPECT_EQ(store->GetInt("SFX"), 1);
        store.reset();
        fs::remove(SavePath());
    }
}

TEST_F(StoreTest, NeverOverwritesAFileMovedAsideEarlier) {
    WriteBytes(Aside(1), "moved aside by hand");
    WriteBytes(dir / "save.sqlite.damaged-2-wal", "left over journal");
    WriteBytes(SavePath(), "first damage");
    StderrOf([&] { Store::Open(dir); });
    fs::remove(SavePath());
    WriteBytes(SavePath(), "second damage");
    std::string messages = StderrOf([&] { Store::Open(dir); });

    EXPECT_NE(messages.find("moved it to '" + Aside(4).string() + "'"), std::string::npos) << messages;
    EXPECT_EQ(ReadBytes(Aside(1)), "moved aside by hand");
    EXPECT_EQ(ReadBytes(dir / "save.sqlite.damaged-2-wal"), "left over journal");
    EXPECT_EQ(ReadBytes(Aside(3)), "first damage");
    EXPECT_EQ(ReadBytes(Aside(4)), "second damage");
}

TEST_F(StoreTest, AFolderWhereTheFileShouldBeIsMovedAside) {
    fs::create_directory(SavePath());
    WriteBytes(SavePath() / "inside.txt", "keep me");

    std::unique_ptr<Store> store;
    std::string messages = StderrOf([&] { store = Store::Open(dir); });
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("folder"), std::string::npos) << messages;
    EXPECT_EQ(ReadBytes(Aside(1) / "inside.txt"), "keep me");
    ASSERT_TRUE(store->IsPersistent());
    store->SetInt("SFX", 0);
    EXPECT_TRUE(fs::is_regular_file(SavePath()));
}

TEST_F(StoreTest, AJournalWithoutItsFileIsMovedAsideBeforeAFreshStart) {
    WriteBytes(dir / "save.sqlite-wal", "orphaned journal");
    WriteBytes(dir / "save.sqlite-shm", "orphaned index");
    std::string messages = StderrOf([&] { Store::Open(dir)->SetInt("SFX", 1); });
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("moved its journal to '" + (dir / "save.sqlite.damaged-1-wal").string() + "'"),
              std::string::npos)
        << messages;
    EXPECT_EQ(ReadBytes(dir / "save.sqlite.damaged-1-wal"), "orphaned journal");
    EXPECT_EQ(Store::Open(dir)->GetInt("SFX"), 1);
}

TEST_F(StoreTest, AnEmptyJournalWithoutItsFileIsDroppedQuietly) {
    WriteBytes(dir / "save.sqlite-wal", "");
    WriteBytes(dir / "save.sqlite-shm", "orphaned index");
    std::string messages = StderrOf([&] { Store::Open(dir)->SetInt("SFX", 1); });
    EXPECT_EQ(messages, "");
    EXPECT_FALSE(fs::exists(dir / "save.sqlite.damaged-1-wal"));
    EXPECT_EQ(Store::Open(dir)->GetInt("SFX"), 1);
}

TEST_F(StoreTest, AnUnusableDataFolderFallsBackToMemoryAndSaysSo) {
    fs::path notAFolder = dir / "data";
    WriteBytes(notAFolder, "a file, not a folder");

    std::unique_ptr<Store> store;
    std::string messages = StderrOf([&] { store = Store::Open(notAFolder); });
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find(notAFolder.string()), std::string::npos) << messages;
    EXPECT_NE(messages.find("memory"), std::string::npos) << messages;
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_TRUE(store->Path().empty());

    store->SetInt("TOTALCURRENCY", 9);
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 9);
    EXPECT_EQ(ReadBytes(notAFolder), "a file, not a folder");
}

TEST_F(StoreTest, AWriteRefusedByALockIsReportedOnceKeptAndSavedLater) {
    auto store = Store::Open(dir);
    store->SetInt("kept", 1);
    auto locker = std::make_unique<RawDb>(SavePath());
    locker->Exec("BEGIN IMMEDIATE");

    std::string messages = StderrOf([&] {
        store->SetInt("TOTALCURRENCY", 20);
        store->SetInt("SFX", 0);
        store->DeleteKey("kept");
    });
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find(SavePath().string()), std::string::npos) << messages;
    EXPECT_TRUE(store->HasUnsavedChanges());
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 20);
    EXPECT_EQ(store->GetInt("SFX", 1), 0);
    EXPECT_FALSE(store->HasKey("kept"));

    locker->Exec("COMMIT");
    locker.reset();
    messages = StderrOf([&] { store->SetInt("Halvarin_SAVED_LEVEL", 4); });
    EXPECT_NE(messages.find("works again"), std::string::npos) << messages;
    EXPECT_FALSE(store->HasUnsavedChanges());

    auto reopened = Store::Open(dir);
    EXPECT_EQ(reopened->GetInt("TOTALCURRENCY"), 20);
    EXPECT_EQ(reopened->GetInt("SFX", 1), 0);
    EXPECT_EQ(reopened->GetInt("Halvarin_SAVED_LEVEL"), 4);
    EXPECT_FALSE(reopened->HasKey("kept"));
}

TEST_F(StoreTest, AFileRemovedWhileRunningIsReportedAndReadsKeepWorking) {
    auto store = Store::Open(dir);
    store->SetInt("before", 5);
    store->SetInt("TOTALCURRENCY", 1);
    for (const char* name : {"save.sqlite", "save.sqlite-wal", "save.sqlite-shm"}) fs::remove(dir / name);

    std::string messages = StderrOf([&] {
        store->SetInt("TOTALCURRENCY", 2);
        store->SetInt("Halvarin_SAVED_LEVEL", 3);
    });
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("removed"), std::string::npos) << messages;
    EXPECT_EQ(store->GetInt("before"), 5);
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 2);
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL"), 3);

    // Closing names what was not saved, so nothing goes without a word.
    messages = StderrOf([&] { store.reset(); });
    EXPECT_NE(messages.find("\"TOTALCURRENCY\" = 2"), std::string::npos) << messages;
    EXPECT_NE(messages.find("\"Halvarin_SAVED_LEVEL\" = 3"), std::string::npos) << messages;
}

TEST_F(StoreTest, AFullDiskIsReportedOnceAndReadsKeepWorking) {
    testing::internal::CaptureStderr();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit makes every growth of the journal fail the way a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        Store* store = Store::Open(dir).release();
        store->SetInt("before", 1);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(fs::file_size(dir / "save.sqlite-wal"));
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        for (int i = 0; i < 5; ++i) store->SetInt("key " + std::to_string(i), i);
        bool ok = store->HasUnsavedChanges() && store->GetInt("before") == 1 && store->GetInt("key 4") == 4 &&
                  store->GetInt("key 0") == 0;
        _exit(ok ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("cannot save to '" + SavePath().string() + "'"), std::string::npos) << messages;

    std::unique_ptr<Store> store;
    messages = StderrOf([&] { store = Store::Open(dir); });
    EXPECT_EQ(messages, "");
    EXPECT_EQ(store->GetInt("before"), 1);
}

// The writes of 300 races (each game over with its coins, each claim, a purchase now and then): the journal
// is folded into the file every few pages and never grows past its cap.
TEST_F(StoreTest, TheJournalStaysUnderItsCapOverThreeHundredRaces) {
    std::unique_ptr<Store> store = Store::Open(dir);
    std::uintmax_t largest = 0;
    auto measure = [&] { largest = std::max(largest, fs::file_size(dir / "save.sqlite-wal")); };
    for (int race = 1; race <= 300; ++race) {
        {
            Store::Transaction gameOver(*store);
            store->SetInt("Halvarin_SAVED_LEVEL", race + 1);
            store->SetInt("Halvarin_Unclaimed_Coins", 40 + race % 30);
        }
        measure();
        {
            Store::Transaction claim(*store);
            store->SetInt("TOTALCURRENCY",
                          store->GetInt("TOTALCURRENCY") + store->GetInt("Halvarin_Unclaimed_Coins"));
            store->DeleteKey("Halvarin_Unclaimed_Coins");
        }
        measure();
        if (race % 25 == 0) {
            Store::Transaction purchase(*store);
            store->SetInt("Halvarin_Paid_Spin", 1);
            store->SetInt("TOTALCURRENCY", store->GetInt("TOTALCURRENCY") - 500);
        }
        measure();
    }
    EXPECT_FALSE(store->HasUnsavedChanges());
    EXPECT_GT(largest, 0u);
    EXPECT_LE(largest, static_cast<std::uintmax_t>(Store::JournalLimitBytes));
}

// Writes made in a transaction are saved in one commit at its end, and only then: a process killed inside it
// leaves none of them; reads inside see them all.
TEST_F(StoreTest, ATransactionSavesItsWritesTogetherAtItsEnd) {
    std::unique_ptr<Store> store = Store::Open(dir);
    store->SetInt("TOTALCURRENCY", 900);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Store::Transaction payment(*store);
        store->SetInt("Halvarin_Paid_Spin", 1);
        store->SetInt("TOTALCURRENCY", 400);
        if (store->GetInt("TOTALCURRENCY") != 400 || !store->HasKey("Halvarin_Paid_Spin")) _exit(1);
        {
            Store::Transaction nested(*store);
            store->SetInt("other", 1);
        }
        _exit(RawDb(SavePath()).Column("SELECT count(*) FROM kv")[0] == "1" ? 0 : 2);  // killed here
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a read inside missed a write, 2: a write was saved early";
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 900);
    EXPECT_FALSE(store->HasKey("Halvarin_Paid_Spin"));
    {
        Store::Transaction payment(*store);
        store->SetInt("Halvarin_Paid_Spin", 1);
        store->SetInt("TOTALCURRENCY", 400);
    }
    store.reset();
    store = Store::Open(dir);
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 400);
    EXPECT_EQ(store->GetInt("Halvarin_Paid_Spin"), 1);
}

class CurrentStoreTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        previous = Store::SetCurrent(nullptr);
    }
    void TearDown() override {
        Store::SetCurrent(std::move(previous));
        StoreTest::TearDown();
    }
    std::unique_ptr<Store> previous;
};

TEST_F(CurrentStoreTest, UseDataDirMakesTheFolderTheCurrentStore) {
    Store& store = Store::UseDataDir(dir);
    EXPECT_EQ(&Store::Current(), &store);
    EXPECT_EQ(Store::Current().Path(), SavePath());
    Store::Current().SetInt("TOTALCURRENCY", 77);
    Store::SetCurrent(nullptr);
    EXPECT_EQ(Store::Open(dir)->GetInt("TOTALCURRENCY"), 77);
}

TEST_F(CurrentStoreTest, SetCurrentSwapsAndHandsBackThePreviousStore) {
    auto swapped = Store::OpenInMemory();
    Store* raw = swapped.get();
    EXPECT_EQ(Store::SetCurrent(std::move(swapped)), nullptr);
    Store::Current().SetInt("SFX", 0);
    std::unique_ptr<Store> back = Store::SetCurrent(Store::OpenInMemory());
    EXPECT_EQ(back.get(), raw);
    EXPECT_EQ(back->GetInt("SFX", 1), 0);
    EXPECT_FALSE(Store::Current().HasKey("SFX"));
}

TEST_F(CurrentStoreTest, WithNoneChosenTheCurrentStoreLivesInMemoryAndSaysSoOnce) {
    std::string messages = StderrOf([] {
        Store::Current().SetInt("SFX", 1);
        EXPECT_EQ(Store::Current().GetInt("SFX"), 1);
    });
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("memory"), std::string::npos) << messages;
    EXPECT_FALSE(Store::Current().IsPersistent());
}

class DefaultDataDirTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved) Set(name, value);
    }
    static void Set(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST_F(DefaultDataDirTest, FollowsXdgDataHomeThenHome) {
    struct Case {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        fs::path expected;
    };
    const Case cases[] = {
        {"/srv/data", "/home/ann", "/srv/data/stackwood"},
        {std::nullopt, "/home/ann", "/home/ann/.local/share/stackwood"},
        {"", "/home/ann", "/home/ann/.local/share/stackwood"},
        {"relative/data", "/home/ann", "/home/ann/.local/share/stackwood"},
    };
    for (const Case& c : cases) {
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        EXPECT_EQ(platform::DefaultDataDir(), c.expected) << c.xdg.value_or("(unset)");
    }
}

}  // namespace

TEST_F(StoreTest, SomethingInTheWayLeavesAHealthyFileAndPlaysOnWithItsValues) {
    struct Case {
        const char* name;
        const char* companion;  // a folder with this suffix stands in the way
    };
    const Case cases[] = {{"journal folder", "-wal"}, {"index folder", "-shm"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            auto store = Store::Open(dir);
            store->SetInt("Halvarin_SAVED_LEVEL", 12);
            store->SetInt("TOTALCURRENCY", 340);
        }
        const std::string original = ReadBytes(SavePath());
        const fs::path inTheWay = dir / (std::string("save.sqlite") + c.companion);
        fs::remove(inTheWay);
        fs::create_directory(inTheWay);

        std::unique_ptr<Store> store;
        std::string messages = StderrOf([&] { store = Store::Open(dir); });
        EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
        EXPECT_NE(messages.find("'" + inTheWay.string() + "' is a folder"), std::string::npos) << messages;
        EXPECT_NE(messages.find("2 value(s) read from it"), std::string::npos) << messages;
        EXPECT_EQ(messages.find("damaged"), std::string::npos) << messages;
        EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL"), 12);
        EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 340);
        EXPECT_FALSE(store->HasUnsavedChanges());

        store->SetInt("TOTALCURRENCY", 400);
        EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 400);
        EXPECT_TRUE(store->HasUnsavedChanges());
        std::string lost = store->UnsavedReport();
        EXPECT_NE(lost.find("\"TOTALCURRENCY\" = 400"), std::string::npos) << lost;
        EXPECT_NE(lost.find(SavePath().string()), std::string::npos) << lost;
        EXPECT_EQ(StderrOf([&] { store.reset(); }), "") << "the loss was said twice";

        EXPECT_TRUE(ReadBytes(SavePath()) == original);
        EXPECT_FALSE(fs::exists(Aside(1)));
        fs::remove(inTheWay);
        EXPECT_EQ(Store::Open(dir)->GetInt("TOTALCURRENCY"), 340);
    }
}

TEST_F(StoreTest, AScratchCopyHoldsTheSameValuesAndLeavesTheFileAlone) {
    auto store = Store::Open(dir);
    store->SetInt("Halvarin_SAVED_LEVEL", 5);
    store->SetInt("TOTALCURRENCY", 77);
    std::unique_ptr<Store> scratch = store->ScratchCopy();
    EXPECT_FALSE(scratch->IsPersistent());
    EXPECT_EQ(scratch->GetInt("Halvarin_SAVED_LEVEL"), 5);
    EXPECT_EQ(scratch->GetInt("TOTALCURRENCY"), 77);
    scratch->SetInt("Halvarin_SAVED_LEVEL", 30);
    scratch->DeleteKey("TOTALCURRENCY");
    EXPECT_FALSE(scratch->HasUnsavedChanges());
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL"), 5);
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 77);
    store.reset();
    EXPECT_EQ(Store::Open(dir)->GetInt("Halvarin_SAVED_LEVEL"), 5);
}
