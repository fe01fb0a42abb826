/*
 * Runs the balance script as a child process and checks its printed tables, the PNG it draws and
 * its exit codes. Both tests go through one helper, which returns the script's combined output and
 * hands back the exit code by reference. The first test splits that output by autopilot before
 * looking for bands; the second only needs the code.
 */
#include "common/GameBinary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The script finds the game in BUILD_DIR, the folder of the binary under test.
std::string RunBalance(const std::string& args, int& code) {
    const fs::path game(STACKWOOD_GAME_BINARY);
    const fs::path script = fs::path(STACKWOOD_CONTENT_DIR).parent_path() / "scripts" / "balance";
    // `args` goes in unquoted so the shell splits it into words; an argument with spaces needs its
    // own quotes.
    const std::string cmd =
        "BUILD_DIR='" + game.parent_path().string() + "' '" + script.string() + "' " + args + " 2>&1";
    const CommandRun run = RunCommand(cmd);
    code = run.code;
    return run.out;
}

}  // namespace

TEST(BalanceScript, DrawsTheFigureAndPrintsATableOfEachModelWithOneRowPerBandPlayed) {
    const fs::path png =
        fs::temp_directory_path() / ("stackwood-balance-" + std::to_string(::getpid()) + ".png");
    // A leftover image must not pass for one drawn by this run.
    fs::remove(png);
    int code = -1;
    const std::string out = RunBalance("8-14 '" + png.string() + "'", code);
    EXPECT_TRUE(code == 0 || code == 1) << out;  // 1: a band misses its target, which a part of it may
    const size_t expert = out.find("expert autopilot: levels 8-14, 7 races");
    const size_t newcomer = out.find("newcomer autopilot: levels 8-14, 7 races");
    ASSERT_NE(expert, std::string::npos) << out;
    ASSERT_NE(newcomer, std::string::npos) << out;
    // The split below subtracts these offsets, which would wrap around if the newcomer came first.
    ASSERT_LT(expert, newcomer) << out;
    const std::string expertTable = out.substr(expert, newcomer - expert),
                      newcomerTable = out.substr(newcomer);
    EXPECT_NE(expertTable.find("1–10 (8–10)"), std::string::npos)
        << "the band played in part says which part" << out;
    EXPECT_NE(expertTable.find("11–30 (11–14)"), std::string::npos) << out;
    EXPECT_NE(newcomerTable.find("4–10 (8–10)"), std::string::npos) << "the newcomer's own bands" << out;
    EXPECT_NE(newcomerTable.find("11–30 (11–14)"), std::string::npos) << out;
    std::ifstream in(png, std::ios::binary);
    // Zeros make an absent or short file fail the comparison, which skips the signature's first,
    // non-letter byte.
    char magic[8] = {};
    in.read(magic, sizeof magic);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG") << out;
    fs::remove(png);
}

TEST(BalanceScript, RefusesABadRangeWithTwo) {
    for (const char* args : {"", "10-2", "0-5", "ten", "1-5 figure.jpg"}) {
        SCOPED_TRACE(args);
        int code = -1;
        const std::string out = RunBalance(args, code);
        EXPECT_EQ(code, 2) << out;
    }
}
