// Bad input of every kind given to the game binary: each case ends with its exit code and a message that says
// what is wrong and where, never with a crash, a hang or progress lost without a word.
#include "common/GameBinary.h"
#include "content/ContentTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The two streams are kept apart because many cases demand a message in err and nothing at all in
// out. An exit code of -1 means that no run has filled this in.
struct GameRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Binary mode keeps the bytes exact for before-and-after comparisons. A file that is missing or
// cannot be opened gives an empty string, so two reads of an absent file compare equal.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file, or creates it; the folder must already exist.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Makes one shell word of any text. Inside single quotes only the quote itself needs care: it
// closes the string, adds an escaped quote and opens the string again, so it's becomes 'it'\''s'.
std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/// A folder of its own for each test: the data folder, scripts and whatever a case puts in the way.
class BadInputTest : public ::testing::Test {
protected:
    // mkdtemp fills in the X characters inside the string's own buffer, so root is set only after
    // it has succeeded. The data folder is only named here, not created: some cases need it
    // absent, or let the game make it.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "stackwood-badinput-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        data = root / "data";
    }
    // A folder without write and search permission cannot be emptied, so the owner's rights come
    // back before the removal. Errors are dropped because the data folder may not exist and
    // cleaning up must not fail a test.
    void TearDown() override {
        std::error_code ec;
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }

    /// Runs the game; a run that hangs is stopped after a minute and shows as exit code 124.
    GameRun Game(const std::vector<std::string>& args) const {
        // The finished line reads: timeout 60, then setpriv if the game is to run as nobody, then
        // the quoted binary and its arguments. The time limit stands outermost so that it covers
        // all the rest.
        std::string cmd =
            "timeout 60 " +
            std::string(m_asNobody ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
            Quoted(STACKWOOD_GAME_BINARY);
        for (const std::string& a : args) cmd += " " + Quoted(a);
        // The shell opens this file before setpriv changes the user, and it lies outside the data
        // folder, so neither a run as nobody nor a spoiled data folder can lose the messages. Each
        // run overwrites it.
        const fs::path errFile = root / "stderr.txt";
        cmd += " 2>" + Quoted(errFile.string());
        const CommandRun run = RunCommand(cmd);
        GameRun r;
        r.out = run.out;
        r.exitCode = run.code;
        r.err = ReadText(errFile);
        return r;
    }

    /// A real race recorded by the game itself, as JSON lines.
    std::vector<std::string> RecordedScript() const {
        // The recording run has its own data folder, so the save a test is watching stays
        // untouched.
        const fs::path file = root / "recorded.jsonl";
        GameRun r = Game({"--headless", "--autoplay", "--level", "2", "--record", file.string(), "--data-dir",
                          (root / "recording-data").string()});
        // An ASSERT cannot be used in a function that returns a value. After a failed run the
        // caller may get an empty list and must check the size before it indexes.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::string> lines;
        std::istringstream in(ReadText(file));
        // getline drops the line ends; whoever writes these lines back to a file must add them
        // again.
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Each text must occur somewhere in the error output; their order does not matter.
    static void ExpectWords(const GameRun& r, const std::vector<std::string>& words) {
        for (const std::string& w : words)
            EXPECT_NE(r.err.find(w), std::string::npos) << "missing: " << w << "\n" << r.err;
    }

    /// Permissions bind only a user other than root. Run as root, the game runs as nobody for the cases that
    /// need them, on a data folder handed to nobody; false when that cannot be done here.
    bool RunWithPermissions() {
        // Call this once the data folder exists and holds its files, and before a case narrows the
        // permissions. An ordinary user is already bound by permissions, so nothing needs to
        // change.
        if (::geteuid() != 0) return true;
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) return false;
        // mkdtemp makes the folder for its owner alone. Execute permission lets nobody pass
        // through to the data folder without being able to list what lies beside it.
        fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(data, ec))
            if (::lchown(entry.path().c_str(), 65534, 65534) != 0) return false;
        // The folder itself is not among the entries the iterator visits, so it is handed over
        // separately. When the data folder is missing, the loop does nothing and this call fails,
        // which gives false.
        if (::lchown(data.c_str(), 65534, 65534) != 0) return false;
        // Stays set for the rest of the test: each later Game() call also runs as nobody, and
        // files created afterwards by root must be handed over again.
        m_asNobody = true;
        return true;
    }

    // Scripts, captured messages and obstacles go here, next to the data folder and not inside it.
    fs::path root;
    fs::path data;

