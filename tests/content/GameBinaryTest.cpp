/*
 * Runs the built game as a separate process and judges it from outside, by exit code and standard
 * output, with a data folder that the fixture clears before and after each test.
 */
#include "content/ContentTestSupport.h"

#include <cstdio>
#include <sys/wait.h>

namespace {

using Result = BinaryRun;

Result RunGame(const std::string& args) { return RunGameBinary(args); }

class GameBinaryTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        // The process id keeps test processes running side by side out of each other's folder.
        data = std::filesystem::temp_directory_path() / ("stackwood-data-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
    }
    void TearDown() override {
        std::filesystem::remove_all(data);
        StoreTest::TearDown();
    }
    std::filesystem::path data;
};

TEST_F(GameBinaryTest, DumpOfOneLevelIsByteIdenticalInTwoProcesses) {
    const std::string args = "--dump-course --level 41 --data-dir '" + data.string() + "'";
    const Result a = RunGame(args);
    // Shares the first run's data folder, so anything that run saved must not change the dump.
    const Result b = RunGame(args);
    EXPECT_EQ(a.exitCode, 0);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out.find("{\"level\": 41"), std::string::npos) << a.out;
    // A dump is the whole course: a level has two or three floors, each with its trees.
    const nlohmann::json dump = nlohmann::json::parse(a.out, nullptr, false);
    // With exceptions turned off, a failed parse gives a discarded value, which is no object and
    // stops the test here.
    ASSERT_TRUE(dump.is_object()) << a.out;
    ASSERT_TRUE(dump.contains("floors") && dump["floors"].is_array()) << a.out;
    EXPECT_GE(dump["floors"].size(), 2u) << a.out;
}

TEST_F(GameBinaryTest, BrokenContentExitsWithThree) {
    ContentCopy copy;
    copy.Patch("levels.json", "/rows/0/maxLogEnemy", 40);
    const Result r =
        RunGame("--dump-course --level 3 --data-dir '" + data.string() + "' --content '" + copy.dir() + "'");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.out.find("\"floors\""), std::string::npos);
}

}  // namespace
