/*
 * Checks how a command line becomes options or a reason to stop. ParseOptions does not end the
 * process: it returns either options, or none together with an exit code and the text for the
 * output or error stream, so most tests call it directly with a list of arguments. Help and
 * version also come back without options but with the success code. One test runs the game binary
 * itself, to see that the code and message reach the shell.
 */
#include "app/Options.h"
#include "common/GameBinary.h"

#include <gtest/gtest.h>

using app::ParseOptions;

TEST(Options, BadCommandLinesExitWithTwoAndAClearMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    };
    // Several values sit just outside what is allowed: 99 is one below the smallest window side,
    // and 99999999999 does not fit a 32-bit int. 1e999 overflows a double to infinity, and nan
    // compares false with any bound, so range checks alone may not stop it. Other rows are fine
    // option by option but wrong together, such as --skill without --autoplay.
    const Case cases[] = {
        {{"--bogus"}, "--bogus"},
        {{"--level", "0"}, "--level"},
        {{"--level", "-5"}, "--level"},
        {{"--level", "seven"}, "--level"},
        {{"--level", "99999999999"}, "--level"},
        {{"--level"}, "--level"},
        {{"--frame-time", "0"}, "--frame-time"},
        {{"--frame-time", "nan"}, "not a finite number"},
        {{"--seconds", "nan"}, "not a finite number"},
        {{"--seconds", "-nan"}, "not a finite number"},
        {{"--seconds", "inf"}, "not a finite number"},
        {{"--seconds", "1e999"}, "not a finite number"},
        {{"--content", "/no/such/folder"}, "/no/such/folder"},
        {{"stray"}, "stray"},
        {{"--autoplay", "--shop"}, "--shop"},
        {{"--skill", "newcomer"}, "--skill goes with --autoplay"},
        {{"--autoplay", "--skill", "novice"}, "--skill"},
        {{"--autoplay", "--skill"}, "--skill"},
        {{"--dump-ui", "--autoplay"}, "--dump-ui"},
        {{"--dump-ui", "--dump-course"}, "--dump-ui"},
        {{"--dump-ui", "--window-size", "960"}, "--window-size: '960' is not a size WxH"},
        {{"--dump-ui", "--window-size", "960x"}, "--window-size"},
        {{"--dump-ui", "--window-size", "960x540x2"}, "--window-size"},
        {{"--dump-ui", "--window-size", "99x960"}, "each side 100 to 16384"},
        {{"--dump-ui", "--window-size", "540x-960"}, "--window-size"},
        {{"--dump-ui", "--window-size", "20000x960"}, "--window-size"},
        {{"--headless", "--autoplay", "--window-size", "960x540"}, "a headless run has no screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        auto r = ParseOptions(c.args);
        EXPECT_FALSE(r.options);
        EXPECT_EQ(r.exitCode, app::kExitBadCommandLine);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        // The complaint belongs on the error stream alone, so output piped to another program
        // stays empty.
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(Options, HelpListsTheOptionsAndSucceeds) {
    auto r = ParseOptions({"--help"});
    // No options means there is no game to start, even though the exit code is success.
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.exitCode, app::kExitOk);
    for (const char* flag : {"--headless", "--level", "--data-dir", "--content", "--dump-course"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

TEST(Options, HelpIsReadableAndNamesEachArgumentAndDefault) {
    auto r = ParseOptions({"--help"});
    ASSERT_EQ(r.exitCode, app::kExitOk);
    // The parser's own notes stay out: validator texts, exclusions and needs.
    for (const char* raw : {"FILE:FILE", "INT in", "FLOAT in", "Excludes", "Needs", ":DIR", "REQUIRED"})
        EXPECT_EQ(r.out.find(raw), std::string::npos) << raw << "\n" << r.out;
    // The two spaces in front and the one behind tie each text to the start of an entry and its
    // whole argument name, so "  --level N " cannot be found in the entry for --levels.
    for (const char* line : {"  --replay FILE ", "  --races K ", "  --level N ", "  --content DIR ",
                             "  --data-dir DIR ", "  --seconds S ", "  --frame-time T ", "  --version "})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("(default: 10)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("~/.local/share/stackwood"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("share/stackwood/content"), std::string::npos) << r.out;
    size_t start = 0;
    while (start < r.out.size()) {
        size_t end = r.out.find('\n', start);
        // A last line without a newline is still measured: end becomes the text's size, start
        // moves one past it, and the loop stops.
        if (end == std::string::npos) end = r.out.size();
        const std::string line = r.out.substr(start, end - start);
        // The one line that may pass the width is a path of this machine's spelled out in full.
        if (line.find('/') == std::string::npos) {
            EXPECT_LE(line.size(), 80u) << line;
        }
        start = end + 1;
    }
}

TEST(Options, VersionIsPrintedAndSucceeds) {
    auto r = ParseOptions({"--version"});
    EXPECT_FALSE(r.options);
    EXPECT_EQ(r.exitCode, app::kExitOk);
    // The literals are joined while compiling, so STACKWOOD_VERSION has to be defined as a quoted
    // string.
    EXPECT_EQ(r.out, "stackwood " STACKWOOD_VERSION "\n");
    EXPECT_TRUE(r.err.empty());
}

TEST(Options, GoodCommandLineIsRead) {
    auto r = ParseOptions({"--headless", "--level", "7", "--data-dir", "/tmp/x", "--seconds", "3"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->headless);
    EXPECT_EQ(r.options->level, 7);
    EXPECT_EQ(r.options->dataDir, "/tmp/x");
    EXPECT_DOUBLE_EQ(r.options->seconds, 3);
    // The level is an optional value, so "not given" can be told from any level number.
    EXPECT_FALSE(ParseOptions({}).options->level) << "no --level leaves the saved level alone";
}

TEST(Options, SkillPicksTheAutopilotAndTheExpertIsTheDefault) {
    // Reads through the options of a temporary, which lives until the end of this statement.
    EXPECT_FALSE(ParseOptions({"--autoplay"}).options->newcomer);
    EXPECT_FALSE(ParseOptions({"--autoplay", "--skill", "expert"}).options->newcomer);
    auto r = ParseOptions({"--autoplay", "--skill", "newcomer", "--levels", "1-3"});
    ASSERT_TRUE(r.options) << r.err;
    EXPECT_TRUE(r.options->newcomer);
    // The skill is accepted with --races as well as with --levels.
    EXPECT_TRUE(ParseOptions({"--autoplay", "--races", "2", "--skill", "newcomer"}).options->newcomer);
}

TEST(Options, WindowSizeIsReadForTheDumpAndForTheWindow) {
    // The first list spells out its type because the loop's type cannot be deduced from bare
    // nested braces. The second one uses a capital X, which must be read as the same separator.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--dump-ui", "--window-size", "960x540"},
          {"--headless", "--dump-ui", "--window-size", "960X540"},
          {"--window-size", "960x540", "--frames", "3"}}) {
        auto r = ParseOptions(args);
        ASSERT_TRUE(r.options) << r.err;
        // Asserted before the next line reads the pair through it.
        ASSERT_TRUE(r.options->windowSize);
        EXPECT_EQ(*r.options->windowSize, std::make_pair(960, 540));
    }
    // Without the option the size stays unset, and no default is filled in by the parser.
    EXPECT_FALSE(ParseOptions({"--dump-ui"}).options->windowSize);
}

TEST(Options, TheBinaryExitsWithTwoOnAnUnknownOption) {
    // 2>&1 brings the error stream into run.out, where the message is looked for.
    const GameBinaryRun run = RunGameProcess("--no-such-flag 2>&1");
    // The plain number, not the constant, so a changed constant cannot slip through: scripts that
    // call the game see only the 2.
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.out.find("--no-such-flag"), std::string::npos);
}

TEST(Options, JobsGoWithLevelsAndCountFromOne) {
    auto r = ParseOptions({"--autoplay", "--levels", "1-9", "--jobs", "3"});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->jobs, 3);
    EXPECT_FALSE(ParseOptions({"--autoplay", "--levels", "1-9"}).options->jobs) << "no --jobs: one per core";
    // Zero is below the lowest count and "many" is no number. In the last row the count is good,
    // but there is no --levels for it to go with.
    for (std::vector<std::string> bad :
         {std::vector<std::string>{"--autoplay", "--levels", "1-9", "--jobs", "0"},
          {"--autoplay", "--levels", "1-9", "--jobs", "many"},
          {"--autoplay", "--jobs", "2"}}) {
        auto b = ParseOptions(bad);
        EXPECT_FALSE(b.options);
        EXPECT_EQ(b.exitCode, app::kExitBadCommandLine);
        EXPECT_NE(b.err.find("--jobs"), std::string::npos) << b.err;
    }
}
