#include "platform/store/Store.h"

#include "platform/store/StoreInternal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace platform {

namespace {

// Whether the disk holding `folder` has next to no room left: a write that failed there failed for that.
bool DiskFull(const fs::path& folder) {
    struct statvfs info {};
    if (folder.empty() || ::statvfs(folder.c_str(), &info) != 0) return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize; widening first
    // keeps the product from overflowing a narrower type.
    return static_cast<unsigned long long>(info.f_bavail) * info.f_frsize <
           static_cast<unsigned long long>(Store::JournalLimitBytes);
}

// A test hook: with STACKWOOD_KILL_AT_SAVE=N the process kills itself just before its N-th commit to a save
// file, as a power cut or a killed process would stop it there.
void KillPoint() {
    // Read once, at the first commit. An unset variable or text without a leading number gives 0,
    // which turns the hook off.
    static const long killAt = [] {
        const char* value = std::getenv("STACKWOOD_KILL_AT_SAVE");
        return value ? std::strtol(value, nullptr, 10) : 0L;
    }();
    // The count is shared by all stores in the process, and the second attempt within one Flush
    // counts too.
    static long commits = 0;
    if (killAt > 0 && ++commits == killAt) ::raise(SIGKILL);
}

std::unique_ptr<Store>& CurrentSlot() {
    static std::unique_ptr<Store> current;
    return current;
}

}  // namespace

