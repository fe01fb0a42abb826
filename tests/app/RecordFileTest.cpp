// Where --record writes and what --autoplay prints: a script is either written whole or not at all (a full
// disk leaves the file as it was, and says so), and each race's line leaves the game as it is printed.
#include "app/ScriptFile.h"
#include "common/GameBinary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// A folder of its own for each test.
class RecordFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "stackwood-record-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    /// The names in the folder.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(root)) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path root;
};

/// Files written while it lives may grow to `bytes` at most; a write past that fails with EFBIG instead of
/// ending the process. A full disk, as far as the writer can tell.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
    void (*m_handler)(int) = nullptr;
};

}  // namespace

TEST_F(RecordFileTest, TheScriptTakesTheFilesNameOnlyOnceItIsWholeAndLeavesNothingElse) {
    const fs::path file = root / "race.jsonl";
    std::string error;
    auto script = app::ScriptFile::Open(file.string(), error);
    ASSERT_TRUE(script) << error;
    EXPECT_FALSE(fs::exists(file)) << "nothing is there under the name until the script is whole";
    EXPECT_EQ(fs::path(script->TemporaryPath()).parent_path(), root)
        << "beside it, so the rename stays on one disk";
    const std::string text(50000, 'x');
    ASSERT_TRUE(script->Commit(text, error)) << error;
    EXPECT_EQ(ReadText(file), text);
    EXPECT_EQ(Files(), std::vector<std::string>{"race.jsonl"});
}

TEST_F(RecordFileTest, AWriteThatFailsLeavesTheFileAsItWasAndSaysWhy) {
    const fs::path file = root / "race.jsonl";
    std::ofstream(file) << "the script of an earlier race\n";
    std::string error;
    auto script = app::ScriptFile::Open(file.string(), error);
    ASSERT_TRUE(script) << error;
    {
        FileSizeLimit full(4096);
        EXPECT_FALSE(script->Commit(std::string(50000, 'x'), error));
    }
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(ReadText(file), "the script of an earlier race\n");
    EXPECT_EQ(Files(), std::vector<std::string>{"race.jsonl"}) << "the part written was left behind";
}

TEST_F(RecordFileTest, AScriptNeverCommittedLeavesNothingBehind) {
    std::string error;
    {
        auto script = app::ScriptFile::Open((root / "race.jsonl").string(), error);
        ASSERT_TRUE(script) << error;
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(RecordFileTest, ADeviceIsWrittenDirectlyAndItsFailureReported) {
    std::string error;
    auto script = app::ScriptFile::Open("/dev/full", error);
    ASSERT_TRUE(script) << error;
    EXPECT_EQ(script->TemporaryPath(), "");
    EXPECT_FALSE(script->Commit("{\"input_script\": 1}\n", error));
    EXPECT_EQ(error, "No space left on device");
}

// The whole game on a full disk: the race plays and prints, then the script cannot be written; the run
// fails with 2 and says that the script is lost.
TEST_F(RecordFileTest, TheGameSaysWhenTheScriptOfItsRaceCannotBeWritten) {
    const CommandRun run =
        RunGameProcess("--headless --autoplay --level 2 --record /dev/full --data-dir '" +
                       (root / "data").string() + "' 2>'" + (root / "err.txt").string() + "'");
    const std::string err = ReadText(root / "err.txt");
    EXPECT_EQ(run.code, 2) << err;
    EXPECT_NE(run.out.find("level 2: "), std::string::npos) << "the race was played and printed";
    EXPECT_NE(err.find("game: --record /dev/full: cannot be written (No space left on device); the script of "
                       "the race is lost"),
              std::string::npos)
        << err;
}

// A tool reading the output sees each race when it ends, not when the game exits or a buffer fills: when
// the output first shows, the game still plays and what shows is whole lines, the first one or two. (Ten
// lines of some 620 bytes: held back, they would show 4096 bytes at a time, cut inside a line, or at the
// exit.)
TEST_F(RecordFileTest, EachRaceLineLeavesTheGameAsItIsPrinted) {
    const fs::path out = root / "out.jsonl";
    const pid_t game = ::fork();
    if (game == 0) {
        if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen("/dev/null", "w", stderr)) ::_exit(127);
        ::execl(STACKWOOD_GAME_BINARY, STACKWOOD_GAME_BINARY, "--headless", "--autoplay", "--json", "--races",
                "10", "--level", "3", "--data-dir", (root / "data").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(game, 0);
    bool running = true;
    std::string shown;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (running && shown.empty() && std::chrono::steady_clock::now() < until) {
        shown = ReadText(out);
        running = ::waitpid(game, nullptr, WNOHANG) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(running) << "nothing showed before the game ended";
    EXPECT_TRUE(shown.ends_with("\n")) << "a line cut short: " << shown;
    EXPECT_LE(std::count(shown.begin(), shown.end(), '\n'), 2) << shown;
    EXPECT_EQ(shown.rfind("{\"level\":3,", 0), 0u) << shown;
    if (running) {
        ::kill(game, SIGKILL);
        ::waitpid(game, nullptr, 0);
    }
}
