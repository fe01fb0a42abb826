/*
 * Checks a client that buffers reported events and appends them to a file as one JSON object per
 * line when SendNow is called. ReportEvent gives each event the next sequence number and keeps it
 * in memory; a successful send empties the buffer, and a failed one leaves it whole for the next
 * try. The fixture gives each test its own temporary folder and points the client at a file there
 * that does not exist yet. Tests that could hang or that change process limits do so in a forked
 * child and report through its exit status.
 */
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <variant>
#include <vector>

namespace fs = std::filesystem;
using platform::AnalyticsClient;
using platform::AnalyticsParams;

namespace {

// Returns the file's exact bytes, so a stray partial line or a missing newline shows up in a
// comparison. A file that cannot be opened reads as empty text.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Newlines are dropped, and a last line without one still counts, so a half-written line would add
// to the count.
std::vector<std::string> Lines(const fs::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Counts matches that do not overlap, as the search resumes after each one. The needle must not be
// empty: the search would then not move forward and the loop would not end.
int Occurrences(const std::string& text, const std::string& needle) {
    int count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

class AnalyticsClientTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "stackwood-analytics-XXXXXX").string();
        // mkdtemp fills in the X characters in place, which is why the pattern is a writable
        // string and is read back as the folder's name.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        file = dir / "analytics.jsonl";
        client.SetOutputFile(file);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    fs::path file;
    AnalyticsClient client;
};

TEST_F(AnalyticsClientTest, SendNowAppendsOneLinePerEventInReportOrder) {
    client.ReportEvent("level_start", {{"level", 7}});
    client.ReportEvent("level_finish", {{"level", 7}, {"result", "win"}, {"time", 42}});
    EXPECT_EQ(client.Buffered().size(), 2u);
    // Reporting alone must not touch the disk; the file first appears with the send.
    EXPECT_FALSE(fs::exists(file));

    EXPECT_TRUE(client.SendNow());
    EXPECT_TRUE(client.Buffered().empty());
    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"event":"level_start","params":{"level":7},"seq":1})");
    EXPECT_EQ(lines[1], R"({"event":"level_finish","params":{"level":7,"result":"win","time":42},"seq":2})");
}

TEST_F(AnalyticsClientTest, LaterSendsAppendAndTheSequenceKeepsCounting) {
    { std::ofstream(file) << "{\"event\":\"from an earlier run\",\"params\":{},\"seq\":1}\n"; }
    client.ReportEvent("level_start", {{"level", 1}});
    ASSERT_TRUE(client.SendNow());
    EXPECT_TRUE(client.SendNow());  // nothing buffered: the file stays as it is
    client.ReportEvent("level_finish", {{"level", 1}, {"result", "lose"}, {"time", 40}});
    client.ReportEvent("level_start", {{"level", 1}});
    ASSERT_TRUE(client.SendNow());

    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "{\"event\":\"from an earlier run\",\"params\":{},\"seq\":1}");
    std::vector<int> seqs;
    for (std::size_t i = 1; i < lines.size(); ++i) seqs.push_back(nlohmann::json::parse(lines[i])["seq"]);
    // Numbers belong to the client and not to the file: the earlier line also has 1, yet this
    // client starts at 1 itself. The send with nothing buffered uses up no number.
    EXPECT_EQ(seqs, (std::vector<int>{1, 2, 3}));
    // Sent() gathers the events of all successful sends so far, one from the first and two from
    // the last.
    EXPECT_EQ(client.Sent().size(), 3u);
    EXPECT_EQ(client.Sent()[1].name, "level_finish");
}

TEST_F(AnalyticsClientTest, AReusedParameterMapIsCopiedWhenTheEventIsReported) {
    AnalyticsParams params;
    params["level"] = 3;
    client.ReportEvent("level_start", params);
    // Had the client kept a reference to the map, both lines would show level 4.
    params["level"] = 4;
    client.ReportEvent("level_start", params);
    ASSERT_TRUE(client.SendNow());
    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["params"]["level"], 3);
    EXPECT_EQ(nlohmann::json::parse(lines[1])["params"]["level"], 4);
}

