#include "app/Race.h"
#include "common/GameBinary.h"
#include "common/ProcessStateGuard.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"

#include "platform/core/Scene.h"
#include "platform/physics/RigidBody.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Makes the C library pick the code a CPU without AVX2 and FMA gets: its sinf and cosf then round some
// results differently. A race must not notice.
constexpr const char* kWithoutFma = "GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2,-FMA";
constexpr const char* kDefault = "-u GLIBC_TUNABLES";

struct ScratchDir {
    fs::path path = fs::temp_directory_path() / ("stackwood-cpu-" + std::to_string(::getpid()));
    ScratchDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
};

}  // namespace

TEST(CpuVariants, RacesAreByteIdenticalWithAndWithoutTheFmaCodeOfTheCLibrary) {
    ScratchDir dir;
    // Two- and three-floor courses, three to five AI racers, the autopilot turning the whole way.
    const std::string args =
        "--headless --autoplay --json --levels 1-12 --jobs 1 --data-dir '" + dir.path.string() + "'";
    const GameBinaryRun plain = RunGameProcess(args, kDefault);
    const GameBinaryRun withoutFma = RunGameProcess(args, kWithoutFma);
    ASSERT_EQ(plain.code, 0) << plain.out;
    ASSERT_EQ(withoutFma.code, 0) << withoutFma.out;
    EXPECT_NE(plain.out.find(R"({"races":12,)"), std::string::npos) << plain.out;
    EXPECT_TRUE(plain.out == withoutFma.out) << "with the C library's FMA code:\n"
                                             << plain.out << "\nwithout:\n"
                                             << withoutFma.out;
}

TEST(CpuVariants, AReplayRecordedOnOneVariantPlaysTheSameOnTheOther) {
    ScratchDir dir;
    const std::string data = " --data-dir '" + dir.path.string() + "'";
    const std::string recording = (dir.path / "race.rec").string();
    const GameBinaryRun recorded = RunGameProcess(
        "--headless --autoplay --json --level 7 --record '" + recording + "'" + data, kDefault);
    ASSERT_EQ(recorded.code, 0) << recorded.out;
    const std::string replay = "--headless --json --replay '" + recording + "'" + data;
    const GameBinaryRun plain = RunGameProcess(replay, kDefault);
    const GameBinaryRun withoutFma = RunGameProcess(replay, kWithoutFma);
    ASSERT_EQ(plain.code, 0) << plain.out;
    ASSERT_FALSE(plain.out.empty());
    EXPECT_TRUE(plain.out == withoutFma.out) << "with the C library's FMA code:\n"
                                             << plain.out << "\nwithout:\n"
                                             << withoutFma.out;
}

// Bullet's integration and damping call the C library's cosf and powf for every moving body: on a body that
// does not spin they see cos(0) and a damping factor times zero, which every variant gets exactly right. A
// race that made a body spin would give the CPU's variant a say in the race.
TEST(CpuVariants, NoBodyOfARaceSpins) {
    auto previousStore = platform::Store::SetCurrent(platform::Store::OpenInMemory());
    auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    for (int level : {1, 2, 5, 9, 13, 21}) {
        SCOPED_TRACE("level " + std::to_string(level));
        platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
        platform::Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);
        int moving = 0, spinning = 0;
        app::RaceSetup setup;
        setup.watch = [&](platform::Scene& s) {
            for (platform::RigidBody* body : s.FindObjectsOfType<platform::RigidBody>()) {
                if (body->isKinematic()) continue;
                ++moving;
                if (body->angularVelocity() != platform::Vec3(0) && spinning++ == 0)
                    ADD_FAILURE() << body->gameObject().name << " spins at " << body->angularVelocity().x
                                  << ", " << body->angularVelocity().y << ", " << body->angularVelocity().z
                                  << " at " << s.time() << " s";
            }
        };
        const app::RaceResult result = app::PlayRace(scene, setup);
        EXPECT_TRUE(result.finished);
        EXPECT_EQ(spinning, 0);
        if (level == 1) {
            EXPECT_GT(moving, 0) << "no moving body was seen: the watch sees nothing";
        }
    }
    platform::Store::SetCurrent(std::move(previousStore));
}
