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

/// `$XDG_DATA_HOME/stackwood`, else `$HOME/.local/share/stackwood`.
std::filesystem::path DefaultDataDir();

/// The persistent integer key-value store: `save.sqlite` in a data folder, one committed write per set.
/// Problems (a damaged file, a failed write) are reported once on standard error and never crash the game.
class Store {
public:
    static constexpr const char* FileName = "save.sqlite";

    /// Opens `dataDir/save.sqlite`, creating the folder and the file as needed. A damaged file is moved
    /// aside and replaced by a fresh one; if no file can be used at all the store lives in memory.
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
    static std::unique_ptr<Store> StandIn(const std::filesystem::path& file,
                                          const std::filesystem::path& dataDir = {});

    Store(sqlite3* db, std::filesystem::path dataDir, std::filesystem::path path);

    std::optional<std::int64_t> Read(std::string_view key) const;
    bool FileStillThere() const;
    void Write(std::string_view key, std::optional<int> value);
    bool Flush();
    bool ExecuteWrite(std::string_view key, std::optional<int> value);
    void ReportWriteFailure(const std::string& reason);

    sqlite3* m_db = nullptr;
    std::filesystem::path m_dataDir;
    std::filesystem::path m_path;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    // Writes the file refused, kept so reads still see them; an empty value marks a deleted key.
    std::map<std::string, std::optional<int>, std::less<>> m_unsaved;
    std::filesystem::path m_standsInFor;  // the save file a memory-only store takes the place of
    bool m_writeFailureReported = false;
    bool m_lossReported = false;
    mutable std::set<std::string, std::less<>> m_badValueReported;
    mutable bool m_readFailureReported = false;
};

}  // namespace platform
