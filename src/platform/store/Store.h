#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

struct sqlite3;

namespace platform {
struct SalvagedValues;
}

namespace platform {

/// `$XDG_DATA_HOME/stackwood`, else `$HOME/.local/share/stackwood`.
std::filesystem::path DefaultDataDir();

/// The persistent integer key-value store: `save.sqlite` in a data folder, one committed write per set, or
/// one per Transaction for writes that belong together. One game at a time uses a data folder: a second one
/// gets a store that only reads (InUseByAnotherGame). Problems (a damaged file, a failed write, a full disk)
/// are reported once on standard error and never crash the game; a damaged file is salvaged into a fresh one.
class Store {
public:
    static constexpr const char* FileName = "save.sqlite";
    /// The journal is cut back to this size whenever it has been folded into the file.
    static constexpr long long JournalLimitBytes = 64LL * 1024;

    /// Writes that must be saved together: every write made while one is alive (on this store, from any
    /// code) is held and saved in one commit when the outermost one ends, so a kill leaves either all of
    /// them or none. Reads in between see the held writes.
    class Transaction {
    public:
        explicit Transaction(Store& store);
        /// On the current store.
        Transaction();
        ~Transaction();
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;

    private:
        Store& m_store;
    };

    /// Opens `dataDir/save.sqlite`, creating the folder and the file as needed. A damaged file is moved
    /// aside and replaced by a fresh one holding every value that could be read from it; if no file can be
    /// used at all the store lives in memory and opens the file as soon as it can be used. When another
    /// game uses the folder, the store holds the values read from the file and is marked InUseByAnotherGame.
    static std::unique_ptr<Store> Open(const std::filesystem::path& dataDir);
    /// A store that keeps nothing after the process ends (tests, or a data folder that cannot be used).
    static std::unique_ptr<Store> OpenInMemory();

    /// The store the game reads and writes. With none chosen it is a memory-only store, said once on stderr.
    static Store& Current();
    /// Opens the store of `dataDir` and makes it current.
    static Store& UseDataDir(const std::filesystem::path& dataDir);
    /// Makes `store` current (null drops the current one) and hands back the previous one.
    static std::unique_ptr<Store> SetCurrent(std::unique_ptr<Store> store);

    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    /// The stored value, or `defaultValue` when the key is absent. Values beyond 32 bits read clamped.
    int GetInt(std::string_view key, int defaultValue = 0) const;
    bool HasKey(std::string_view key) const;
    void SetInt(std::string_view key, int value);
    void DeleteKey(std::string_view key);

    /// The database file; empty for a memory-only store.
    const std::filesystem::path& Path() const { return m_path; }
    /// The data folder; empty for a memory-only store, except one standing in for a save file it could not
    /// use in a folder that is there.
    const std::filesystem::path& DataDir() const { return m_dataDir; }
    bool IsPersistent() const { return !m_path.empty(); }
    /// True when another running game had this data folder when the store was opened; nothing written to
    /// this store is saved then.
    bool InUseByAnotherGame() const { return m_inUse; }
    /// True while some writes are kept in memory only because the file could not take them, or because the
    /// store stands in memory for a save file that could not be used.
    bool HasUnsavedChanges() const { return !m_unsaved.empty(); }
    /// Tries once more to save; when changes are still unsaved, names each one (and the destructor stays
    /// quiet about them). Empty when everything is saved.
    std::string UnsavedReport();

    /// A memory-only store holding the same values: simulations play on it and leave the save as it was.
    std::unique_ptr<Store> ScratchCopy() const;

private:
    /// A memory-only store for a save file that could not be used; what is written to it counts as unsaved.
    /// Opens the file in a folder this game holds: checked, salvaged into a fresh one when damaged.
    static std::unique_ptr<Store> OpenHere(const std::filesystem::path& dataDir,
                                           const std::filesystem::path& path);
    static std::string SalvageReport(const SalvagedValues& salvaged);
    static std::unique_ptr<Store> StandIn(const std::filesystem::path& file,
                                          const std::filesystem::path& dataDir = {});

    Store(sqlite3* db, std::filesystem::path dataDir, std::filesystem::path path);

    std::optional<std::int64_t> Read(std::string_view key) const;
    bool FileStillThere() const;
    void Write(std::string_view key, std::optional<int> value);
    bool Flush();
    /// Writes the kept changes in one transaction; SQLITE_OK, or the failing code with `reason` said.
    int Commit(std::string& reason);
    bool ExecuteWrite(std::string_view key, std::optional<int> value);
    void ReportWriteFailure(const std::string& reason);
    /// A stand-in whose file could not be used tries to open it again; true once the store is on the file.
    bool Reopen();

    sqlite3* m_db = nullptr;
    std::filesystem::path m_dataDir;
    std::filesystem::path m_path;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    // Writes the file refused, kept so reads still see them; an empty value marks a deleted key.
    std::map<std::string, std::optional<int>, std::less<>> m_unsaved;
    std::filesystem::path m_standsInFor;  // the save file a memory-only store takes the place of
    bool m_reopenable = false;  // a stand-in that holds all the file held: it may take the file over later
    bool m_inUse = false;
    int m_folderLock = -1;  // the data folder's lock, held while this store lives
    int m_transactions = 0;
    bool m_writeFailureReported = false;
    bool m_lossReported = false;
    mutable std::set<std::string, std::less<>> m_badValueReported;
    mutable bool m_readFailureReported = false;
};

}  // namespace platform
