#include "platform/store/Salvage.h"
#include "platform/store/SaveDamage.h"
#include "platform/store/Store.h"
#include "platform/store/StoreInternal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace platform {

using namespace store_detail;

// Only what SQLite itself finds wrong inside the file is damage. Anything else (a lock, a full disk, a
// permission, a companion file or folder in the way) is a trouble around the file, which stays where it is.
bool IsSaveDamage(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || rc == SQLITE_IOERR_SHORT_READ;
}

namespace {

// Long enough to ride out another instance's write, short enough not to freeze a frame for long.
constexpr int kBusyTimeoutMs = 250;
constexpr int kOpenBusyTimeoutMs = 2000;

// One game at a time on a data folder: an exclusive lock on the folder itself, taken once per process
// (stores of one process on one folder share it) and let go with the last of them.
struct FolderLock {
    dev_t device;
    ino_t inode;
    int fd;
    int users;
};

std::vector<FolderLock>& HeldFolderLocks() {
    static std::vector<FolderLock> held;
    return held;
}

enum class LockOutcome { Held, InUse, Unavailable };

LockOutcome LockFolder(const fs::path& dataDir, int& fd) {
    fd = ::open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        if (fd >= 0) ::close(fd);
        fd = -1;
        return LockOutcome::Unavailable;
    }
    for (FolderLock& lock : HeldFolderLocks()) {
        if (lock.device != info.st_dev || lock.inode != info.st_ino) continue;
        ::close(fd);
        fd = lock.fd;
        ++lock.users;
        return LockOutcome::Held;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        fd = -1;
        // A file system without locks cannot tell: the game plays on as it did before there were locks.
        return error == EWOULDBLOCK ? LockOutcome::InUse : LockOutcome::Unavailable;
    }
    HeldFolderLocks().push_back({info.st_dev, info.st_ino, fd, 1});
    return LockOutcome::Held;
}

constexpr std::string_view kCompanions[] = {"-wal", "-shm"};

OpenOutcome Classify(int rc) { return IsSaveDamage(rc) ? OpenOutcome::Damaged : OpenOutcome::Unusable; }

// Checks the table against `kv(key TEXT PRIMARY KEY, value INTEGER)`.
bool HasExpectedColumns(sqlite3* db, std::string& problem) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(kv)", -1, &statement, nullptr) != SQLITE_OK) {
        problem = ErrorText(db);
        return false;
    }
    bool key = false, value = false;
    int columns = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        ++columns;
        auto text = [&](int column) {
            const unsigned char* t = sqlite3_column_text(statement, column);
            std::string s = t ? reinterpret_cast<const char*>(t) : "";
            std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
            return s;
        };
        std::string name = text(1), type = text(2);
        int primaryKey = sqlite3_column_int(statement, 5);
        if (name == "KEY" && type == "TEXT" && primaryKey == 1) key = true;
        if (name == "VALUE" && type == "INTEGER" && primaryKey == 0) value = true;
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        problem = ErrorText(db);
        return false;
    }
    if (columns != 2 || !key || !value) {
        problem = "its kv table has other columns than (key TEXT PRIMARY KEY, value INTEGER)";
        return false;
    }
    return true;
}

// SQLite opens the journals of anything that looks like a database; garbage is caught before that.
std::string HeaderProblem(const fs::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::string("it cannot be read: ") + std::strerror(errno);
    char header[100];
    std::size_t read = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (read == 0) return {};
    static constexpr char kMagic[] = "SQLite format 3";
    if (read < sizeof kMagic || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return "it is not an SQLite database";
    if (read < sizeof header) return "its header is cut short";
    return {};
}

}  // namespace

