// A damaged, foreign, locked or vanished save file, and a full disk: what is kept, what is moved aside, and
// what is said once.
#include "platform/store/StoreFixture.h"

namespace {

// One way to spoil a save: bytes receives the content of a healthy file by value and returns what
// is written in its place, so a case may edit its copy or ignore it.
struct Damage {
    const char* name;
    std::function<std::string(std::string healthy)> bytes;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

class DamagedFileTest : public StoreTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedFileTest, IsMovedAsideReportedOnceAndReplacedByAFreshStoreOfWhatCouldBeRead) {
    // The 400 entries give the file enough pages for the cases that cut or scribble past the first
    // one, and match the loop below that looks for survivors.
    const std::string original = GetParam().bytes(HealthyFileBytes(400));
    WriteBytes(SavePath(), original);
    // The side files must leave together with the save: SQLite looks for a journal by the name of
    // its database, so one left here would sit beside the fresh file as if it belonged to it.
    WriteBytes(dir / "save.sqlite-wal", "stale journal");
    WriteBytes(dir / "save.sqlite-shm", "stale index");

    std::unique_ptr<Store> store;
    std::string messages = StderrOf([&] { store = Store::Open(dir); });

    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("'" + SavePath().string() + "' is damaged"), std::string::npos) << messages;
    EXPECT_NE(messages.find("moved it to '" + Aside(1).string() + "'"), std::string::npos) << messages;
    // Compared inside EXPECT_TRUE so that a failure does not print two whole binary files.
    EXPECT_TRUE(ReadBytes(Aside(1)) == original);
    EXPECT_EQ(ReadBytes(dir / "save.sqlite.damaged-1-wal"), "stale journal");
    // The shared-memory index is rebuilt from the journal, so only its move matters.
    EXPECT_TRUE(fs::exists(dir / "save.sqlite.damaged-1-shm"));

    ASSERT_TRUE(store->IsPersistent());
    // The fresh save holds what could be read back, each value as it was.
    for (int i = 0; i < 400; ++i) {
        const std::string key = "key number " + std::to_string(i);
        // A key may be lost to the damage, but one that came back must hold its own number: "key
        // number 7" is either absent or 7.
        if (store->HasKey(key)) {
            EXPECT_EQ(store->GetInt(key), i) << key;
        }
    }
    store->SetInt("Halvarin_SAVED_LEVEL", 3);
    EXPECT_NE(ReadBytes(dir / "save.sqlite-wal"), "stale journal");
    // Closed before the second open, so the value has to come from disk. The silence of that open
    // shows that the replacement is a sound save and that the damage is not reported again.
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
         // Starts 100 bytes into the second 4096-byte page and overwrites 300 bytes in each page
         // from there on. The length stays the same and the first page is untouched, so the header
         // still looks right and the damage lies deeper.
         for (std::size_t at = 4096 + 100; at < healthy.size(); at += 4096)
             healthy.replace(at, 300, 300, '\x01');
         return healthy;
     }},
    {"BadPageSize",
     [](std::string healthy) {
         // The page size is stored high byte first, so these two bytes read as 3 * 256 + 1 = 769.
         // SQLite accepts only powers of two, which makes the header invalid while the rest of the
         // file is whole.
         healthy[16] = '\x03';
         healthy[17] = '\x01';
         return healthy;
     }},
};

// The names become part of the test names, which is why they have no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Store, DamagedFileTest, testing::ValuesIn(kDamages),
                         [](const testing::TestParamInfo<Damage>& testInfo) { return testInfo.param.name; });

// These files are sound SQLite databases, so no result code gives them away; only the shape of kv
// does. The cases are a missing kv, a wrong column name, a key that is not the primary key, a
// column too many, and a view in place of the table.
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
            // The inner scope ends the raw connection before the file's bytes are read and the
            // store opens it.
            RawDb raw(SavePath());
            raw.Exec(schemas[i]);
        }
        std::string original = ReadBytes(SavePath());
        std::unique_ptr<Store> store;
        std::string messages = StderrOf([&] { store = Store::Open(dir); });
        // Files moved aside in earlier rounds stay in the folder, so the number climbs with the
        // round: the first schema goes to 1, the fifth to 5.
        int n = static_cast<int>(i) + 1;
        EXPECT_EQ(Occurrences(messages, "moved it to '" + Aside(n).string() + "'"), 1) << messages;
        EXPECT_TRUE(ReadBytes(Aside(n)) == original);
        store->SetInt("SFX", 1);
        EXPECT_EQ(store->GetInt("SFX"), 1);
        store.reset();
        // Removes the fresh save, after the store has let go of it, so that the next round can
        // create its own kv.
        fs::remove(SavePath());
    }
}