private:
    bool m_asNobody = false;
};

// The first number of a file's text, replaced.
std::string WithFirstNumber(const std::string& text, const std::string& replacement) {
    // Only a number right after a colon or an opening bracket counts, so the digit in a key like
    // "floor2" is passed over and [3, 4] becomes [1e400, 4]. The group is written $01 with two
    // digits because $1 followed by 1e400 would be read as group 11. Text without such a number
    // comes back unchanged.
    return std::regex_replace(text, std::regex(R"(([\[:]\s*)-?[0-9][0-9.eE+-]*)"), "$01" + replacement,
                              std::regex_constants::format_first_only);
}

// Each file listed is broken in turn, so a new content file is covered only once it is added here.
// It needs a number that WithFirstNumber can find.
const char* const kContentFiles[] = {"levels.json", "backdrops.json", "maps.json",   "floors.json",
                                     "stairs.json", "trees.json",     "racers.json", "podium.json",
                                     "scene.json",  "shop.json"};

}  // namespace

TEST_F(BadInputTest, ANumberBeyondADoubleInAnyContentFileIsBrokenContent) {
    for (const char* file : kContentFiles) {
        SCOPED_TRACE(file);
        // A fresh copy for each pass, so that exactly one file is broken and the message can only
        // be about that one.
        ContentCopy copy;
        const fs::path path = fs::path(copy.dir()) / file;
        std::string text = ReadText(path);
        // The largest double is about 1.8e308, so 1e400 is well-formed JSON with a value that does
        // not fit.
        std::string broken = WithFirstNumber(text, "1e400");
        // Guards the test itself: if no number was replaced, the game would be given intact
        // content.
        ASSERT_NE(broken, text);
        WriteText(path, broken);
        GameRun r = Game({"--dump-course", "--content", copy.dir(), "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, 3) << r.err;
        ExpectWords(r, {std::string(file) + ": ", "must be a finite number"});
        // Nothing of the course may be printed before the content has been found broken.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(BadInputTest, BrokenContentNamesTheFileTheFieldAndTheLimit) {
    // Each case returns the whole new text of one file. It gets the raw text as well as the parsed
    // JSON, because a doubled key, a bad byte or a cut-off end cannot be expressed in a parsed
    // value.
    struct Case {
        const char* name;
        const char* file;
        std::function<std::string(const std::string& text, const nlohmann::json& j)> broken;
        std::vector<std::string> words;
    };
    // nested(3) gives [[[]]]. The case below uses 40, beyond the limit of 32 levels.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Each case breaks one rule and leaves the rest valid where it can, so the expected message
    // has a single cause. The oversized file, for example, is padded with 2 MB of blanks: it is
    // still correct JSON, and only its size can be refused.
    const Case cases[] = {
        {"colour component 1e400",
         "levels.json",
         [](const std::string& t, const nlohmann::json&) {
             // Cutting the text at the key makes the first number after it the colour's first
             // component, which is why the message ends in seasonCol[0].
             std::string::size_type at = t.find("\"seasonCol\"");
             return t.substr(0, at) + WithFirstNumber(t.substr(at), "1e400");
         },
         {"levels.json: rows[0].seasonCol[0]: must be a finite number"}},
        {"key given twice",
         "levels.json",
         [](const std::string& t, const nlohmann::json&) {
             // The closing quote and colon in the pattern keep it from matching "seasonCol". Only
             // the first match changes, hence rows[0] in the message.
             return std::regex_replace(t, std::regex("\"season\":"),
                                       "\"season\": 2, \"season\":", std::regex_constants::format_first_only);
         },
         {"levels.json: rows[0].season", "given twice"}},
        {"key given twice at the top",
         "shop.json",
         [](const std::string&, const nlohmann::json& j) {
             // Dropping the opening brace of the dump lets the new start take its place, so the
             // file holds an empty "slots" followed by the real one.
             std::string body = j.dump();
             return "{\"slots\": [], " + body.substr(1);
         },
         {"shop.json: slots", "given twice"}},
        {"nesting too deep",
         "scene.json",
         [&](const std::string&, const nlohmann::json&) { return "{\"objects\": " + nested(40) + "}"; },
         {"scene.json: objects", "nests more than 32 levels"}},
        {"file too large",
         "maps.json",
         [](const std::string& t, const nlohmann::json&) { return t + std::string(2 * 1024 * 1024, ' '); },
         {"maps.json: ", "larger than the limit of 1024 KB"}},
        {"20000 stair spots",
         "floors.json",
         [](const std::string&, const nlohmann::json& j) {
             nlohmann::json f = j;
             nlohmann::json spots = nlohmann::json::array();
             // Every spot is a proper triple of numbers, with x running from 0 to 0.999, so the
             // count is what the message must name.
             for (int i = 0; i < 20000; ++i) spots.push_back({0.001 * (i % 1000), 0, 9.0});
             f["floor2"][0]["stairs"] = spots;
             return f.dump();
         },
         {"floors.json: floor2[0].stairs: holds 20000 entries; the limit is 16"}},
        {"ground block far off the course",
         "maps.json",
         [](const std::string&, const nlohmann::json& j) {
             nlohmann::json m = j;
             // Only the x of one block's centre moves; the expected path names that block by its
             // indexes.
             m["maps"][1]["grounds"][0]["center"][0] = 999999;
             return m.dump();
         },
         {"maps.json: maps[1].grounds[0]", "beyond 100"}},
        {"tree off its floor",
         "floors.json",
         [](const std::string&, const nlohmann::json& j) {
             nlohmann::json f = j;
             f["floor3"][1]["trees"][2][0] = 40;
             return f.dump();
         },
         {"floors.json: floor3[1].trees[2]", "off every ground block"}},
        {"bad UTF-8",
         "racers.json",
         [](const std::string& t, const nlohmann::json&) {
             // The byte 0xFF cannot occur anywhere in UTF-8, so the name turns the whole file into
             // invalid JSON.
             return std::regex_replace(t, std::regex("\"name\": \""), "\"name\": \"\xff",
                                       std::regex_constants::format_first_only);
         },
         {"racers.json: not valid JSON"}},
        {"cut short",
         "stairs.json",
         [](const std::string& t, const nlohmann::json&) { return t.substr(0, t.size() / 2); },
         {"stairs.json: not valid JSON", "line"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentCopy copy;
        const fs::path path = fs::path(copy.dir()) / c.file;
        // Both reads are arguments and so finish before WriteText opens the file, which empties
        // it.
        WriteText(path, c.broken(ReadText(path), copy.Read(c.file)));
        GameRun r = Game({"--dump-course", "--content", copy.dir(), "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, 3) << r.err;
        ExpectWords(r, c.words);
    }
    {
        SCOPED_TRACE("a FIFO in place of a file");
        ContentCopy copy;
        fs::remove(fs::path(copy.dir()) / "shop.json");
        // Opening a FIFO for reading waits until someone writes to it. The game has to look at the
        // file type first, or this run would end as 124 after a minute.
        ASSERT_EQ(::mkfifo((fs::path(copy.dir()) / "shop.json").c_str(), 0644), 0);
        GameRun r = Game({"--dump-course", "--content", copy.dir(), "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, 3) << r.err;
        ExpectWords(r, {"shop.json: is not a regular file"});
    }
    {
        SCOPED_TRACE("a folder in place of a file");
        ContentCopy copy;
        fs::remove(fs::path(copy.dir()) / "podium.json");
        // A folder exists under the expected name, so a check for mere existence would let it
        // through to the reading.
        fs::create_directory(fs::path(copy.dir()) / "podium.json");
        GameRun r = Game({"--dump-course", "--content", copy.dir(), "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, 3) << r.err;
        ExpectWords(r, {"podium.json: is a folder"});
    }
}

TEST_F(BadInputTest, BrokenInputScriptsNameTheLineAndTheField) {
    // A script the game wrote itself is the base of every case, so the one edit made to it is all
    // that can be wrong.
    const std::vector<std::string> recorded = RecordedScript();
    ASSERT_GE(recorded.size(), 3u);
    size_t stickLine = 0;
    for (size_t i = 1; i < recorded.size() && !stickLine; ++i)
        if (recorded[i].find("\"step\"") != std::string::npos) stickLine = i;
    ASSERT_NE(stickLine, 0u);
    const std::string stickNumber = std::to_string(stickLine + 1);

    struct Case {
        const char* name;
        std::function<void(std::vector<std::string>&)> edit;
        int exitCode;
        std::vector<std::string> words;
    };
    // Changes one header field and keeps the others in their order. The value is itself JSON text,
    // so "\"7\"" sets the text 7 and "null" sets null.
    auto header = [](std::vector<std::string>& l, const char* key, const std::string& value) {
        nlohmann::ordered_json h = nlohmann::ordered_json::parse(l[0]);
        h[key] = nlohmann::ordered_json::parse(value);
        l[0] = h.dump();
    };
    // Edits that replace a line expect the number of the stick line; those that append one expect
    // the number after the last recorded line. A script refused on reading ends with 2, while one
    // that reads well but whose race never starts ends with 1.
    const Case cases[] = {
        {"solo not a boolean",
         [&](auto& l) { header(l, "solo", "\"yes\""); },
         2,
         {"line 1", "\"solo\" must be true or false"}},
        {"level a text", [&](auto& l) { header(l, "level", "\"7\""); }, 2, {"line 1", "\"level\""}},
        {"frame time null",
         [&](auto& l) { header(l, "frame_time", "null"); },
         2,
         {"line 1", "\"frame_time\""}},
        {"version a text",
         [&](auto& l) { header(l, "input_script", "\"1\""); },
         2,
         {"line 1", "\"input_script\""}},
        {"stick value a text",
         [&](auto& l) { l[stickLine] = "{\"step\": 3, \"x\": \"nan\", \"y\": 0}"; },
         2,
         {"line " + stickNumber, "\"x\" must be a finite number"}},
        {"stick value beyond a double",
         [&](auto& l) { l[stickLine] = "{\"step\": 3, \"x\": 0.5, \"y\": -1e400}"; },
         2,
         {"line " + stickNumber, "too large to be finite"}},
        {"stick step a fraction",
         [&](auto& l) { l[stickLine] = "{\"step\": 3.5, \"x\": 0, \"y\": 0}"; },
         2,
         {"line " + stickNumber, "\"step\""}},
        {"unknown button",
         [](auto& l) { l.push_back("{\"frame\": 999999, \"button\": \"Jump\"}"); },
         2,
         {"line " + std::to_string(recorded.size() + 1), "\"Jump\" is not a button"}},
        {"button name a number",
         [](auto& l) { l.push_back("{\"frame\": 999999, \"button\": 7}"); },
         2,
         {"line " + std::to_string(recorded.size() + 1), "\"button\" must be a text"}},
        {"a key given twice",
         [&](auto& l) { l[stickLine] = "{\"step\": 3, \"x\": 0.5, \"y\": 0, \"x\": -0.5}"; },
         2,
         {"line " + stickNumber, "the key \"x\" is given twice"}},
        // A replay ends at the game over: a reload before it would tear the race down halfway.
        {"a reload in the middle of the race",
         [](auto& l) { l.push_back("{\"frame\": 200, \"button\": \"Reload\"}"); },
         2,
         {"broken input script", "the \"Reload\" tap at frame 200 comes before the race is over"}},
        {"no start tap",
         [](auto& l) {
             // Removes the line altogether, so what is left is well formed and lacks only the tap.
             std::erase_if(l, [](const std::string& s) { return s.find("StartGame") != std::string::npos; });
         },
         2,
         {"without a \"StartGame\" tap"}},
        {"start tap at a frame that never comes",
         [](auto& l) {
             // The tap is still valid in form, so the fault shows only when the race has waited
             // its full 600 s of game time.
             for (auto& s : l)
                 if (s.find("StartGame") != std::string::npos)
                     s = "{\"frame\": 1000000000000, \"button\": \"StartGame\"}";
         },
         1,
         {"never started", "600 s"}},
    };
    const fs::path script = root / "script.jsonl";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy; the recording stays whole for the next one.
        std::vector<std::string> lines = recorded;
        c.edit(lines);
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        WriteText(script, text);
        GameRun r = Game({"--headless", "--replay", script.string(), "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        ExpectWords(r, c.words);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(BadInputTest, StrangeCommandLinesExitWithTwoBeforeAnyRace) {
    fs::create_directories(root / "a-folder");
    ASSERT_EQ(::mkfifo((root / "a-fifo").c_str(), 0644), 0);
    // 17 << 20 is 17 MB of line ends, just past the limit of 16 MB.
    WriteText(root / "huge.jsonl", std::string(17 << 20, '\n'));
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> words;
    };
    // Every case needs at least two arguments, because the trace below reads args[1]. /dev/zero
    // never ends and the FIFO has no writer, so reading either before checking its type would not
    // come back.
    const Case cases[] = {
        {{"--headless", "--seconds", "nan"}, {"--seconds", "'nan' is not a finite number"}},
        {{"--headless", "--frame-time", "nan"}, {"--frame-time", "not a finite number"}},
        {{"--headless", "--seconds", "-inf"}, {"--seconds", "not a finite number"}},
        {{"--headless", "--frame-time", "1e400"}, {"--frame-time", "not a finite number"}},
        {{"--headless", "--autoplay", "--record", (root / "missing" / "x.jsonl").string()},
         {"--record", "cannot be written", "No such file or directory"}},
        {{"--headless", "--autoplay", "--record", (root / "a-folder").string()},
         {"--record", "Is a directory"}},
        {{"--replay", (root / "a-fifo").string()}, {"--replay", "not a regular file"}},
        {{"--replay", "/dev/zero"}, {"--replay", "not a regular file"}},
        {{"--replay", (root / "huge.jsonl").string()}, {"--replay", "larger than 16 MB"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // Built before the data folder is appended, while the last argument is still the one at
        // fault.
        SCOPED_TRACE(args[1] + " " + args.back());
        args.insert(args.end(), {"--data-dir", data.string()});
        GameRun r = Game(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        ExpectWords(r, c.words);
        EXPECT_EQ(r.out, "") << "a race ran before the bad command line was found";
    }
}

namespace {

/// Stores values in the save of `data` with a short run of the game.
void SaveValues(const fs::path& data, int level) {
    // Goes around Game() and so runs as the test's own user even after a switch to nobody. It also
    // creates the data folder when there is none.
    std::string cmd = Quoted(STACKWOOD_GAME_BINARY) + " --headless --seconds 0 --level " +
                      std::to_string(level) + " --data-dir " + Quoted(data.string()) + " >/dev/null 2>&1";
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

}  // namespace

TEST_F(BadInputTest, DataFoldersInTheWayLeaveTheSaveAndSayWhatToFix) {
    // spoil puts the obstacle into a data folder that already holds a good save.
    struct Case {
        const char* name;
        std::function<void(const fs::path& data)> spoil;
        int exitCode;
        std::vector<std::string> words;
        bool needsPermissions;  // root reads and writes through any permission: run as another user
    };
    // Cases that need permissions stay at the end: once RunWithPermissions has switched to nobody,
    // later runs stay that way, and a case without the flag would get a folder still owned by
    // root.
    const Case cases[] = {
        {"journal is a folder",
         [](const fs::path& d) { fs::create_directory(d / "save.sqlite-wal"); },
         4,
         {"save.sqlite-wal' is a folder where the game keeps its journal", "left as it is", "read from it",
          "progress is lost", "\"Halvarin_SAVED_LEVEL\""},
         false},
        {"index is a folder",
         [](const fs::path& d) { fs::create_directory(d / "save.sqlite-shm"); },
         4,
         {"save.sqlite-shm' is a folder", "left as it is"},
         false},
        {"index the game may not open",
         [](const fs::path& d) {
             // Under root this file is made after the handover, so it belongs to root, and nobody
             // is kept out by owner as well as by mode.
             WriteText(d / "save.sqlite-shm", std::string(32768, '\0'));
             fs::permissions(d / "save.sqlite-shm", fs::perms::none);
         },
         4,
         {"save.sqlite-shm' cannot be opened for writing", "left as it is"},
         true},
        {"save file the game may not read",
         [](const fs::path& d) { fs::permissions(d / "save.sqlite", fs::perms::none); },
         4,
         {"it cannot be read", "give it back to this user", "left as it is", "starts from scratch"},
         true},
        {"read-only data folder",
         [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
         4,
         {"cannot be written", "make it writable", "left as it is"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a new save. This works because the permissions are given back at
        // the end of the pass before.
        fs::remove_all(data);
        SaveValues(data, 7);
        const std::string before = ReadText(data / "save.sqlite");
        // Stands between saving and spoiling: the files must exist to be handed over, and the
        // handover must not undo the obstacle.
        if (c.needsPermissions && !RunWithPermissions()) {
            std::printf("skipped (root, and no way to run as another user): %s\n", c.name);
            // Passes over this case alone; GTEST_SKIP would leave the whole test and drop the
            // cases after it.
            continue;
        }
        c.spoil(data);
        // No level is given, so the one played shows whether the save could be read.
        GameRun r = Game({"--headless", "--autoplay", "--solo", "--data-dir", data.string()});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        ExpectWords(r, c.words);
        // The stored level is played wherever the file can still be read.
        const bool unreadable = std::string(c.name) == "save file the game may not read";
        // rfind with position 0 tests whether the output begins with the text. Level 7 is the
        // stored one, and level 1 is where a game without a readable save starts.
        EXPECT_EQ(r.out.rfind(unreadable ? "level 1:" : "level 7:", 0), 0u) << r.out;
        // Needed before the file can be compared and before the next pass can remove the folder.
        fs::permissions(data, fs::perms::owner_all, fs::perm_options::add);
        fs::permissions(data / "save.sqlite", fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
        // Compared inside EXPECT_TRUE so that a failure prints the sentence and not two binary
        // files.
        EXPECT_TRUE(ReadText(data / "save.sqlite") == before) << "the save file changed";
        EXPECT_FALSE(fs::exists(data / "save.sqlite.damaged-1")) << "a healthy save was moved aside";
    }
}

TEST_F(BadInputTest, AnEmptyFolderTheGameMayNotWriteDoesNotClaimAMovedJournal) {
    // The folder has to exist but stay empty, so it is made here and not by a run of the game,
    // which would leave a save in it.
    fs::create_directories(data);
    if (!RunWithPermissions()) GTEST_SKIP() << "root writes into any folder";
    // Read and search rights remain: the game can look into the folder and find nothing, but can
    // create nothing there.
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    GameRun r = Game({"--headless", "--autoplay", "--solo", "--level", "3", "--data-dir", data.string()});
    EXPECT_EQ(r.exitCode, 4) << r.err;
    ExpectWords(r, {"cannot be written", "there is no save yet"});
    // Nothing was there to be moved or kept, so a mention of a journal would mislead the player.
    EXPECT_EQ(r.err.find("journal"), std::string::npos) << r.err;
}

TEST_F(BadInputTest, ProgressThatCouldNotBeSavedIsNotASuccess) {
    {
        SCOPED_TRACE("data folder is a file");
        WriteText(root / "a-file", "not a folder");
        GameRun r = Game(
            {"--headless", "--autoplay", "--solo", "--level", "3", "--data-dir", (root / "a-file").string()});
        EXPECT_EQ(r.exitCode, 4) << r.err;
        // Winning level 3 would have stored 4, and the message must name that lost value.
        ExpectWords(r, {"cannot use the data folder", "progress is lost", "\"Halvarin_SAVED_LEVEL\" = 4"});
        EXPECT_EQ(ReadText(root / "a-file"), "not a folder");
    }
    {
        SCOPED_TRACE("save locked by another program for the whole run");
        SaveValues(data, 3);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((data / "save.sqlite").c_str(), &db), SQLITE_OK);
        // Takes the write lock at once without changing anything. The game can still read level 3,
        // as the lost value of 4 below shows, but cannot store its win.
        ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        GameRun r = Game({"--headless", "--autoplay", "--solo", "--data-dir", data.string()});
        // Game() returns only when the process has ended, so the lock has been held for the whole
        // run.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        EXPECT_EQ(r.exitCode, 4) << r.err;
        ExpectWords(r, {"progress is lost", "\"Halvarin_SAVED_LEVEL\" = 4"});
    }
}

TEST_F(BadInputTest, SimulationsLeaveTheSaveAsItWasAndRacesKeepSaving) {
    SaveValues(data, 9);
    // Opens a new read-only connection for each look, so it sees the latest stored value and
    // leaves no lock behind for the next run. A missing key gives -1.
    auto stored = [&](const char* key) {
        sqlite3* db = nullptr;
        sqlite3_open_v2((data / "save.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?1", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, key, -1, SQLITE_TRANSIENT);
        int value = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
        // The statement has to go first: sqlite3_close refuses while one is still open.
        sqlite3_finalize(st);
        sqlite3_close(db);
        return value;
    };
    // Both may be absent at this point, giving -1 and an empty string; the comparisons below then
    // require that they stay absent.
    const int coins = stored("TOTALCURRENCY");
    const std::string analytics = ReadText(data / "analytics.jsonl");

    // A range of levels is a simulation: it plays 1 to 3 and wins, yet the stored 9 must not move.
    GameRun levels =
        Game({"--headless", "--autoplay", "--solo", "--levels", "1-3", "--data-dir", data.string()});
    EXPECT_EQ(levels.exitCode, 0) << levels.err;
    EXPECT_NE(levels.out.find("level 3: won"), std::string::npos) << levels.out;
    EXPECT_EQ(levels.out.find("saved level"), std::string::npos)
        << "a simulation saves no level, so its text claims none\n"
        << levels.out;
    EXPECT_EQ(stored("Halvarin_SAVED_LEVEL"), 9);
    EXPECT_EQ(stored("TOTALCURRENCY"), coins);
    EXPECT_EQ(levels.err, "") << "a simulation has nothing to say about the data folder it leaves alone";
    EXPECT_EQ(ReadText(data / "analytics.jsonl"), analytics);

    // Recorded on level 2 in a separate data folder, so a replay that did save would show up as a
    // changed level here.
    const std::vector<std::string> script = RecordedScript();
    std::string text;
    for (const std::string& l : script) text += l + "\n";
    WriteText(root / "script.jsonl", text);
    GameRun replay =
        Game({"--headless", "--replay", (root / "script.jsonl").string(), "--data-dir", data.string()});
    EXPECT_EQ(replay.exitCode, 0) << replay.err;
    EXPECT_NE(replay.out.find("level 2: won"), std::string::npos) << replay.out;
    EXPECT_EQ(replay.out.find("saved level"), std::string::npos) << replay.out;
    EXPECT_EQ(stored("Halvarin_SAVED_LEVEL"), 9);
    EXPECT_EQ(stored("TOTALCURRENCY"), coins);
    EXPECT_EQ(replay.err, "");
    EXPECT_EQ(ReadText(data / "analytics.jsonl"), analytics);

    // The counterpart to both simulations: with neither a range nor a replay, the same folder
    // takes the win and goes from 9 to 10.
    GameRun race = Game({"--headless", "--autoplay", "--solo", "--data-dir", data.string()});
    EXPECT_EQ(race.exitCode, 0) << race.err;
    EXPECT_NE(race.out.find("saved level now 10"), std::string::npos) << race.out;
    EXPECT_EQ(stored("Halvarin_SAVED_LEVEL"), 10);
}

TEST_F(BadInputTest, AFifoInPlaceOfTheAnalyticsLogIsSaidOnceAndTheRaceGoesOn) {
    fs::create_directories(data);
    // Opening a FIFO for writing can wait for a reader that never comes, so the game must notice
    // the file type before it opens the log.
    ASSERT_EQ(::mkfifo((data / "analytics.jsonl").c_str(), 0644), 0);
    GameRun r = Game({"--headless", "--autoplay", "--solo", "--level", "2", "--data-dir", data.string()});
    // Unlike lost progress, which ends with 4, a log that cannot be written leaves the run a
    // success.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ExpectWords(r, {"not a regular file"});
    EXPECT_NE(r.out.find("level 2: won"), std::string::npos) << r.out;
}
