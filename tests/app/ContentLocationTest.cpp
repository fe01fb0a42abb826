/*
 * Checks where a binary looks for its content folder, in which order, and what the user is told
 * when none exists. Each test builds on a scratch tree of empty folders and passes the executable,
 * build and source paths explicitly, so the location of the test binary itself plays no part.
 */
#include "app/ContentLocation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ContentLocationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent test processes out of each other's trees.
        root = fs::temp_directory_path() / ("stackwood-content-location-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "build");
        fs::create_directories(root / "source/content");
        fs::create_directories(root / "prefix/bin");
        fs::create_directories(root / "lonely");
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

}  // namespace

TEST_F(ContentLocationTest, EachBinaryFindsItsOwnContentInOrder) {
    fs::create_directories(root / "prefix/share/stackwood/content");
    struct Case {
        const char* name;
        fs::path exe;
        fs::path found;  // empty: none
        size_t tried;
    };
    // `tried` counts the places looked at up to the hit: the build binary misses
    // root/share/stackwood/content, then finds source/content, hence 2. The copy in lonely gets no
    // source fallback, hence 1.
    const Case cases[] = {
        {"installed", root / "prefix/bin/stackwood", root / "prefix/share/stackwood/content", 1},
        {"in its build folder", root / "build/stackwood", root / "source/content", 2},
        {"a copy elsewhere", root / "lonely/stackwood", {}, 1},
        {"no known path of its own", {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::ContentLocation where = app::FindContent(c.exe, root / "build", root / "source/content");
        EXPECT_EQ(where.dir, c.found);
        EXPECT_EQ(where.tried.size(), c.tried);
        // Without an executable path `tried` is empty, and front() on it would be undefined.
        if (!c.exe.empty()) {
            EXPECT_EQ(where.tried.front(),
                      (c.exe.parent_path() / "../share/stackwood/content").lexically_normal());
        }
    }
}

TEST_F(ContentLocationTest, AnInstalledTreeBesideABuildFolderBinaryComesFirst) {
    // SetUp has already made source/content, so both candidates exist and only their order
    // decides.
    fs::create_directories(root / "share/stackwood/content");
    app::ContentLocation where =
        app::FindContent(root / "build/stackwood", root / "build", root / "source/content");
    EXPECT_EQ(where.dir, root / "share/stackwood/content");
}

TEST_F(ContentLocationTest, TheMessageNamesEveryPlaceAndTheOption) {
    // Neither root/share nor root/gone exists in the fresh tree, so both lookups miss.
    app::ContentLocation where = app::FindContent(root / "build/stackwood", root / "build", root / "gone");
    ASSERT_TRUE(where.dir.empty());
    const std::string msg = app::MissingContentMessage(where);
    EXPECT_NE(msg.find((root / "share/stackwood/content").string()), std::string::npos) << msg;
    EXPECT_NE(msg.find((root / "gone").string()), std::string::npos) << msg;
    EXPECT_NE(msg.find("--content DIR"), std::string::npos) << msg;
}
