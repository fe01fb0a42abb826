/*
 * Exercises the save store from the outside: what it reads back, what reaches the disk and when,
 * and what it prints to stderr. A typical case writes through one instance and then looks again
 * through a second instance, a plain SQLite connection or a child process that has exited, so that
 * a value held only in memory can't pass for a saved one. Two further fixtures guard state shared
 * by the whole process, the current store and the environment variables, by keeping the old value
 * in SetUp and putting it back in TearDown.
 */
#include "platform/store/StoreFixture.h"

namespace {

TEST_F(StoreTest, ReadsTheDefaultUntilAKeyIsWritten) {
    auto store = Store::Open(dir);
    EXPECT_FALSE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 1);
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL"), 0);

    store->SetInt("Halvarin_SAVED_LEVEL", 7);
    EXPECT_TRUE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 7);

    // A stored 0 must stay distinct from an absent key, so the default of 1 must not come back
    // here.
    store->SetInt("Halvarin_SAVED_LEVEL", 0);
    EXPECT_TRUE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 0);

    store->DeleteKey("Halvarin_SAVED_LEVEL");
    EXPECT_FALSE(store->HasKey("Halvarin_SAVED_LEVEL"));
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL", 1), 1);
    // Deleting is a write too and must be committed by the time the call returns.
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
    // WAL mode is recorded in the database file itself, so a fresh connection reports it without
    // having set it.
    EXPECT_EQ(raw.Column("PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // The last number is the column's place in the primary key: 1 for key, and 0 for value, which
    // is not part of it.
    EXPECT_EQ(raw.Column("SELECT name || ' ' || type || ' ' || pk FROM pragma_table_info('kv') ORDER BY cid"),
              (std::vector<std::string>{"key TEXT 1", "value INTEGER 0"}));
    EXPECT_EQ(raw.Column("SELECT key || '=' || value || ' ' || typeof(value) FROM kv ORDER BY key"),
              (std::vector<std::string>{"SFX=-1 integer", "TOTALCURRENCY=250 integer"}));
}

TEST_F(StoreTest, KeepsTheExtremesOfTheIntegerRange) {
    auto store = Store::Open(dir);
    for (int value : {std::numeric_limits<int>::min(), -1, std::numeric_limits<int>::max()}) {
        store->SetInt("edge", value);
        // Opened while the first instance is still alive, so the value has to come through the
        // file. The default of 42 is none of the tested values and would give away a missing key.
        auto reopened = Store::Open(dir);
        EXPECT_EQ(reopened->GetInt("edge", 42), value);
    }
}

// Neither instance may answer from values it remembered earlier: each read has to notice what the
// other has committed since.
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
    // The parent has no store open at this point, so the child doesn't inherit a SQLite connection
    // across the fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Never closed: the value must already be on disk when the process vanishes.
        Store* store = Store::Open(dir).release();
        store->SetInt("Halvarin_SAVED_LEVEL", 12);
        // _exit skips destructors and exit handlers, so nothing gets a last chance to flush. The
        // status carries the child's own check to the parent, since an EXPECT failing in the child
        // would not be counted there.
        _exit(store->GetInt("Halvarin_SAVED_LEVEL") == 12 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    // Opening after such an end has to be silent: a journal left behind is normal and not a sign
    // of damage.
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
        // Each key gets its own value, so two keys taken for one another would show: "key" holds
        // 107 and "KEY" holds 108.
        for (std::size_t i = 0; i < keys.size(); ++i) store->SetInt(keys[i], static_cast<int>(i) + 100);
        // "it" would be found if "it's" were cut at its quote, and "Key" if the comparison ignored
        // case.
        EXPECT_FALSE(store->HasKey("it"));
        EXPECT_FALSE(store->HasKey("Key"));
    }
    auto store = Store::Open(dir);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_TRUE(store->HasKey(keys[i])) << keys[i];
        EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i) + 100) << keys[i];
    }
    // Spliced into the SQL as text, this key would make the condition true for every row. Bound as
    // a value it removes one row, and 11 of the 12 keys remain.
    store->DeleteKey("' OR '1'='1");
    EXPECT_FALSE(store->HasKey("' OR '1'='1"));
    EXPECT_TRUE(store->HasKey("it's"));
    RawDb raw(SavePath());
    EXPECT_EQ(raw.Column("SELECT count(*) FROM kv"),
              std::vector<std::string>{std::to_string(keys.size() - 1)});
}

