// A race in the window, listened to through SDL's disk audio driver: the samples the game hands the device
// are written to a file, and each action of the player's racer must be heard there, nothing may clip, and the
// sound setting off must leave the file silent.
#include "ai/Enemy.h"
#include "app/Race.h"
#include "app/WindowFront.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "window/VirtualDisplay.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/SdlAudio.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr int kFrame = kRate / 60;  // samples in one drawn frame at 60 frames a second

/// One action of the player's racer, at the place in the audio stream where the game was when it happened.
struct Action {
    std::string kind;
    uint64_t at = 0;
};

/// What the game wrote to the device, as mono samples (both channels carry the same mix).
std::vector<int16_t> ReadDiskAudio(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> mono;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        int16_t s;
        std::memcpy(&s, &bytes[i], sizeof s);
        mono.push_back(s);
    }
    return mono;
}

/// Peak level of each block of 64 samples, 0..1.
std::vector<float> Envelope(const std::vector<int16_t>& s) {
    std::vector<float> env;
    for (size_t b = 0; b + 64 <= s.size(); b += 64) {
        int peak = 0;
        for (size_t i = b; i < b + 64; ++i) peak = std::max(peak, std::abs(static_cast<int>(s[i])));
        env.push_back(static_cast<float>(peak) / 32767.0f);
    }
    return env;
}

/// Whether a sound starts between `from` and `to` (samples): the level jumps to well above what it was
/// a few milliseconds earlier.
bool SoundStarts(const std::vector<float>& env, int64_t from, int64_t to) {
    const int64_t first = std::max<int64_t>(from / 64, 4),
                  last = std::min<int64_t>(to / 64, static_cast<int64_t>(env.size()) - 1);
    for (int64_t b = first; b <= last; ++b) {
        const float before = env[static_cast<size_t>(b - 4)];
        if (env[static_cast<size_t>(b)] > 0.03f && env[static_cast<size_t>(b)] > 1.8f * before) return true;
    }
    return false;
}

class ListenTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_display = windowtest::StartVirtualDisplay(
            s_server, fs::path(STACKWOOD_ARTIFACT_DIR) / "window" / "xvfb-listen.log");
    }
    static void TearDownTestSuite() { windowtest::StopVirtualDisplay(s_server); }
    void SetUp() override {
        ASSERT_FALSE(s_display.empty()) << "Xvfb did not start (scripts/install-deps installs it)";
        m_data =
            fs::temp_directory_path() / ("stackwood-listen-" + std::to_string(getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_data);
        fs::create_directories(m_data);
    }
    void TearDown() override { fs::remove_all(m_data); }

    fs::path Audio() const { return m_data / "audio.raw"; }

    /// Plays level 1 with the autopilot in the window, with the sound setting stored as given, and notes each
    /// action of the player's racer. `frames` > 0 ends the race after that many frames from the start tap.
    std::vector<Action> Race(bool sound, bool music, int frames = 0) {
        setenv("DISPLAY", s_display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", Audio().c_str(), 1);
        platform::Store::UseDataDir(m_data);
        platform::Store::Current().SetInt("SFX", sound ? 1 : 0);
        platform::Store::Current().SetInt("MUSIC", music ? 1 : 0);
        platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, 1);
        std::vector<Action> actions;
        {
            platform::Scene scene;
            content::RegisterGameScene(scene, std::make_shared<const content::Content>(
                                                  content::LoadContent(content::DefaultContentDir())));
            scene.LoadScene(content::kGameScene);
            app::Options options;
            options.frames = 100000;  // the steady clock
            std::string error;
            std::unique_ptr<app::WindowFront> front = app::WindowFront::Open(options, error);
            EXPECT_TRUE(front) << error;
            if (!front) return actions;
            auto* device = dynamic_cast<platform::SdlAudio*>(&platform::AudioBackend::Current());
            EXPECT_TRUE(device) << "the disk driver did not open";
            if (!device) return actions;

            RunStats seen;
            std::map<const Enemy*, int> downs;
            int frame = 0;
            app::RaceSetup setup;
            // The steady clock draws faster than a person plays: each frame waits for its moment, so the file
            // holds the race at about the pace it is heard.
            const auto began = std::chrono::steady_clock::now();
            const double startTime = scene.time();
            setup.afterFrame = [&](platform::Scene& s) {
                std::this_thread::sleep_until(began +
                                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(s.time() - startTime)));
                return front->AfterFrame(s) && (!frames || frame < frames);
            };
            setup.watch = [&](platform::Scene&) {
                ++frame;
                GameManager* gm = GameManager::Instance();
                Player* pl = gm ? gm->player.Get() : nullptr;
                if (!pl) return;
                const uint64_t now = device->FramesMixed();
                auto note = [&](const char* kind, int32_t was, int32_t is) {
                    for (int32_t i = was; i < is; ++i) actions.push_back({kind, now});
                };
                note("chop", seen.treesChopped, pl->stats.treesChopped);
                note("log", seen.logsCollected, pl->stats.logsCollected);
                note("step", seen.logsSpent, pl->stats.logsSpent);
                note("knocked down", seen.knockdowns, pl->stats.knockdowns);
                seen = pl->stats;
                if (LevelGenerator* gen = gm->LevelGenerator())
                    for (const auto& ref : gen->SpawnedEnemies)
                        if (const Enemy* en = ref.Get()) {
                            int& before = downs[en];
                            const bool byPlayer =
                                glm::length(en->transform().position() - pl->transform().position()) < 2.0f;
                            if (en->stats.knockdowns > before && byPlayer)
                                actions.push_back({"knocks down", now});
                            before = en->stats.knockdowns;
                        }
            };
            app::PlayRace(scene, setup);
        }  // the window and the device close: the file is complete
        return actions;
    }

    static inline pid_t s_server = -1;
    static inline std::string s_display;
    fs::path m_data;
};

