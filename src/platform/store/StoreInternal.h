#pragma once
// What the store's sources share: Store.cpp reads and writes the save and holds the messages and statements;
// Opening.cpp locks the data folder, checks the file and moves a damaged one aside. Only the sources in this
// folder include it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;

namespace platform::store_detail {

void Report(const std::string& message);
std::string Quoted(const std::filesystem::path& path);
std::string ErrorText(sqlite3* db);
std::string Problem(sqlite3* db, const std::filesystem::path& folder);
bool IsLock(int rc);
std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix);
bool Exists(const std::filesystem::path& path);
int ClampToInt(std::int64_t value);
int RunStatement(sqlite3* db, const char* sql, std::string* firstColumn = nullptr);

enum class OpenOutcome { Ready, Damaged, Unusable };

struct OpenResult {
    OpenOutcome outcome = OpenOutcome::Ready;
    sqlite3* db = nullptr;
    std::string problem;
};

OpenResult OpenChecked(const std::filesystem::path& path);
/// Lets go of a lock that LockFolder handed out; the folder is free again once its last store is gone.
void UnlockFolder(int fd);

/// `path` as an SQLite file URI (percent-encoded) with `query` after the "?".
std::string FileUri(const std::filesystem::path& path, const char* query);

}  // namespace platform::store_detail
