#include "platform/store/Salvage.h"

#include "platform/store/StoreInternal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace platform {
namespace {

// A save holds a few kilobytes; anything far larger is read only this far.
constexpr std::size_t kMaxBytes = 64u << 20;

constexpr std::uint8_t kTableLeaf = 0x0d;
constexpr std::uint8_t kPageTypes[] = {0x02, 0x05, 0x0a, 0x0d};

std::uint32_t Big16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
std::uint32_t Big32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

/// A bounded view of bytes; every read checks it stays inside.
struct Bytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// SQLite's varint: up to eight bytes of seven bits, then a ninth of eight.
bool Varint(Bytes b, std::size_t& at, std::uint64_t& value) {
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= b.size) return false;
        const std::uint8_t byte = b.data[at++];
        if (i == 8) {
            value = (value << 8) | byte;
            return true;
        }
        value = (value << 7) | (byte & 0x7f);
        if (!(byte & 0x80)) return true;
    }
    return true;
}

std::size_t SerialSize(std::uint64_t type) {
    static constexpr std::size_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
    if (type < 10) return kSizes[type];
    if (type < 12) return std::numeric_limits<std::size_t>::max();  // reserved: never in a sound file
    return static_cast<std::size_t>((type - 12) / 2);
}

enum class Cell { Value, NoNumber, OtherTable, Damaged };

