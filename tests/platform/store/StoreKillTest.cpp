// A process that dies at any moment of a write (kill -9) must leave a save that opens as healthy and holds
// every write it had committed.
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::Store;

namespace {

constexpr const char* kCounter = "counter";
constexpr const char* kTrail = "trail";  // written after the counter in a commit of its own

/// Writes 1, 2, 3, ... to the counter (and then the trail) until it is killed; after each commit of the
/// counter it tells the parent the value on `ack`.
[[noreturn]] void WriteUntilKilled(const fs::path& dir, int ack) {
    std::unique_ptr<Store> store = Store::Open(dir);
    // The trail catches up first, so that it is always the counter or one behind.
    store->SetInt(kTrail, store->GetInt(kCounter, 0));
    for (std::int32_t value = store->GetInt(kCounter, 0) + 1;; ++value) {
        store->SetInt(kCounter, value);
        if (store->HasUnsavedChanges()) ::_exit(3);
        if (::write(ack, &value, sizeof value) != sizeof value) ::_exit(4);
        store->SetInt(kTrail, value);
    }
}

TEST(StoreKill, AWriterKilledAtRandomMomentsLosesNoCommitAndDamagesNothing) {
    std::string pattern = (fs::temp_directory_path() / "stackwood-kill-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    std::mt19937 random(20261224);  // the same moments on every run
    std::uniform_int_distribution<int> delayUs(0, 20000);
    int kills = 0;

    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Every fifth round starts with no save at all, so some kills land while the file is being made.
        const bool fresh = round % 5 == 0;
        if (fresh)
            for (const char* file : {"save.sqlite", "save.sqlite-wal", "save.sqlite-shm"})
                fs::remove(dir / file);
        int ack[2];
        ASSERT_EQ(::pipe(ack), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ack[0]);
            WriteUntilKilled(dir, ack[1]);
        }
        ::close(ack[1]);
        ::usleep(static_cast<useconds_t>(fresh && round % 10 == 0 ? delayUs(random) / 20 : delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own with " << WEXITSTATUS(status);
        ++kills;

        std::int32_t lastAcked = -1, value;
        while (::read(ack[0], &value, sizeof value) == sizeof value) lastAcked = value;
        ::close(ack[0]);

        testing::internal::CaptureStderr();
        std::unique_ptr<Store> store = Store::Open(dir);
        const std::string messages = testing::internal::GetCapturedStderr();
        EXPECT_EQ(messages, "") << "the save did not open as healthy";
        ASSERT_TRUE(store->IsPersistent());
        const int counter = store->GetInt(kCounter, 0);
        const int trail = store->GetInt(kTrail, 0);
        if (lastAcked >= 0) {
            // Acknowledged commits are kept; the one under way when the kill came may or may not be.
            EXPECT_GE(counter, lastAcked);
            EXPECT_LE(counter, lastAcked + 1);
        }
        EXPECT_TRUE(trail == counter || trail == counter - 1) << "counter " << counter << ", trail " << trail;
        EXPECT_FALSE(fs::exists(dir / "save.sqlite.damaged-1"));
    }
    EXPECT_EQ(kills, 40);
    fs::remove_all(dir);
}

}  // namespace