TEST_F(StoreTest, ValuesWrittenByOtherToolsReadClampedOrAsAbsent) {
    // The temporary is destroyed at once; it is here to create the file and its kv table for the
    // raw inserts.
    Store::Open(dir);
    {
        RawDb raw(SavePath());
        // The value column has INTEGER affinity, so SQLite turns '12' into the number 12 on
        // insert, while 2.6, 'abc' and the blob keep their own types.
        raw.Exec(
            "INSERT INTO kv VALUES ('huge', 1099511627776), ('tiny', -1099511627776), "
            "('max', 2147483647), ('min', -2147483648), ('real', 2.6), ('hugeReal', 1e300), "
            "('digits', '12'), ('word', 'abc'), ('nothing', NULL), ('blob', x'00ff')");
    }
    auto store = Store::Open(dir);
    struct Case {
        const char* key;
        // No value means the row exists but must read as absent: GetInt gives the default and
        // HasKey says false.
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
        // The second round shows that an unreadable value is reported once per key and not once
        // per read: "word" is looked up four times and must appear in one message.
        for (int round = 0; round < 2; ++round) {
            for (const Case& c : cases) {
                EXPECT_EQ(store->GetInt(c.key, -7), c.expected.value_or(-7)) << c.key;
                EXPECT_EQ(store->HasKey(c.key), c.expected.has_value()) << c.key;
            }
        }
    });
    EXPECT_EQ(Occurrences(messages, "\"word\""), 1) << messages;
    EXPECT_EQ(Occurrences(messages, "\"nothing\""), 1) << messages;
    // Clamping a number that is out of range is done without a message.
    EXPECT_EQ(Occurrences(messages, "\"huge\""), 0) << messages;

    // An unreadable row doesn't block its key; a normal write replaces it.
    store->SetInt("word", 5);
    EXPECT_EQ(store->GetInt("word"), 5);
}