namespace store_detail {

void Report(const std::string& message) { std::fprintf(stderr, "stackwood: %s\n", message.c_str()); }

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

std::string ErrorText(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// What went wrong with the last statement on `db`, a full disk named as such whatever SQLite calls it.
std::string Problem(sqlite3* db, const fs::path& folder) {
    if (db) {
        // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778
        // & 0xff is 10, SQLITE_IOERR.
        const int rc = sqlite3_extended_errcode(db);
        const bool ioError = (rc & 0xff) == SQLITE_IOERR || (rc & 0xff) == SQLITE_CANTOPEN;
        if ((rc & 0xff) == SQLITE_FULL || sqlite3_system_errno(db) == ENOSPC || (ioError && DiskFull(folder)))
            return "the disk is full";
    }
    return ErrorText(db);
}

bool IsLock(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    return fs::path(path.string() + std::string(suffix));
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing. A path that cannot be examined counts as absent.
    return fs::exists(fs::symlink_status(path, ec));
}

int ClampToInt(std::int64_t value) {
    // A stored 3000000000 comes out as 2147483647 rather than wrapping to a negative number.
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Runs one statement that returns at most a text row; the row's first column lands in `firstColumn`.
int RunStatement(sqlite3* db, const char* sql, std::string* firstColumn) {
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW && firstColumn) {
        // Copied before the next step, which would invalidate SQLite's text pointer. A NULL column
        // gives an empty string; with no row at all, firstColumn stays untouched.
        const unsigned char* text = sqlite3_column_text(statement, 0);
        *firstColumn = text ? reinterpret_cast<const char*>(text) : "";
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    // A finished statement is reported as SQLITE_OK, so callers compare against one success code
    // for preparing and running alike.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace store_detail

using namespace store_detail;

std::unique_ptr<Store> Store::OpenInMemory() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI,
                        nullptr) != SQLITE_OK ||
        RunStatement(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER)") != SQLITE_OK) {
        // Only an exhausted process gets here; there is nothing sensible left to run on.
        Report("cannot create an in-memory store: " + ErrorText(db));
        std::abort();
    }
    return std::unique_ptr<Store>(new Store(db, {}, {}));
}

std::unique_ptr<Store> Store::StandIn(const fs::path& file, const fs::path& dataDir) {
    std::unique_ptr<Store> store = OpenInMemory();
    // A non-empty m_standsInFor is what makes Flush try Reopen instead of committing to the
    // in-memory table.
    store->m_standsInFor = file;
    store->m_dataDir = dataDir;
    return store;
}

std::unique_ptr<Store> Store::ScratchCopy() const {
    std::unique_ptr<Store> copy = OpenInMemory();
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT key, value FROM kv", -1, &rows, nullptr) == SQLITE_OK) {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(copy->m_db, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)", -1, &insert,
                           nullptr);
        // If preparing the insert failed, the pointer is null, the loop is skipped and the copy
        // starts without the stored rows.
        while (insert && sqlite3_step(rows) == SQLITE_ROW) {
            sqlite3_bind_value(insert, 1, sqlite3_column_value(rows, 0));
            sqlite3_bind_value(insert, 2, sqlite3_column_value(rows, 1));
            sqlite3_step(insert);
            // The statement must be reset before the next row's values can be bound to it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    sqlite3_finalize(rows);
    // Unsaved changes are newer than the rows, so they go in last. The copy has no file to stand
    // in for, so these writes land in its own memory.
    for (const auto& [key, value] : m_unsaved) {
        if (value)
            copy->SetInt(key, *value);
        else
            copy->DeleteKey(key);
    }
    return copy;
}

Store& Store::Current() {
    std::unique_ptr<Store>& current = CurrentSlot();
    if (!current) {
        Report("no data folder was chosen; progress is kept in memory only and is lost when the game closes");
        current = OpenInMemory();
    }
    return *current;
}

Store& Store::UseDataDir(const fs::path& dataDir) {
    // The old store is destroyed only after Open has returned. References taken from Current
    // before this call are then invalid.
    CurrentSlot() = Open(dataDir);
    return *CurrentSlot();
}

// The caller receives the previous store and owns it. Passing null empties the slot, and the next
// Current call creates an in-memory store.
std::unique_ptr<Store> Store::SetCurrent(std::unique_ptr<Store> store) {
    return std::exchange(CurrentSlot(), std::move(store));
}

Store::Store(sqlite3* db, fs::path dataDir, fs::path path)
    : m_db(db), m_dataDir(std::move(dataDir)), m_path(std::move(path)) {
    // Device and inode identify the file itself, so FileStillThere can later tell it from another
    // file put at the same path.
    struct stat info {};
    if (!m_path.empty() && ::stat(m_path.c_str(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
}

Store::~Store() {
    // UnsavedReport makes a last attempt to save, so it has to run while the database is still
    // open. The folder lock is released last, after the connection has closed.
    if (!m_lossReported)
        if (std::string lost = UnsavedReport(); !lost.empty()) Report(lost);
    sqlite3_close(m_db);
    if (m_folderLock >= 0) UnlockFolder(m_folderLock);
}

Store::Transaction::Transaction(Store& store) : m_store(store) { ++m_store.m_transactions; }

Store::Transaction::Transaction() : Transaction(Store::Current()) {}

Store::Transaction::~Transaction() {
    // Only the outermost scope saves: two nested scopes raise the count to 2, the inner end lowers
    // it to 1 without writing, and the outer end reaches 0 and flushes.
    if (--m_store.m_transactions == 0 && !m_store.m_unsaved.empty()) m_store.Flush();
}

std::string Store::UnsavedReport() {
    if (m_unsaved.empty() || Flush()) return {};
    std::string lost;
    for (const auto& [key, value] : m_unsaved)
        lost += "\n  \"" + key + "\" = " + (value ? std::to_string(*value) : "(deleted)");
    // The caller now has the text of the loss, so the destructor neither tries again nor reports
    // it twice.
    m_lossReported = true;
    return std::to_string(m_unsaved.size()) + " change(s) could not be saved to " +
           Quoted(m_path.empty() ? m_standsInFor : m_path) + ":" + lost;
}

int Store::GetInt(std::string_view key, int defaultValue) const {
    // A pending deletion is an entry without a value: it yields the default even while the old row
    // is still in the table.
    if (auto pending = m_unsaved.find(key); pending != m_unsaved.end())
        return pending->second.value_or(defaultValue);
    std::optional<std::int64_t> stored = Read(key);
    return stored ? ClampToInt(*stored) : defaultValue;
}

bool Store::HasKey(std::string_view key) const {
    if (auto pending = m_unsaved.find(key); pending != m_unsaved.end()) return pending->second.has_value();
    return Read(key).has_value();
}

void Store::SetInt(std::string_view key, int value) { Write(key, value); }

void Store::DeleteKey(std::string_view key) { Write(key, std::nullopt); }

std::optional<std::int64_t> Store::Read(std::string_view key) const {
    sqlite3_stmt* statement = nullptr;
    // Never through the index: a damaged index would hide a key that the table holds.
    int rc =
        sqlite3_prepare_v2(m_db, "SELECT value FROM kv NOT INDEXED WHERE key = ?1", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        // The length is passed because a string_view need not end in a zero byte; SQLITE_TRANSIENT
        // makes SQLite take its own copy.
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(statement);
    }
    std::optional<std::int64_t> result;
    bool badValue = false;
    if (rc == SQLITE_ROW) {
        switch (sqlite3_column_type(statement, 0)) {
            case SQLITE_INTEGER:
                result = sqlite3_column_int64(statement, 0);
                break;
            case SQLITE_FLOAT: {
                // Halves round away from zero: 2.5 reads as 3 and -2.5 as -3.
                double value = std::round(sqlite3_column_double(statement, 0));
                result = static_cast<std::int64_t>(std::clamp<double>(value, std::numeric_limits<int>::min(),
                                                                      std::numeric_limits<int>::max()));
                break;
            }
            default:
                badValue = true;
                break;
        }
    } else if (rc != SQLITE_DONE && !m_readFailureReported) {
        m_readFailureReported = true;
        Report("cannot read from " + Quoted(m_path) + " (" + ErrorText(m_db) +
               "); keys that cannot be read count as absent");
    }
    sqlite3_finalize(statement);
    // emplace succeeds only the first time a key is added, which limits the message to once per
    // key.
    if (badValue && m_badValueReported.emplace(key).second) {
        Report("the save file " + Quoted(m_path) + " holds something other than a number under the key \"" +
               std::string(key) + "\"; it reads as absent");
    }
    return result;
}

bool Store::FileStillThere() const {
    if (m_path.empty()) return true;
    struct stat info {};
    // An open connection can go on writing to a file that was deleted or replaced, and those
    // writes would be lost. Comparing the path's current identity catches both cases.
    return ::stat(m_path.c_str(), &info) == 0 && info.st_dev == m_device && info.st_ino == m_inode;
}

void Store::Write(std::string_view key, std::optional<int> value) {
    // Only the latest change per key is kept: setting 1 and then 2 inside a transaction writes
    // just 2.
    m_unsaved.insert_or_assign(std::string(key), value);
    if (m_transactions == 0) Flush();
}

bool Store::Reopen() {
    if (!m_reopenable || m_inUse) return false;
    OpenResult opened = OpenChecked(m_standsInFor);
    if (opened.outcome != OpenOutcome::Ready) {
        // An attempt that is not Ready may still hand over an open connection, which has to be
        // closed here.
        if (opened.db) sqlite3_close(opened.db);
        return false;
    }
    sqlite3_close(m_db);
    m_db = opened.db;
    m_path = std::exchange(m_standsInFor, {});
    m_reopenable = false;
    struct stat info {};
    if (::stat(m_path.c_str(), &info) == 0) {
        m_device = info.st_dev;
        m_inode = info.st_ino;
    }
    m_writeFailureReported = true;  // the flush that follows says that saving works again
    return true;
}

// Saves every kept change in one transaction, so a write that works again also saves the earlier ones.
bool Store::Flush() {
    // A stand-in says why when it is opened; it takes its file over as soon as the file can be used.
    if (!m_standsInFor.empty() && !Reopen()) return false;
    if (!FileStillThere()) {
        ReportWriteFailure("the file was removed or replaced while the game ran");
        return false;
    }
    std::string reason;
    int rc = Commit(reason);
    if (rc != SQLITE_OK && !IsLock(rc)) {
        // The journal may hold the room the write needs: fold it into the file, cut it back, try again.
        RunStatement(m_db, "PRAGMA wal_checkpoint(TRUNCATE)");
        rc = Commit(reason);
    }
    if (rc != SQLITE_OK) {
        ReportWriteFailure(reason);
        return false;
    }
    if (m_writeFailureReported) {
        Report("saving to " + Quoted(m_path) + " works again; the changes kept in memory are saved");
        m_writeFailureReported = false;
    }
    // Cleared only after a successful commit; clearing earlier would lose the changes when a write
    // fails.
    m_unsaved.clear();
    return true;
}

int Store::Commit(std::string& reason) {
    // IMMEDIATE takes the write lock at the start, so a file locked by another writer fails here,
    // before a row is touched.
    bool ok = RunStatement(m_db, "BEGIN IMMEDIATE") == SQLITE_OK;
    for (auto pending = m_unsaved.begin(); ok && pending != m_unsaved.end(); ++pending)
        ok = ExecuteWrite(pending->first, pending->second);
    if (ok) {
        KillPoint();
        ok = RunStatement(m_db, "COMMIT") == SQLITE_OK;
    }
    if (ok) return SQLITE_OK;
    // The reason and code are read before ROLLBACK, which would overwrite the connection's error
    // state.
    reason = Problem(m_db, m_dataDir);
    const int rc = sqlite3_extended_errcode(m_db);
    RunStatement(m_db, "ROLLBACK");
    // A failure must not come back as SQLITE_OK, or Flush would discard the unsaved changes.
    return rc == SQLITE_OK ? SQLITE_ERROR : rc;
}

bool Store::ExecuteWrite(std::string_view key, std::optional<int> value) {
    // The row goes first, found by the table itself, and then comes back: a key is never stored twice, even
    // where a damaged index would not find it.
    for (const char* sql :
         {"DELETE FROM kv NOT INDEXED WHERE key = ?1", "INSERT INTO kv(key, value) VALUES(?1, ?2)"}) {
        // Without a value the change is a deletion, so the loop ends before the INSERT.
        if (!value && sql[0] == 'I') break;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK) return false;
        sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (value) sqlite3_bind_int64(statement, 2, *value);
        const int rc = sqlite3_step(statement);
        sqlite3_finalize(statement);
        // If the INSERT fails after the DELETE, Commit rolls back and the old row returns.
        if (rc != SQLITE_DONE) return false;
    }
    return true;
}

void Store::ReportWriteFailure(const std::string& reason) {
    // One message covers a run of failures; Flush clears the flag when a save succeeds, so a later
    // failure is reported again.
    if (m_writeFailureReported) return;
    m_writeFailureReported = true;
    Report("cannot save to " + Quoted(m_path) + " (" + reason +
           "); changes are kept in memory and saved as soon as writing works again");
}

}  // namespace platform