namespace store_detail {

// Opens the file and makes sure it is a healthy store, creating the table in a new or empty file.
// Nothing is written to an existing file before it has passed every check, so a damaged one moves
// aside exactly as it was found.
OpenResult OpenChecked(const fs::path& path) {
    OpenResult result;
    auto fail = [&](OpenOutcome outcome, std::string problem) {
        if (result.db) sqlite3_close(result.db);
        result.db = nullptr;
        result.outcome = outcome;
        result.problem = std::move(problem);
        return result;
    };

    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (fs::exists(status)) {
        if (fs::is_directory(status)) return fail(OpenOutcome::Damaged, "it is a folder, not a save file");
        if (fs::is_symlink(status)) status = fs::status(path, ec);
        if (!fs::is_regular_file(status)) return fail(OpenOutcome::Damaged, "it is not a regular file");
        // A file the game may not read says nothing about its contents: it stays where it is.
        if (::access(path.c_str(), R_OK) != 0)
            return fail(OpenOutcome::Unusable, std::string("it cannot be read: ") + std::strerror(errno));
        if (std::string problem = HeaderProblem(path); !problem.empty())
            return fail(OpenOutcome::Damaged, problem);
    } else {
        // The index is rebuilt from the journal and an empty journal holds nothing: both can go.
        fs::path journal = WithSuffix(path, "-wal");
        std::uintmax_t journalSize = fs::file_size(journal, ec);
        if (!ec && journalSize > 0)
            return fail(OpenOutcome::Damaged,
                        "its journal " + Quoted(journal) + " is there but the file itself is missing");
        if (!ec) fs::remove(journal, ec);
        fs::remove(WithSuffix(path, "-shm"), ec);
    }

    int rc = sqlite3_open_v2(path.c_str(), &result.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(Classify(rc), Problem(result.db, path.parent_path()));
    sqlite3_extended_result_codes(result.db, 1);
    sqlite3_busy_timeout(result.db, kOpenBusyTimeoutMs);
    // Closing would otherwise fold the journal into a file that failed its checks.
    sqlite3_db_config(result.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The full check, index against table included: a save is a few pages, and an index that misses a key
    // would have the game store that key a second time.
    std::string check;
    rc = RunStatement(result.db, "PRAGMA integrity_check", &check);
    if (rc != SQLITE_OK) return fail(Classify(rc), Problem(result.db, path.parent_path()));
    if (check != "ok") return fail(OpenOutcome::Damaged, "integrity check failed: " + check);

    std::string kvType, otherObjects;
    rc = RunStatement(result.db, "SELECT type FROM sqlite_master WHERE name = 'kv'", &kvType);
    if (rc == SQLITE_OK)
        rc = RunStatement(result.db, "SELECT count(*) FROM sqlite_master WHERE name <> 'kv'", &otherObjects);
    if (rc != SQLITE_OK) return fail(Classify(rc), Problem(result.db, path.parent_path()));
    if (kvType.empty()) {
        if (otherObjects != "0") return fail(OpenOutcome::Damaged, "it holds other tables but no kv table");
        rc = RunStatement(result.db, "CREATE TABLE kv(key TEXT PRIMARY KEY, value INTEGER)");
        if (rc != SQLITE_OK) return fail(Classify(rc), Problem(result.db, path.parent_path()));
    } else if (kvType != "table") {
        return fail(OpenOutcome::Damaged, "its kv entry is a " + kvType + ", not a table");
    } else if (std::string problem; !HasExpectedColumns(result.db, problem)) {
        return fail(OpenOutcome::Damaged, problem);
    }

    std::string mode;
    rc = RunStatement(result.db, "PRAGMA journal_mode=WAL", &mode);
    if (rc != SQLITE_OK) return fail(Classify(rc), Problem(result.db, path.parent_path()));
    // With the WAL journal every commit survives a crash of the game; only a power cut may take the
    // last few back. Syncing the disk at each commit would stall the frames that count coins up.
    rc = RunStatement(result.db, "PRAGMA synchronous=NORMAL");
    if (rc != SQLITE_OK) return fail(Classify(rc), Problem(result.db, path.parent_path()));
    // The journal is folded into the file every few pages and then cut back, so it never takes more than a
    // few dozen kilobytes of a disk that may be nearly full.
    const std::string limit = "PRAGMA journal_size_limit=" + std::to_string(Store::JournalLimitBytes);
    rc = RunStatement(result.db, limit.c_str());
    if (rc == SQLITE_OK) rc = RunStatement(result.db, "PRAGMA wal_autocheckpoint=8");
    if (rc != SQLITE_OK) return fail(Classify(rc), Problem(result.db, path.parent_path()));
    // A journal index the game may not write opens fine and refuses every write later: find that out now.
    // A lock held by another program is a trouble of the moment and is left to the writes to ride out.
    rc = RunStatement(result.db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK) rc = RunStatement(result.db, "ROLLBACK");
    if (rc != SQLITE_OK && !IsLock(rc))
        return fail(OpenOutcome::Unusable, Problem(result.db, path.parent_path()));
    sqlite3_db_config(result.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_busy_timeout(result.db, kBusyTimeoutMs);
    return result;
}

void UnlockFolder(int fd) {
    std::vector<FolderLock>& held = HeldFolderLocks();
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (it->fd != fd) continue;
        if (--it->users == 0) {
            ::close(it->fd);
            held.erase(it);
        }
        return;
    }
}

// Percent-encodes a path for an SQLite file URI.
std::string FileUri(const fs::path& path, const char* query) {
    std::string uri = "file:";
    for (unsigned char ch : path.string()) {
        if (std::isalnum(ch) || std::strchr("/-_.~", ch)) {
            uri += static_cast<char>(ch);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", ch);
            uri += hex;
        }
    }
    return uri + "?" + query;
}

}  // namespace store_detail

namespace {

// Renames the file and its journals to `<file>.damaged-<n>` with the first n that is still free.
bool MoveAside(const fs::path& path, fs::path& aside, std::string& problem) {
    for (int n = 1;; ++n) {
        aside = WithSuffix(path, ".damaged-" + std::to_string(n));
        bool taken = Exists(aside);
        for (std::string_view suffix : kCompanions) taken = taken || Exists(WithSuffix(aside, suffix));
        if (!taken) break;
    }
    std::error_code ec;
    if (Exists(path)) {
        fs::rename(path, aside, ec);
        if (ec) {
            problem = ec.message();
            return false;
        }
    }
    // A stale journal left beside a fresh file would be replayed into it.
    for (std::string_view suffix : kCompanions) {
        if (!Exists(WithSuffix(path, suffix))) continue;
        fs::rename(WithSuffix(path, suffix), WithSuffix(aside, suffix), ec);
        if (ec) {
            problem = "moving " + Quoted(WithSuffix(path, suffix)) + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::string ErrnoText(int error) { return std::strerror(error); }

// What around the file keeps it from being opened for writing, with how to fix it; empty when nothing is
// found.
std::string InTheWay(const fs::path& dataDir, const fs::path& path) {
    for (std::string_view suffix : kCompanions) {
        fs::path companion = WithSuffix(path, suffix);
        std::error_code ec;
        fs::file_status status = fs::symlink_status(companion, ec);
        if (!fs::exists(status)) continue;
        if (fs::is_symlink(status)) status = fs::status(companion, ec);
        if (!fs::is_regular_file(status))
            return Quoted(companion) + " is " +
                   (fs::is_directory(status) ? "a folder" : "not a regular file") +
                   " where the game keeps its journal; move it out of the way";
        if (::access(companion.c_str(), R_OK | W_OK) != 0)
            return Quoted(companion) + " cannot be opened for writing (" + ErrnoText(errno) +
                   "); remove it or give it back to this user";
    }
    if (Exists(path) && ::access(path.c_str(), R_OK | W_OK) != 0)
        return "the save file cannot be opened for reading and writing (" + ErrnoText(errno) +
               "); give it back to this user or make it readable and writable";
    if (::access(dataDir.c_str(), W_OK | X_OK) != 0)
        return "the data folder " + Quoted(dataDir) + " cannot be written (" + ErrnoText(errno) +
               "); make it writable or choose another folder with --data-dir";
    return {};
}

// Copies the values of a file that cannot be used for writing into `memory`, without writing to the file or
// its journals: first read-only with the journal, then from the file alone. Returns the values copied, or -1.
int CopyValuesFrom(const fs::path& path, sqlite3* memory) {
    if (!Exists(path) || !HeaderProblem(path).empty()) return -1;
    for (const char* query : {"mode=ro", "immutable=1"}) {
        sqlite3_stmt* attach = nullptr;
        if (sqlite3_prepare_v2(memory, "ATTACH DATABASE ?1 AS disk", -1, &attach, nullptr) != SQLITE_OK)
            return -1;
        std::string uri = FileUri(path, query);
        sqlite3_bind_text(attach, 1, uri.c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(attach);
        sqlite3_finalize(attach);
        if (rc != SQLITE_DONE) continue;
        std::string copied;
        bool ok = RunStatement(memory, "INSERT INTO main.kv(key, value) SELECT key, value FROM disk.kv") ==
                      SQLITE_OK &&
                  RunStatement(memory, "SELECT count(*) FROM main.kv", &copied) == SQLITE_OK;
        RunStatement(memory, "DETACH DATABASE disk");
        if (ok) return std::atoi(copied.c_str());
        RunStatement(memory, "DELETE FROM main.kv");
    }
    return -1;
}

}  // namespace

fs::path DefaultDataDir() {
    // Relative values are to be ignored, as for every XDG variable.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "stackwood";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".local/share/stackwood";
    if (const passwd* user = getpwuid(getuid()); user && user->pw_dir && *user->pw_dir)
        return fs::path(user->pw_dir) / ".local/share/stackwood";
    return fs::path("stackwood-data");
}

std::unique_ptr<Store> Store::Open(const fs::path& dataDir) {
    std::error_code ec;
    if (dataDir.empty()) {
        Report("no data folder was given; progress is kept in memory only and is lost when the game closes");
        return OpenInMemory();
    }
    fs::create_directories(dataDir, ec);
    if (!fs::is_directory(dataDir)) {
        std::string reason = ec ? ec.message() : "it is not a folder";
        Report("cannot use the data folder " + Quoted(dataDir) + " (" + reason +
               "); progress is kept in memory only and is lost when the game closes");
        return StandIn(dataDir / FileName);
    }

    fs::path path = dataDir / FileName;
    int folderLock = -1;
    if (LockFolder(dataDir, folderLock) == LockOutcome::InUse) {
        std::unique_ptr<Store> store = StandIn(path, dataDir);
        store->m_inUse = true;
        CopyValuesFrom(path, store->m_db);
        Report("the data folder " + Quoted(dataDir) +
               " is in use by another game that is running; this one only reads its save and saves nothing");
        return store;
    }
    std::unique_ptr<Store> store = OpenHere(dataDir, path);
    store->m_folderLock = folderLock;
    return store;
}

std::unique_ptr<Store> Store::OpenHere(const fs::path& dataDir, const fs::path& path) {
    OpenResult opened = OpenChecked(path);
    SalvagedValues salvaged;
    std::string damage;
    if (opened.outcome == OpenOutcome::Damaged) {
        // Everything that can be read goes into the fresh save; the file itself moves aside as it was.
        salvaged = SalvageValues(path);
        fs::path aside;
        std::string problem;
        if (!MoveAside(path, aside, problem)) {
            Report("the save file " + Quoted(path) + " is damaged (" + opened.problem +
                   ") and could not be moved aside (" + problem +
                   "); it is left untouched and progress is kept in memory only");
            return StandIn(path, dataDir);
        }
        std::string moved = Exists(aside) ? "moved it to " + Quoted(aside)
                                          : "moved its journal to " + Quoted(WithSuffix(aside, "-wal"));
        damage = "the save file " + Quoted(path) + " is damaged (" + opened.problem + "); " + moved +
                 " and started a fresh save" + SalvageReport(salvaged);
        opened = OpenChecked(path);
        if (opened.outcome == OpenOutcome::Ready) {
            Report(damage);
            std::unique_ptr<Store> store(new Store(opened.db, dataDir, path));
            Transaction together(*store);
            for (const auto& [key, value] : salvaged.values) store->SetInt(key, ClampToInt(value));
            return store;
        }
    }
    if (opened.outcome != OpenOutcome::Ready) {
        // The file stays exactly as it is: say what is in the way and play on with what it holds.
        std::unique_ptr<Store> store = StandIn(path, dataDir);
        if (!damage.empty()) {
            Report(damage);
            Transaction together(*store);
            for (const auto& [key, value] : salvaged.values) store->SetInt(key, ClampToInt(value));
        }
        int values = damage.empty() ? CopyValuesFrom(path, store->m_db) : -1;
        std::error_code sizeError;
        // Holding all that the file held (or there being none yet), it may take the file over once it can.
        store->m_reopenable =
            !damage.empty() || values >= 0 || !Exists(path) || fs::file_size(path, sizeError) == 0;
        std::string way = InTheWay(dataDir, path);
        std::string playing =
            values > 0     ? "playing on with the " + std::to_string(values) + " value(s) read from it"
            : values == 0  ? "it holds no values yet"
            : Exists(path) ? "its values cannot be read either, so the game starts from scratch"
                           : "there is no save yet";
        Report("cannot use the save file " + Quoted(path) + " (" + opened.problem + ")" +
               (way.empty() ? std::string() : ": " + way) +
               (Exists(path) ? "; the file is left as it is; " : "; ") + playing +
               "; changes are kept in memory only and are lost when the game closes");
        return store;
    }
    return std::unique_ptr<Store>(new Store(opened.db, dataDir, path));
}

std::string Store::SalvageReport(const SalvagedValues& salvaged) {
    std::string kept;
    for (const auto& [key, value] : salvaged.values)
        kept += (kept.empty() ? "" : ", ") + ("\"" + key + "\" = ") + std::to_string(ClampToInt(value));
    std::string text = salvaged.values.empty() ? " with nothing of it: no value could be read back"
                                               : " with the " + std::to_string(salvaged.values.size()) +
                                                     " value(s) read back from it (" + kept + ")";
    std::string lost;
    if (salvaged.unreadableRecords > 0)
        lost = std::to_string(salvaged.unreadableRecords) + " damaged value(s) whose key cannot be told";
    if (salvaged.unreadablePages > 0)
        lost += (lost.empty() ? "" : " and ") + std::to_string(salvaged.unreadablePages) +
                " damaged page(s) whose values cannot be read";
    if (salvaged.tableReadWhole && lost.empty()) return text + "; nothing was lost";
    return text + "; lost: " + (lost.empty() ? "whatever the damaged part of the file held" : lost);
}
}  // namespace platform
