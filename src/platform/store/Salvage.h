#pragma once
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace platform {

/// What could be read back from a damaged save file.
struct SalvagedValues {
    /// Every key found, with the newest value found for it.
    std::map<std::string, std::int64_t, std::less<>> values;
    /// Records of the key-value table that were found but could not be read (a damaged cell, a value that
    /// is no number).
    int unreadableRecords = 0;
    /// Pages that should hold table records and could not be read at all (damaged or cut off).
    int unreadablePages = 0;
    /// Whether SQLite could read the whole table, so nothing at all was lost.
    bool tableReadWhole = false;
};

/// Reads the `kv(key TEXT, value INTEGER)` values of a save file that failed its checks, without writing to
/// it or its journal. First SQLite reads the table itself, row by row and never through its index (read-only
/// with the journal, then from the file alone); then every page of the file and of its journal's committed
/// frames is read as a table leaf, which finds the rows of pages SQLite can no longer reach. A key read by
/// SQLite keeps that value; the page scan only adds keys SQLite did not return.
SalvagedValues SalvageValues(const std::filesystem::path& file);

/// The page scan alone, over the bytes of a database file: the part of SalvageValues that needs no SQLite.
SalvagedValues ScanPages(const std::string& fileBytes, const std::string& journalBytes = {});

}  // namespace platform
