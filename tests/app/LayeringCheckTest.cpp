// scripts/check-layering run on a small tree of its own: clean, it passes; with one break of each include
// rule put in, it fails and names that file, that line and the rule.
#include "common/GameBinary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Every file of the clean tree and what it includes: engine files include the engine, game files their own
// folder, the engine and the shared records of other game folders.
const std::map<std::string, std::string> kCleanTree = {
    {"src/platform/core/Scene.h", "#pragma once\n#include \"platform/core/Object.h\"\n#include <vector>\n"},
    {"src/platform/core/Object.h", "#pragma once\n#include <string>\n"},
    {"src/platform/core/Scene.cpp", "#include \"platform/core/Scene.h\"\n#include <algorithm>\n"},
    {"src/flow/Singleton.h", "#pragma once\n"},
    {"src/flow/RunStats.h", "#pragma once\n"},
    {"src/flow/GameManager.h",
     "#pragma once\n#include \"flow/Singleton.h\"\n#include \"platform/core/Scene.h\"\n"},
    {"src/flow/GameManager.cpp", "#include \"flow/GameManager.h\"\n"},
    {"src/level/LevelConfig.h", "#pragma once\n"},
    {"src/level/BackgroundColor.h", "#pragma once\n"},
    {"src/player/Player.h",
     "#pragma once\n#include \"flow/Singleton.h\"\n#include \"flow/RunStats.h\"\n#include "
     "\"level/LevelConfig.h\"\n"
     "#include \"level/BackgroundColor.h\"\n#include \"player/FinishSC.h\"\n#include "
     "\"platform/core/Scene.h\"\n"},
    {"src/player/FinishSC.h", "#pragma once\n"},
    {"src/player/Player.cpp", "#include \"player/Player.h\"\n#include \"platform/core/Object.h\"\n"},
    {"src/content/Loader.h", "#pragma once\n#include \"player/Player.h\"\n"},
    {"src/app/Main.cpp", "#include \"content/Loader.h\"\n#include \"flow/GameManager.h\"\n"},
};

// Exit code and printed text of one script run; the code starts at -1, which neither a pass (0)
// nor a found break (1) gives.
struct Check {
    int code = -1;
    std::string out;
};

// Gives each test a fresh copy of the clean tree on disk, and the means to add a line to one file,
// run the script on the tree and work out which line number the script should report.
class LayeringCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's tree.
        m_root = fs::temp_directory_path() / ("stackwood-layering-" + std::to_string(::getpid()));
        // Clears what an earlier run or an earlier call left, so SetUp can be called again in the
        // middle of a test.
        fs::remove_all(m_root);
        for (const auto& [file, text] : kCleanTree) {
            // Opening a file for writing does not create its folders, so they are made first.
            fs::create_directories((m_root / file).parent_path());
            // The unnamed stream closes at the end of the statement, so the text is on disk before
            // the script reads it.
            std::ofstream(m_root / file) << text;
        }
    }
    void TearDown() override { fs::remove_all(m_root); }

    void Append(const std::string& file, const std::string& line) const {
        // The clean texts end in a newline, so the added line stands alone as the last line of the
        // file, which is what lets Lines give its number.
        std::ofstream(m_root / file, std::ios::app) << line << '\n';
    }
    Check Run() const {
        const fs::path script = fs::path(STACKWOOD_CONTENT_DIR).parent_path() / "scripts" / "check-layering";
        // The single quotes keep paths with spaces whole, and 2>&1 puts the script's error stream
        // into the same text as its output.
        const CommandRun run = RunCommand("'" + script.string() + "' '" + m_root.string() + "' 2>&1");
        return {run.code, run.out};
    }
    static int Lines(const std::string& file, const fs::path& root) {
        std::ifstream in(root / file);
        int n = 0;
        // A closing newline does not count as one more line: "a\nb\n" gives 2.
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }

    fs::path m_root;
};

TEST_F(LayeringCheckTest, ACleanTreePasses) {
    const Check c = Run();
    EXPECT_EQ(c.code, 0) << c.out;
    EXPECT_NE(c.out.find("no break"), std::string::npos) << c.out;
}

TEST_F(LayeringCheckTest, EachBreakIsNamedWithItsFileLineAndRule) {
    struct Case {
        const char* rule;
        const char* file;
        const char* include;
        const char* says;
    };
    // Each include is added alone to a clean tree. The one written "#  include" checks that spaces
    // after the hash do not hide it. The last two cross game folders by header; the clean tree
    // also has such includes, such as level/LevelConfig.h in Player.h, so the rule must tell
    // headers apart and not just folders.
    const Case cases[] = {
        {"engine header reaches into the game", "src/platform/core/Scene.h",
         "#include \"flow/GameManager.h\"", "the engine layer includes \"flow/GameManager.h\""},
        {"engine source reaches into the loader", "src/platform/core/Scene.cpp",
         "#  include \"content/Loader.h\"", "the engine layer includes \"content/Loader.h\""},
        {"game header sees the loader", "src/player/Player.h", "#include \"content/Loader.h\"",
         "game code includes \"content/Loader.h\""},
        {"game source sees the app", "src/flow/GameManager.cpp", "#include \"app/Main.h\"",
         "game code includes \"app/Main.h\""},
        {"game header includes another folder's header", "src/player/Player.h",
         "#include \"flow/GameManager.h\"", "header includes \"flow/GameManager.h\" across game folders"},
        {"game header includes a header of a folder whose records it may use", "src/flow/GameManager.h",
         "#include \"level/Generator.h\"", "header includes \"level/Generator.h\" across game folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Writes the clean tree anew, or the break of the case before would still be there and be
        // reported too.
        SetUp();
        Append(c.file, c.include);
        // Taken after the append, so the count is the number of the added line. GameManager.cpp
        // has one line in the clean tree, which makes the start "src/flow/GameManager.cpp:2: ".
        const std::string where = std::string(c.file) + ":" + std::to_string(Lines(c.file, m_root)) + ": ";
        const Check check = Run();
        EXPECT_EQ(check.code, 1) << check.out;
        // Searching backwards from position 0 can match only at the start, so this is a test for a
        // prefix.
        EXPECT_EQ(check.out.rfind(where, 0), 0u) << "names the file and the line: " << check.out;
        EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
        // One newline means one reported line, so the includes of the clean tree raised nothing
        // beside the break.
        EXPECT_EQ(std::count(check.out.begin(), check.out.end(), '\n'), 1) << "one break only: " << check.out;
    }
}

}  // namespace