// One cell of a table leaf page: a record of exactly (text, number) is a key-value row.
Cell ReadCell(Bytes page, std::size_t at, std::size_t usable, std::string& key, std::int64_t& value,
              std::uint64_t& rowid) {
    std::uint64_t payload = 0;
    if (!Varint(page, at, payload) || !Varint(page, at, rowid)) return Cell::Damaged;
    // A payload too large to sit on its page goes on overflow pages: no row of this table is that long.
    if (payload > usable - 35 || at + payload > std::min(page.size, usable)) return Cell::Damaged;
    const Bytes record{page.data + at, static_cast<std::size_t>(payload)};
    std::size_t cursor = 0;
    std::uint64_t headerSize = 0;
    if (!Varint(record, cursor, headerSize) || headerSize > record.size || headerSize < cursor)
        return Cell::Damaged;
    std::vector<std::uint64_t> types;
    while (cursor < headerSize) {
        std::uint64_t type = 0;
        if (!Varint(record, cursor, type) || types.size() > 64) return Cell::Damaged;
        types.push_back(type);
    }
    if (cursor != headerSize) return Cell::Damaged;
    std::size_t body = static_cast<std::size_t>(headerSize);
    std::size_t total = body;
    for (std::uint64_t type : types) {
        const std::size_t size = SerialSize(type);
        if (size > record.size) return Cell::Damaged;
        total += size;
    }
    if (total != record.size) return Cell::Damaged;
    if (types.size() != 2 || types[0] < 13 || types[0] % 2 == 0) return Cell::OtherTable;
    const std::size_t keyLength = SerialSize(types[0]);
    key.assign(reinterpret_cast<const char*>(record.data + body), keyLength);
    body += keyLength;
    const std::uint64_t type = types[1];
    if (type == 8 || type == 9) {
        value = static_cast<std::int64_t>(type - 8);
        return Cell::Value;
    }
    if (type >= 1 && type <= 7) {
        std::uint64_t bits = 0;
        const std::size_t size = SerialSize(type);
        for (std::size_t i = 0; i < size; ++i) bits = (bits << 8) | record.data[body + i];
        if (type == 7) {
            double real = 0;
            std::memcpy(&real, &bits, sizeof real);
            if (!std::isfinite(real)) return Cell::NoNumber;
            real = std::round(
                std::clamp<double>(real, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
            value = static_cast<std::int64_t>(real);
            return Cell::Value;
        }
        // Sign-extend the big-endian two's complement integer of `size` bytes.
        if (size == 0 || size >= 8) {
            value = static_cast<std::int64_t>(bits);
        } else {
            const unsigned shift = static_cast<unsigned>(64 - 8 * size);
            value = static_cast<std::int64_t>(bits << shift) >> shift;
        }
        return Cell::Value;
    }
    return Cell::NoNumber;
}

struct Scan {
    SalvagedValues found;
    std::map<std::string, std::uint64_t, std::less<>> rowids;
};

Scan ScanWithPageSize(const std::string& file, const std::string& journal, std::size_t pageSize,
                      std::size_t reserved) {
    Scan scan;
    if (reserved >= pageSize / 2) reserved = 0;
    const std::size_t usable = pageSize - reserved;
    const auto* fileData = reinterpret_cast<const std::uint8_t*>(file.data());
    std::map<std::uint32_t, Bytes> pages;
    for (std::size_t offset = 0, number = 1; offset < file.size(); offset += pageSize, ++number)
        pages[static_cast<std::uint32_t>(number)] = {fileData + offset,
                                                     std::min(pageSize, file.size() - offset)};

    // The journal's committed frames are newer than the file's pages: each replaces its page.
    const auto* journalData = reinterpret_cast<const std::uint8_t*>(journal.data());
    if (journal.size() >= 32 && (Big32(journalData) & 0xfffffffe) == 0x377f0682 &&
        Big32(journalData + 8) == pageSize) {
        const std::uint32_t salt1 = Big32(journalData + 16), salt2 = Big32(journalData + 20);
        std::vector<std::pair<std::uint32_t, Bytes>> pending;
        for (std::size_t at = 32; at + 24 + pageSize <= journal.size(); at += 24 + pageSize) {
            const std::uint8_t* frame = journalData + at;
            if (Big32(frame + 8) != salt1 || Big32(frame + 12) != salt2) break;
            pending.emplace_back(Big32(frame), Bytes{frame + 24, pageSize});
            if (Big32(frame + 4) != 0) {  // a commit: its frames and the earlier ones hold
                for (const auto& [number, bytes] : pending)
                    if (number != 0) pages[number] = bytes;
                pending.clear();
            }
        }
    }

    // Pages on the free list hold old rows that were moved or deleted: they are not the save.
    std::set<std::uint32_t> free;
    if (auto first = pages.find(1); first != pages.end() && first->second.size >= 100) {
        std::uint32_t trunk = Big32(first->second.data + 32);
        while (trunk != 0 && free.size() < pages.size() && free.insert(trunk).second) {
            auto page = pages.find(trunk);
            if (page == pages.end() || page->second.size < 8) break;
            const std::uint32_t leaves = Big32(page->second.data + 4);
            for (std::uint32_t i = 0; i < leaves && 8 + 4 * (i + 1) <= page->second.size; ++i)
                free.insert(Big32(page->second.data + 8 + 4 * std::size_t{i}));
            trunk = Big32(page->second.data);
        }
    }

    for (const auto& [number, page] : pages) {
        if (free.count(number)) continue;
        const std::size_t header = number == 1 ? 100 : 0;
        if (page.size < header + 8) {
            if (page.size > header) ++scan.found.unreadablePages;
            continue;
        }
        const std::uint8_t type = page.data[header];
        // A page of another kind is left alone; one whose kind was damaged is read as a leaf all the same.
        const bool known =
            std::find(std::begin(kPageTypes), std::end(kPageTypes), type) != std::end(kPageTypes);
        if (type != kTableLeaf && known) continue;
        if (std::all_of(page.data, page.data + page.size, [](std::uint8_t b) { return b == 0; })) continue;
        const std::size_t valuesBefore = scan.found.values.size();
        const int unreadableBefore = scan.found.unreadableRecords;
        std::uint32_t cells = Big16(page.data + header + 3);
        const std::size_t pointers = header + 8;
        // A damaged cell count: the pointers end where the cells begin.
        const std::size_t content =
            Big16(page.data + header + 5) == 0 ? 65536 : Big16(page.data + header + 5);
        if (pointers + 2 * std::size_t{cells} > std::min({page.size, usable, content}) &&
            content > pointers && content <= std::min(page.size, usable))
            cells = static_cast<std::uint32_t>((content - pointers) / 2);
        if (pointers + 2 * std::size_t{cells} > std::min(page.size, usable)) {
            ++scan.found.unreadablePages;
            continue;
        }
        for (std::uint32_t i = 0; i < cells; ++i) {
            const std::size_t at = Big16(page.data + pointers + 2 * std::size_t{i});
            std::string key;
            std::int64_t value = 0;
            std::uint64_t rowid = 0;
            const Cell cell = at < pointers + 2 * std::size_t{cells} || at >= page.size
                                  ? Cell::Damaged
                                  : ReadCell(page, at, usable, key, value, rowid);
            if (cell == Cell::Damaged || cell == Cell::NoNumber) ++scan.found.unreadableRecords;
            if (cell != Cell::Value) continue;
            // A key stored twice (a damaged index let a second row in): the later row is the newer value.
            auto seen = scan.rowids.find(key);
            if (seen != scan.rowids.end() && seen->second > rowid) continue;
            scan.rowids[key] = rowid;
            scan.found.values[key] = value;
        }
        if (type != kTableLeaf && scan.found.values.size() == valuesBefore) {
            // Nothing in it reads as a row: its damaged cells say nothing, the page itself is lost.
            scan.found.unreadableRecords = unreadableBefore;
            ++scan.found.unreadablePages;
        }
    }
    return scan;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string bytes;
    bytes.resize(kMaxBytes);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// SQLite reads the table itself, in row order, never through the index: rows up to the first damaged page.
// Returns whether the whole table was read.
bool ReadTable(const fs::path& file, const char* query,
               std::map<std::string, std::int64_t, std::less<>>& into, std::set<std::string>& noNumber) {
    sqlite3* db = nullptr;
    const std::string uri = store_detail::FileUri(file, query);
    bool whole = false;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM kv NOT INDEXED", -1, &rows, nullptr) ==
            SQLITE_OK) {
            int rc;
            while ((rc = sqlite3_step(rows)) == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(rows, 0);
                if (!text) continue;
                std::string key(reinterpret_cast<const char*>(text),
                                static_cast<std::size_t>(sqlite3_column_bytes(rows, 0)));
                switch (sqlite3_column_type(rows, 1)) {
                    case SQLITE_INTEGER:
                        into[key] = sqlite3_column_int64(rows, 1);
                        noNumber.erase(key);
                        break;
                    case SQLITE_FLOAT: {
                        const double real = sqlite3_column_double(rows, 1);
                        if (!std::isfinite(real)) {
                            noNumber.insert(key);
                            break;
                        }
                        into[key] = static_cast<std::int64_t>(std::round(std::clamp<double>(
                            real, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
                        noNumber.erase(key);
                        break;
                    }
                    default:
                        if (!into.count(key)) noNumber.insert(key);
                        break;
                }
            }
            whole = rc == SQLITE_DONE;
        }
        sqlite3_finalize(rows);
    }
    sqlite3_close(db);
    return whole;
}

}  // namespace

SalvagedValues ScanPages(const std::string& fileBytes, const std::string& journalBytes) {
    std::optional<std::size_t> headerSize;
    std::size_t reserved = 0;
    if (fileBytes.size() >= 100 && std::memcmp(fileBytes.data(), "SQLite format 3", 16) == 0) {
        const auto* header = reinterpret_cast<const std::uint8_t*>(fileBytes.data());
        const std::uint32_t size = Big16(header + 16) == 1 ? 65536 : Big16(header + 16);
        if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0) headerSize = size;
        reserved = header[20];
    }
    if (headerSize) return ScanWithPageSize(fileBytes, journalBytes, *headerSize, reserved).found;
    // A damaged header gives no page size: the one that reads the most rows is taken.
    SalvagedValues best;
    for (std::size_t size = 512; size <= 65536; size *= 2) {
        SalvagedValues found = ScanWithPageSize(fileBytes, journalBytes, size, 0).found;
        if (found.values.size() > best.values.size()) best = std::move(found);
    }
    return best;
}

SalvagedValues SalvageValues(const fs::path& file) {
    SalvagedValues result;
    std::set<std::string> noNumber;
    // With the journal first, as the game last saw the file; then the file alone, should the journal be
    // what SQLite cannot read.
    for (const char* query : {"mode=ro", "immutable=1"}) {
        std::map<std::string, std::int64_t, std::less<>> read;
        const bool whole = ReadTable(file, query, read, noNumber);
        // What the journal holds is newer than the file alone: a later read only adds keys.
        for (auto& [key, value] : read) result.values.emplace(key, value);
        if (whole) {
            result.tableReadWhole = true;
            break;
        }
    }
    if (!result.tableReadWhole) {
        const std::string journalPath = file.string() + "-wal";
        SalvagedValues pages = ScanPages(ReadAll(file), ReadAll(journalPath));
        for (auto& [key, value] : pages.values) result.values.emplace(key, value);
        for (const auto& entry : result.values) noNumber.erase(entry.first);
        result.unreadableRecords = std::max(pages.unreadableRecords, static_cast<int>(noNumber.size()));
        result.unreadablePages = pages.unreadablePages;
    } else {
        for (const auto& entry : result.values) noNumber.erase(entry.first);
        result.unreadableRecords = static_cast<int>(noNumber.size());
    }
    return result;
}

}  // namespace platform