// The writes of 300 races (each game over with its coins, each claim, a purchase now and then): the journal
// is folded into the file every few pages and never grows past its cap.
TEST_F(StoreTest, TheJournalStaysUnderItsCapOverThreeHundredRaces) {
    std::unique_ptr<Store> store = Store::Open(dir);
    std::uintmax_t largest = 0;
    // file_size throws when the file is missing, so the journal has to exist at each call, which
    // it does while the store is open after a write.
    auto measure = [&] { largest = std::max(largest, fs::file_size(dir / "save.sqlite-wal")); };
    for (int race = 1; race <= 300; ++race) {
        {
            Store::Transaction gameOver(*store);
            store->SetInt("Halvarin_SAVED_LEVEL", race + 1);
            store->SetInt("Halvarin_Unclaimed_Coins", 40 + race % 30);
        }
        measure();
        {
            // The total is read and written inside the same transaction that deletes the unclaimed
            // coins, so no commit can hold the coins twice or not at all. In race 1 that moves 41
            // coins.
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
    // Without this the cap check would also pass if the journal had never been written to.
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
        // This object is never destroyed in the child, because every way out is _exit. The
        // transaction is therefore still open when the process ends.
        Store::Transaction payment(*store);
        store->SetInt("Halvarin_Paid_Spin", 1);
        store->SetInt("TOTALCURRENCY", 400);
        if (store->GetInt("TOTALCURRENCY") != 400 || !store->HasKey("Halvarin_Paid_Spin")) _exit(1);
        {
            // The end of an inner transaction must not commit; its write waits for the outer one.
            Store::Transaction nested(*store);
            store->SetInt("other", 1);
        }
        // A separate connection sees committed rows only, so it must count just the TOTALCURRENCY
        // row saved before the fork. A count of 3 would mean that the inner scope had saved
        // everything.
        _exit(RawDb(SavePath()).Column("SELECT count(*) FROM kv")[0] == "1" ? 0 : 2);  // killed here
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a read inside missed a write, 2: a write was saved early";
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 900);
    EXPECT_FALSE(store->HasKey("Halvarin_Paid_Spin"));
    {
        // The same payment again, but this time the scope ends normally and both writes are
        // committed.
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
        // SetCurrent hands back the store it replaces. Each test thus starts with none chosen, and
        // the earlier one is kept for TearDown.
        previous = Store::SetCurrent(nullptr);
    }
    void TearDown() override {
        // Comes before the folder is removed: the test's own store is handed back here, and the
        // discarded result destroys it while its files still exist.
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
    // Destroys the store, so the reference taken above must not be used from here on.
    Store::SetCurrent(nullptr);
    EXPECT_EQ(Store::Open(dir)->GetInt("TOTALCURRENCY"), 77);
}

TEST_F(CurrentStoreTest, SetCurrentSwapsAndHandsBackThePreviousStore) {
    auto swapped = Store::OpenInMemory();
    // Kept to compare identity later, since the unique_ptr is empty once it has been moved into
    // SetCurrent.
    Store* raw = swapped.get();
    EXPECT_EQ(Store::SetCurrent(std::move(swapped)), nullptr);
    Store::Current().SetInt("SFX", 0);
    std::unique_ptr<Store> back = Store::SetCurrent(Store::OpenInMemory());
    EXPECT_EQ(back.get(), raw);
    EXPECT_EQ(back->GetInt("SFX", 1), 0);
    // Each in-memory store is separate, so the new one knows nothing of the key written to the
    // first.
    EXPECT_FALSE(Store::Current().HasKey("SFX"));
}

TEST_F(CurrentStoreTest, WithNoneChosenTheCurrentStoreLivesInMemoryAndSaysSoOnce) {
    // Current is called twice inside the capture, yet the notice may appear once.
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
            // An unset variable is kept as nullopt, so that TearDown unsets it again instead of
            // leaving it set but empty.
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
    // An absolute XDG_DATA_HOME wins. A relative one is ignored, so "relative/data" falls back to
    // the folder under HOME.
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
        // A journal or index file may be left from the store above, and a folder can't be created
        // under a name in use. Removing a missing file is no error.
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

        // With the folder in the way this write stays in memory: reads see 400 while the file
        // keeps 340, and the store has to admit the difference.
        store->SetInt("TOTALCURRENCY", 400);
        EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 400);
        EXPECT_TRUE(store->HasUnsavedChanges());
        std::string lost = store->UnsavedReport();
        EXPECT_NE(lost.find("\"TOTALCURRENCY\" = 400"), std::string::npos) << lost;
        EXPECT_NE(lost.find(SavePath().string()), std::string::npos) << lost;
        // Must follow UnsavedReport: once the loss has been reported, the destructor stays silent
        // about it.
        EXPECT_EQ(StderrOf([&] { store.reset(); }), "") << "the loss was said twice";

        // Compared inside EXPECT_TRUE so that a mismatch doesn't print the whole binary file.
        EXPECT_TRUE(ReadBytes(SavePath()) == original);
        EXPECT_FALSE(fs::exists(Aside(1)));
        fs::remove(inTheWay);
        // With the way clear, the file opens normally and still holds 340; the 400 is gone.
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
    // A scratch copy never reaches a file, so its changes don't count as unsaved.
    EXPECT_FALSE(scratch->HasUnsavedChanges());
    EXPECT_EQ(store->GetInt("Halvarin_SAVED_LEVEL"), 5);
    EXPECT_EQ(store->GetInt("TOTALCURRENCY"), 77);
    // Closed and opened again to show that the file, too, kept its value while the copy was
    // changed.
    store.reset();
    EXPECT_EQ(Store::Open(dir)->GetInt("Halvarin_SAVED_LEVEL"), 5);
}