TEST_F(ListenTest, EveryActionOfThePlayersRacerIsHeardAndNothingClips) {
    const std::vector<Action> actions = Race(true, true);
    const std::vector<int16_t> samples = ReadDiskAudio(Audio());
    ASSERT_FALSE(actions.empty());
    ASSERT_GT(samples.size(), static_cast<size_t>(kRate));
    const std::vector<float> env = Envelope(samples);

    std::map<std::string, std::pair<int, int>> heard;  // kind -> (heard, all)
    for (const Action& a : actions) {
        const auto at = static_cast<int64_t>(a.at);
        const bool starts = SoundStarts(env, at - 2 * kFrame, at + 2 * kFrame);
        ++heard[a.kind].second;
        if (starts) ++heard[a.kind].first;
        EXPECT_TRUE(starts) << a.kind << " at sample " << a.at << " (" << static_cast<double>(a.at) / kRate
                            << " s) is not heard within two frames";
    }
    int peak = 0;
    for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_LT(peak, 32767) << "a sample at full scale";
    EXPECT_EQ(heard["chop"].second > 0 && heard["log"].second > 0 && heard["step"].second > 0, true)
        << "the race had no chop, log or step to listen for";

    // What was heard, for a person who cannot listen: per kind, and the levels of the race's audio.
    for (const auto& [kind, counts] : heard)
        std::printf("heard %s: %d of %d\n", kind.c_str(), counts.first, counts.second);
    double sum = 0;
    for (int16_t s : samples) sum += static_cast<double>(s) * s;
    std::printf("audio: %.2f s, peak %.3f of full scale, rms %.4f\n",
                static_cast<double>(samples.size()) / kRate, peak / 32767.0,
                std::sqrt(sum / static_cast<double>(samples.size())) / 32767.0);
    for (size_t second = 0; second + kRate <= samples.size() && second < 30u * kRate; second += kRate) {
        int p = 0;
        double q = 0;
        for (size_t i = second; i < second + kRate; ++i) {
            p = std::max(p, std::abs(static_cast<int>(samples[i])));
            q += static_cast<double>(samples[i]) * samples[i];
        }
        std::printf("  second %2zu: peak %.3f rms %.4f\n", second / kRate, p / 32767.0,
                    std::sqrt(q / kRate) / 32767.0);
    }
}

TEST_F(ListenTest, TheSoundSettingOffLeavesTheFileSilent) {
    const std::vector<Action> actions = Race(false, true, 600);
    const std::vector<int16_t> samples = ReadDiskAudio(Audio());
    ASSERT_FALSE(actions.empty()) << "the racer did nothing to be heard";
    ASSERT_GT(samples.size(), static_cast<size_t>(kRate));
    const auto loud = std::count_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
    EXPECT_EQ(loud, 0) << "samples sounding with the sound off";
}

TEST_F(ListenTest, APausedDeviceGetsSilenceAndTheSoundGoesOnWhereItStopped) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", Audio().c_str(), 1);
    {
        std::string error;
        std::unique_ptr<platform::SdlAudio> device = platform::SdlAudio::Open(error);
        ASSERT_TRUE(device) << error;
        device->Play(platform::AudioClip("tone", kRate, std::vector<float>(kRate, 0.5f)), 1);  // one second
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        device->SetPaused(true);
        const uint64_t pausedAt = device->FramesMixed();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        ASSERT_GT(device->FramesMixed(), pausedAt + kRate / 10) << "the device is still fed while paused";
        device->SetPaused(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    }
    const std::vector<int16_t> samples = ReadDiskAudio(Audio());
    const auto sounding = [](int16_t s) { return s != 0; };
    const auto first = std::find_if(samples.begin(), samples.end(), sounding);
    const auto gap = std::find_if_not(first, samples.end(), sounding);
    const auto back = std::find_if(gap, samples.end(), sounding);
    ASSERT_NE(back, samples.end()) << "the sound did not come back after the pause";
    EXPECT_GT(back - gap, kRate / 10) << "a silent stretch while paused";
    const auto end = std::find_if_not(back, samples.end(), sounding);
    EXPECT_NEAR(static_cast<double>((gap - first) + (end - back)), kRate, kRate / 50.0)
        << "before and after the pause the tone sounds its one second in all";
}

TEST_F(ListenTest, WithoutAnAudioDeviceOnlyTheGamesOwnNoticeIsPrinted) {
    // A device ALSA does not know: the sound library under SDL prints its own complaint unless it is kept
    // quiet.
    const fs::path err = m_data / "stderr.txt";
    const std::string cmd =
        "DISPLAY=" + s_display + " SDL_AUDIODRIVER=alsa AUDIODEV=stackwood-no-such-device timeout 120 '" +
        STACKWOOD_GAME_BINARY + "' --data-dir '" + m_data.string() + "' --frames 3 2>'" + err.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(err);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? std::string("nothing printed") : lines.front());
    EXPECT_EQ(lines[0].rfind("game: no audio", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("the game plays muted"), std::string::npos) << lines[0];
}

}  // namespace
