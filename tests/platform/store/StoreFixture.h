// The store tests' shared fixture: a fresh data folder per test, and plain SQLite and byte access to the
// file the way another tool would see it.
#pragma once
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

// A file that is missing or can't be opened reads as an empty string, with no error raised.
inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Counts matches that don't overlap, as the search resumes behind each hit: "aa" occurs twice in
// "aaaa". The needle must not be empty, or the search would never move on.
inline int Occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

// GoogleTest allows one stderr capture at a time, so the action must not start another or call
// this function itself.
inline std::string StderrOf(const std::function<void()>& action) {
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

// Plain SQLite on the file, the way another tool would see it.
class RawDb {
public:
    // EXPECT rather than ASSERT, because a failed ASSERT returns from the function, which a
    // constructor doesn't allow.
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

    // Returns the first column of each row as text, with SQL NULL as the word "NULL". The loop
    // ends on an error just as it does after the last row.
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // SQLite owns this text and may drop it at the next step, so it is copied into rows at
            // once.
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
        // mkdtemp replaces the X characters in place, so the string must be writable and holds the
        // real folder name afterwards.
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
        // The store is destroyed by now. While it is open, recent commits may still sit in the
        // journal beside the file.
        std::string bytes = ReadBytes(other / "save.sqlite");
        fs::remove_all(other);
        return bytes;
    }

    fs::path dir;
};