TEST_F(StoreTest, NeverOverwritesAFileMovedAsideEarlier) {
    WriteBytes(Aside(1), "moved aside by hand");
    // A lone journal is enough to take a number. With 1 held by a file and 2 by this journal, the
    // first damaged save goes to 3 and the second to 4.
    WriteBytes(dir / "save.sqlite.damaged-2-wal", "left over journal");
    WriteBytes(SavePath(), "first damage");
    StderrOf([&] { Store::Open(dir); });
    // The first open left a fresh, healthy save here; it makes room for the second damaged one.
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
    // The folder is moved whole, with its content, rather than emptied or deleted to make room.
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
    // The store is a temporary, closed at the end of the statement, so the reopening below reads
    // what reached the disk.
    std::string messages = StderrOf([&] { Store::Open(dir)->SetInt("SFX", 1); });
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("moved its journal to '" + (dir / "save.sqlite.damaged-1-wal").string() + "'"),
              std::string::npos)
        << messages;
    EXPECT_EQ(ReadBytes(dir / "save.sqlite.damaged-1-wal"), "orphaned journal");
    EXPECT_EQ(Store::Open(dir)->GetInt("SFX"), 1);
}

// A journal of no length holds no changes, so there is nothing to keep and nothing to tell the
// player.
TEST_F(StoreTest, AnEmptyJournalWithoutItsFileIsDroppedQuietly) {
    WriteBytes(dir / "save.sqlite-wal", "");
    WriteBytes(dir / "save.sqlite-shm", "orphaned index");
    std::string messages = StderrOf([&] { Store::Open(dir)->SetInt("SFX", 1); });
    EXPECT_EQ(messages, "");
    EXPECT_FALSE(fs::exists(dir / "save.sqlite.damaged-1-wal"));
    EXPECT_EQ(Store::Open(dir)->GetInt("SFX"), 1);
}

TEST_F(StoreTest, AnUnusableDataFolderFallsBackToMemoryAndSaysSo) {
    // A regular file stands where the data folder should be, so no save can be created under this
    // path. The store must still work from memory and leave that file as it was.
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
    // Saved before the lock is taken, so that the later DeleteKey has a row on disk to remove. If
    // that delete were lost, the reopened store would still find the key.
    store->SetInt("kept", 1);
    auto locker = std::make_unique<RawDb>(SavePath());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, without writing anything, and holds it
    // until the COMMIT below.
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
    // The default of 1 differs from the stored 0, so a lost value cannot pass for a kept one.
    EXPECT_EQ(store->GetInt("SFX", 1), 0);
    EXPECT_FALSE(store->HasKey("kept"));

    locker->Exec("COMMIT");
    locker.reset();
    // One further write, once the lock is gone, carries the two sets and the delete that were
    // waiting along with its own value.
    messages = StderrOf([&] { store->SetInt("Halvarin_SAVED_LEVEL", 4); });
    EXPECT_NE(messages.find("works again"), std::string::npos) << messages;
    EXPECT_FALSE(store->HasUnsavedChanges());

    // Opened while the first store is still alive, so the values cannot depend on anything that
    // store does when it closes.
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
    // On POSIX systems an open file stays writable after its name is removed, so SQLite may report
    // success for writes that nobody can read later. The store has to notice the missing file
    // itself.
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
    // Capturing starts before the fork, so the child inherits the redirected stderr and the parent
    // can read its messages.
    testing::internal::CaptureStderr();
    // The size limit applies to a whole process, so a child takes it and the other tests keep
    // writing freely.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit makes every growth of the journal fail the way a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        // Released so that the store is never closed: the save is left as a killed game would
        // leave it, and no closing message adds to the count.
        Store* store = Store::Open(dir).release();
        store->SetInt("before", 1);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        // The limit is the journal's present size, so what is already written stays valid and the
        // next append fails. With SIGXFSZ ignored, the write returns an error instead of the
        // signal ending the process.
        limit.rlim_cur = static_cast<rlim_t>(fs::file_size(dir / "save.sqlite-wal"));
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(10);
        for (int i = 0; i < 5; ++i) store->SetInt("key " + std::to_string(i), i);
        bool ok = store->HasUnsavedChanges() && store->GetInt("before") == 1 && store->GetInt("key 4") == 4 &&
                  store->GetInt("key 0") == 0;
        // _exit leaves without running the test program's own cleanup in the child. Code 10 means
        // that the limit could not be set, 11 that the store lost a value or did not count it as
        // unsaved.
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
    // The parent has no such limit. It must open the abandoned save without complaint and find the
    // value written before the disk was full.
    messages = StderrOf([&] { store = Store::Open(dir); });
    EXPECT_EQ(messages, "");
    EXPECT_EQ(store->GetInt("before"), 1);
}

}  // namespace
