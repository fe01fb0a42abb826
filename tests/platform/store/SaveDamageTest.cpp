// Which SQLite result codes met while opening a save say the file is damaged (moved aside, a fresh save
// started) and which say something around it is in the way (the file stays, the game plays on in memory).
// A code moved from one side to the other either throws away a healthy save or keeps a broken one.
#include "platform/store/SaveDamage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

struct CodeCase {
    const char* name;
    int code;
    bool damage;
};

constexpr CodeCase kCodes[] = {
    // What SQLite finds wrong inside the file, or a file that ends before its pages do.
    {"SQLITE_NOTADB", SQLITE_NOTADB, true},
    {"SQLITE_CORRUPT", SQLITE_CORRUPT, true},
    {"SQLITE_CORRUPT_VTAB", SQLITE_CORRUPT_VTAB, true},
    {"SQLITE_CORRUPT_SEQUENCE", SQLITE_CORRUPT_SEQUENCE, true},
    {"SQLITE_CORRUPT_INDEX", SQLITE_CORRUPT_INDEX, true},
    {"SQLITE_IOERR_SHORT_READ", SQLITE_IOERR_SHORT_READ, true},
    // Trouble around the file: another game's lock, a full disk, permissions, a journal in the way, a read
    // or write the system refused.
    {"SQLITE_BUSY", SQLITE_BUSY, false},
    {"SQLITE_BUSY_SNAPSHOT", SQLITE_BUSY_SNAPSHOT, false},
    {"SQLITE_LOCKED", SQLITE_LOCKED, false},
    {"SQLITE_FULL", SQLITE_FULL, false},
    {"SQLITE_PERM", SQLITE_PERM, false},
    {"SQLITE_READONLY", SQLITE_READONLY, false},
    {"SQLITE_READONLY_DBMOVED", SQLITE_READONLY_DBMOVED, false},
    {"SQLITE_CANTOPEN", SQLITE_CANTOPEN, false},
    {"SQLITE_CANTOPEN_ISDIR", SQLITE_CANTOPEN_ISDIR, false},
    {"SQLITE_NOMEM", SQLITE_NOMEM, false},
    {"SQLITE_IOERR", SQLITE_IOERR, false},
    {"SQLITE_IOERR_READ", SQLITE_IOERR_READ, false},
    {"SQLITE_IOERR_WRITE", SQLITE_IOERR_WRITE, false},
    {"SQLITE_IOERR_FSYNC", SQLITE_IOERR_FSYNC, false},
    {"SQLITE_IOERR_LOCK", SQLITE_IOERR_LOCK, false},
    {"SQLITE_IOERR_NOMEM", SQLITE_IOERR_NOMEM, false},
    {"SQLITE_AUTH", SQLITE_AUTH, false},
    {"SQLITE_ERROR", SQLITE_ERROR, false},
};

TEST(SaveDamage, EachResultCodeFallsOnItsSide) {
    for (const CodeCase& c : kCodes)
        EXPECT_EQ(platform::IsSaveDamage(c.code), c.damage)
            << c.name << " (" << c.code << ") must count as " << (c.damage ? "damage" : "in the way");
}

}  // namespace