TEST_F(AnalyticsClientTest, EveryValueKindIsWrittenAsItsJsonCounterpart) {
    struct Case {
        platform::AnalyticsValue value;
        const char* json;
    };
    // The less obvious cases: a whole float keeps its ".0" so it stays distinct from an integer,
    // NaN has no JSON form and becomes null, and the byte 0xff, which is not valid UTF-8, is
    // replaced by U+FFFD, the three bytes ef bf bd.
    const Case cases[] = {
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {0.5f, "0.5"},
        {-3.0f, "-3.0"},
        {std::numeric_limits<float>::quiet_NaN(), "null"},
        {true, "true"},
        {false, "false"},
        {std::string("win"), "\"win\""},
        {std::string("say \"hi\"\n\\ ✓"), R"("say \"hi\"\n\\ ✓")"},
        {std::string("bad \xff byte"), "\"bad \xef\xbf\xbd byte\""},
    };
    for (const Case& c : cases) {
        platform::AnalyticsEvent event{"e", {{"v", c.value}}, 9};
        EXPECT_EQ(AnalyticsClient::ToJsonLine(event),
                  std::string(R"({"event":"e","params":{"v":)") + c.json + R"(},"seq":9})");
    }
}

TEST_F(AnalyticsClientTest, AFailedWriteIsReportedOnceAndTheEventsWaitForTheNextSend) {
    // A folder cannot be opened for writing whatever the user's rights, so this fails even when
    // the tests run as root, where a read-only file would not.
    fs::create_directory(file);  // a folder where the file should be
    client.ReportEvent("level_start", {{"level", 2}});

    // One capture spans both failed sends, so the count below shows that the second failure added
    // no message.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(client.SendNow());
    client.ReportEvent("level_finish", {{"level", 2}, {"result", "win"}, {"time", 30}});
    EXPECT_FALSE(client.SendNow());
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find(file.string()), std::string::npos) << messages;
    EXPECT_EQ(client.Buffered().size(), 2u);

    // With the obstacle gone the same client recovers: both events go out in the order they were
    // reported, the second still with the number 2 it got while sends were failing.
    fs::remove(file);
    EXPECT_TRUE(client.SendNow());
    std::vector<std::string> lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["event"], "level_start");
    EXPECT_EQ(nlohmann::json::parse(lines[1])["seq"], 2);
}

TEST_F(AnalyticsClientTest, AFifoInPlaceOfTheLogNeitherBlocksNorTakesTheEvents) {
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    client.ReportEvent("level_start", {{"level", 4}});

    // Without a reader an open that may block never returns: run the sends in a child the test can time out.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The alarm's signal ends a blocked child, which the parent sees as not having exited
    // normally. The child leaves through _exit so that it runs none of the test framework's
    // cleanup and does not remove the folder the parent still uses.
    if (child == 0) {
        ::alarm(5);
        // The second send runs only if the first returned false. Exit status 0 needs both to be
        // refused and the event to be still buffered.
        bool blocked = client.SendNow() || client.SendNow();
        ::_exit(blocked || client.Buffered().size() != 1 ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the send blocked on the FIFO";
    EXPECT_EQ(WEXITSTATUS(status), 0);

    // The child worked on its own copy of the client, so this one has not yet reported a failure
    // and its first message is still to come.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(client.SendNow());
    EXPECT_FALSE(client.SendNow());
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_NE(messages.find("not a regular file"), std::string::npos) << messages;
}

TEST_F(AnalyticsClientTest, AWriteCutShortLeavesNoHalfLinesAndNoDuplicates) {
    { std::ofstream(file) << "earlier line\n"; }
    // Capturing starts before the fork, so what the child writes to stderr lands in the same
    // capture and can be counted by the parent.
    testing::internal::CaptureStderr();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit stops the batch partway, as a full disk would.
        std::signal(SIGXFSZ, SIG_IGN);
        for (int i = 0; i < 50; ++i) client.ReportEvent("level_start", {{"level", i}});
        // Only the soft limit is lowered, so the child may raise it again later. With SIGXFSZ
        // ignored, a write beyond the limit returns an error instead of killing the process.
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        rlimit tight = limit;
        // The first event's line takes 53 bytes with its newline, so 100 spare bytes hold one
        // whole line and part of the second: the batch of 50 is sure to be cut in mid-line.
        tight.rlim_cur = static_cast<rlim_t>(fs::file_size(file) + 100);
        if (setrlimit(RLIMIT_FSIZE, &tight) != 0) _exit(10);
        // After the failure the file must be back to exactly its earlier content, including the
        // removal of lines that did fit. Otherwise the retry, which sends all 50 again, would
        // write those twice.
        bool failed =
            !client.SendNow() && client.Buffered().size() == 50 && ReadText(file) == "earlier line\n";
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(11);
        // One earlier line plus 50 events, each present once.
        bool sent = client.SendNow() && Lines(file).size() == 51;
        // The status tells which step went wrong: 10 and 11 for setting and restoring the limit,
        // 12 for the cut-short send, 13 for the retry.
        _exit(failed ? (sent ? 0 : 13) : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::string messages = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << messages;
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
}

TEST_F(AnalyticsClientTest, WritesIntoTheDataFolderOfTheCurrentStore) {
    // The current store is global, so the test takes over the old one here and hands it back at
    // the end for the tests that follow.
    std::unique_ptr<platform::Store> previous = platform::Store::SetCurrent(nullptr);
    // No output file is set on this client, so its path follows the current store. It is looked up
    // anew each time, as the same client gives an empty path after the store is swapped below.
    AnalyticsClient plain;
    platform::Store::UseDataDir(dir / "data");
    EXPECT_EQ(plain.OutputFile(), dir / "data" / "analytics.jsonl");
    plain.ReportEvent("level_start", {{"level", 5}});
    EXPECT_TRUE(plain.SendNow());
    EXPECT_EQ(Lines(dir / "data" / "analytics.jsonl").size(), 1u);

    platform::Store::SetCurrent(platform::Store::OpenInMemory());
    EXPECT_TRUE(plain.OutputFile().empty());
    // A store held in memory has no folder to write to. The send fails like any other, with one
    // message for two tries, and the event stays buffered.
    plain.ReportEvent("level_start", {{"level", 6}});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(plain.SendNow());
    EXPECT_FALSE(plain.SendNow());
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(messages, "stackwood:"), 1) << messages;
    EXPECT_EQ(plain.Buffered().size(), 1u);
    platform::Store::SetCurrent(std::move(previous));
}

TEST(AnalyticsParamsTest, KeepsInsertionOrderAndOverwritesInPlace) {
    AnalyticsParams params;
    params["time"] = 1;
    params["result"] = "lose";
    params["level"] = 3;
    // Writing to an existing name changes the value but not the position, so "time" still comes
    // first below.
    params["time"] = 2;
    params.Set("result", "win");

    std::vector<std::string> names;
    for (const auto& [name, value] : params) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"time", "result", "level"}));
    ASSERT_NE(params.Find("result"), nullptr);
    // A string literal must land as text, never as the bool a pointer converts to.
    EXPECT_EQ(std::get<std::string>(*params.Find("result")), "win");
    EXPECT_EQ(std::get<std::int32_t>(*params.Find("time")), 2);
    EXPECT_EQ(params.Find("missing"), nullptr);

    EXPECT_TRUE(params.Remove("result"));
    EXPECT_FALSE(params.Remove("result"));
    EXPECT_EQ(params, (AnalyticsParams{{"time", 2}, {"level", 3}}));
    // A name repeated in the list acts like a second write: "a" keeps its first place and takes
    // the last value, 3.
    EXPECT_EQ((AnalyticsParams{{"a", 1}, {"b", 2}, {"a", 3}}), (AnalyticsParams{{"a", 3}, {"b", 2}}));
}

TEST(AnalyticsInstanceTest, ResetGivesAFreshClientBehindTheSameReference) {
    AnalyticsClient& shared = AnalyticsClient::Instance();
    shared.ReportEvent("level_start", {{"level", 1}});
    AnalyticsClient::ResetInstance();
    // The reset replaces the state and not the object, so references taken earlier stay valid.
    // Numbering starts again at 1 as well.
    EXPECT_EQ(&AnalyticsClient::Instance(), &shared);
    EXPECT_TRUE(shared.Buffered().empty());
    shared.ReportEvent("level_start", {{"level", 1}});
    EXPECT_EQ(shared.Buffered().front().seq, 1);
    // The instance outlives this test, so the event just reported is cleared for whichever test
    // uses it next.
    AnalyticsClient::ResetInstance();
}

}  // namespace
