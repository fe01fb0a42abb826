#include "app/Commands.h"

#include "app/ContentLocation.h"
#include "app/DumpUi.h"
#include "app/InputScript.h"
#include "app/LevelSweep.h"
#include "app/Race.h"
#include "app/Runner.h"
#include "app/ScriptFile.h"
#include "app/WindowFront.h"
#include "content/DumpCourse.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Scene.h"
#include "platform/haptics/Haptics.h"
#include "platform/haptics/HapticsBackend.h"
#include "platform/haptics/HapticsRecorder.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

using namespace platform;
namespace fs = std::filesystem;

namespace app {
namespace {

// The phone screen the screens are laid out for.
constexpr float kUiScreenWidth = 540;
constexpr float kUiScreenHeight = 960;

/// Nobody listens to a run of the command line without a window. Its sounds and pulses go nowhere instead of
/// piling up in the built-in recorders that tests read: every play kept there holds its clip's samples, and a
/// long simulation builds a fresh set of clips for each race.
class Unheard : public AudioBackend, public HapticsBackend {
public:
    Unheard() {
        if (&AudioBackend::Current() == &AudioBackend::BuiltInRecorder()) {
            AudioBackend::SetCurrent(this);
            m_audio = true;
        }
        auto* recorder = dynamic_cast<HapticsRecorder*>(&Haptics::Backend());
        if (recorder && &recorder->Played() == &Haptics::Recorded()) {
            m_previousHaptics = recorder;
            Haptics::SetBackend(this);
        }
    }
    ~Unheard() override {
        if (m_audio) AudioBackend::SetCurrent(nullptr);
        if (m_previousHaptics) Haptics::SetBackend(m_previousHaptics);
    }
    Unheard(const Unheard&) = delete;
    Unheard& operator=(const Unheard&) = delete;

    void Play(const AudioClip&, float) override {}
    void PlayMusic(const AudioClip&, float) override {}
    void Play(HapticPattern) override {}

private:
    bool m_audio = false;
    HapticsBackend* m_previousHaptics = nullptr;
};

/// `--levels` and `--replay` are simulations: they play on a copy of the save in memory, and the player's own
/// level, coins and skins stay as they were.
class ScratchSave {
public:
    ScratchSave()
        : m_player(Store::SetCurrent(Store::Current().ScratchCopy())),
          m_discarding(AnalyticsClient::Instance().Discarding()) {
        // The analytics log is the player's too: a simulation reports nothing to it.
        AnalyticsClient::Instance().SetDiscarding(true);
    }
    ~ScratchSave() {
        AnalyticsClient::Instance().SetDiscarding(m_discarding);
        Store::SetCurrent(std::move(m_player));
    }
    ScratchSave(const ScratchSave&) = delete;
    ScratchSave& operator=(const ScratchSave&) = delete;

private:
    std::unique_ptr<Store> m_player;
    bool m_discarding;
};

/// One race's line, flushed at once: a tool watching the output sees each race as it ends, and a run killed
/// later loses none that were printed. `saved` says whether the run plays on the save (a sweep and a replay
/// play on a copy, and their text names no saved level).
void PrintRace(const RaceResult& r, bool json, std::ostream& out, bool saved = true) {
    if (json) {
        out << r.json.dump() << '\n';
        out.flush();
        return;
    }
    const auto& j = r.json;
    out << "level " << j["level"].get<int>() << ": ";
    if (!r.finished)
        out << "not finished after " << j["time_s"].get<double>() << " s";
    else
        out << (r.won ? "won" : "lost") << " in " << j["time_s"].get<double>() << " s, winner "
            << j["winner"].get<std::string>();
    out << ", score " << j["score"].get<int>();
    if (saved) out << ", saved level now " << j["saved_level"].get<int>();
    out << '\n';
    out.flush();
}

/// One race on a fresh load of the game scene, its coins claimed as a player would.
RaceResult RaceOnFreshScene(const std::shared_ptr<const content::Content>& content, const RaceSetup& setup) {
    Scene scene;
    content::RegisterGameScene(scene, content);
    scene.LoadScene(content::kGameScene);
    RaceResult r = PlayRace(scene, setup);
    ClaimCoins(scene, setup, r);
    return r;
}

// A race of 600 s at 50 physics steps a second changes the stick at most 30000 times: about 1.5 MB of lines.
constexpr std::uintmax_t kMaxScriptBytes = 16u << 20;

/// The input script of --replay, or none with the message on `err`.
std::optional<InputScript> ReadReplay(const Options& o, std::ostream& err) {
    std::optional<InputScript> replay;
    std::string error;
    std::error_code ec;
    fs::file_status status = fs::status(o.replayPath, ec);
    // A FIFO or a device would block the read or never end it; a script of a whole race is far smaller.
    if (!fs::is_regular_file(status)) {
        error = "not a regular file";
    } else if (fs::file_size(o.replayPath, ec) > kMaxScriptBytes) {
        error = "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB; not an input script";
    } else if (std::ifstream in(o.replayPath); in) {
        replay = InputScript::Read(in, error);
    } else {
        error = "cannot be read";
    }
    if (!replay) err << "game: --replay " << o.replayPath << ": " << error << '\n';
    return replay;
}

int Autoplay(const Options& o, const std::shared_ptr<const content::Content>& content, std::ostream& out,
             std::ostream& err, WindowFront* window) {
    RaceSetup setup;
    if (window) setup.afterFrame = [window](Scene& s) { return window->AfterFrame(s); };
    setup.frameTime = o.frameTimeSet ? o.frameTime : 0.02;
    setup.solo = o.solo;
    setup.shop = o.shop;
    if (o.newcomer) setup.newcomer = &content->newcomer;
    std::optional<InputScript> replay;
    if (!o.replayPath.empty()) {
        replay = ReadReplay(o, err);
        if (!replay) return kExitBadCommandLine;
        ScratchSave scratch;
        Store::Current().SetInt(GameManager::SAVED_LEVEL, replay->level);
        setup.frameTime = replay->frameTime;
        setup.solo = replay->solo;
        setup.replay = &*replay;
        if (window) window->SetStep(setup.frameTime);
        RaceResult r = RaceOnFreshScene(content, setup);
        if (r.interrupted) return kExitOk;
        if (!r.brokenScript.empty()) {
            err << "game: --replay " << o.replayPath << ": broken input script: " << r.brokenScript << '\n';
            return kExitBadCommandLine;
        }
        if (!r.started) {
            err << "game: --replay " << o.replayPath << ": the race never started: no \""
                << InputScript::kStartButton << "\" tap came within " << setup.timeLimit
                << " s of game time\n";
            return kExitRaceUnfinished;
        }
        PrintRace(r, o.json, out, false);
        return r.finished ? kExitOk : kExitRaceUnfinished;
    }

    if (o.levels) {
        // Each race plays on its own copy of the save as it was before the sweep: a race then depends on its
        // level alone, whichever worker plays it and whatever was played before it.
        ScratchSave sweepSave;
        auto play = [&](int level) {
            ScratchSave raceSave;
            Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
            RaceResult r = RaceOnFreshScene(content, setup);
            if (r.interrupted) return SweptRace{false, false, 0, {}, true};
            std::ostringstream text;
            PrintRace(r, o.json, text, false);
            return SweptRace{r.finished, r.won, r.time, text.str()};
        };
        // A sweep watched in the window plays in this process: the window is this process's own.
        const int jobs = setup.afterFrame ? 1 : o.jobs.value_or(LevelSweep::DefaultJobs());
        LevelSweep sweep(o.levels->first, o.levels->second, jobs);
        return sweep.Run(play, out, err);
    }

    Store& store = Store::Current();
    InputScript script;
    std::unique_ptr<ScriptFile> recordFile;
    if (!o.recordPath.empty()) {
        // Found now, not after the races: a path that cannot take the script.
        std::string error;
        recordFile = ScriptFile::Open(o.recordPath, error);
        if (!recordFile) {
            err << "game: --record " << o.recordPath << ": cannot be written (" << error << ")\n";
            return kExitBadCommandLine;
        }
        script.level = store.GetInt(GameManager::SAVED_LEVEL, 1);
        script.frameTime = setup.frameTime;
        script.solo = setup.solo;
        setup.record = &script;
    }
    int runs = o.races.value_or(1);
    Scene scene;
    content::RegisterGameScene(scene, content);
    scene.LoadScene(content::kGameScene);
    bool allFinished = true;
    for (int i = 0; i < runs; ++i) {
        if (i > 0) TapMainButton(scene);
        RaceResult r = PlayRace(scene, setup);
        if (r.interrupted) break;
        ClaimCoins(scene, setup, r);
        PrintRace(r, o.json, out);
        allFinished = allFinished && r.finished;
    }
    if (recordFile) {
        std::ostringstream text;
        script.Write(text);
        const bool keptAsItWas = !recordFile->TemporaryPath().empty();
        std::string error;
        if (!recordFile->Commit(text.str(), error)) {
            err << "game: --record " << o.recordPath << ": cannot be written (" << error
                << "); the script of the race is lost" << (keptAsItWas ? ", and the file is as it was" : "")
                << "\n";
            return kExitBadCommandLine;
        }
    }
    if (window) {
        out.flush();  // the results are printed before the last screen waits for the person
        window->ShowUntilClosed(scene);
    }
    return allFinished ? kExitOk : kExitRaceUnfinished;
}

/// The game in its window: played by hand, or watched while the autopilot or a replay holds the stick.
int RunInWindow(const Options& o, const std::shared_ptr<const content::Content>& content, std::ostream& out,
                std::ostream& err) {
    // A broken script is a bad command line wherever it plays: said before any window opens.
    if (!o.replayPath.empty() && !ReadReplay(o, err)) return kExitBadCommandLine;
    std::string error;
    std::unique_ptr<WindowFront> window = WindowFront::Open(o, error);
    if (!window) {
        err << "game: " << error << "\ngame: no window can be opened here; to play without one, run "
            << "'game --headless --autoplay'\n";
        return kExitBadCommandLine;
    }
    int code = kExitOk;
    if (o.autoplay || !o.replayPath.empty()) {
        code = Autoplay(o, content, out, err, window.get());
    } else {
        Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);
        window->Play(scene);
    }
    int finished = window->Finish(out, err);
    return code != kExitOk ? code : finished;
}

int Run(const Options& o, std::ostream& out, std::ostream& err) {
    Store& store = Store::UseDataDir(o.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(o.dataDir));
    if (store.InUseByAnotherGame()) {
        // Two games on one save would each book coins and levels over the other's.
        err << "game: the save in '" << store.DataDir().string()
            << "' is in use by another game; close that game "
            << "first, or give this one its own folder with --data-dir\n";
        return kExitSaveInUse;
    }
    if (o.level) store.SetInt(GameManager::SAVED_LEVEL, *o.level);
    std::string contentDir = o.contentDir;
    if (contentDir.empty()) {
        ContentLocation where = FindOwnContent();
        if (where.dir.empty()) {
            err << "game: " << MissingContentMessage(where) << '\n';
            return kExitBrokenContent;
        }
        contentDir = where.dir.string();
    }
    try {
        if (o.dumpCourse) return content::DumpCourse(contentDir, out);
        auto content = std::make_shared<const content::Content>(content::LoadContent(contentDir));
        if (!o.headless && !o.dumpCourse && !o.dumpUi) return RunInWindow(o, content, out, err);
        if (o.autoplay || !o.replayPath.empty()) return Autoplay(o, content, out, err, nullptr);
        if (o.dumpUi) {
            Scene scene;
            content::RegisterGameScene(scene, content);
            scene.LoadScene(content::kGameScene);
            Runner(scene, o.frameTime).Step();
            const float width = o.windowSize ? static_cast<float>(o.windowSize->first) : kUiScreenWidth;
            const float height = o.windowSize ? static_cast<float>(o.windowSize->second) : kUiScreenHeight;
            out << UiTree(scene, width, height).dump() << '\n';
            return kExitOk;
        }

        // A plain headless run: the game scene at its start menu for the given game time.
        Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);
        Runner runner(scene, o.frameTime);
        uint64_t frames = runner.RunFor(o.seconds);
        nlohmann::ordered_json j = {{"frames", frames},
                                    {"game_time_s", std::round(scene.time() * 1000) / 1000},
                                    {"level", store.GetInt(GameManager::SAVED_LEVEL, 1)}};
        out << j.dump() << '\n';
        return kExitOk;
    } catch (const content::ContentError& e) {
        err << "game: broken content: " << e.what() << '\n';
        return kExitBrokenContent;
    }
}

}  // namespace

int RunCommand(const Options& o, std::ostream& out, std::ostream& err) {
    int code;
    {
        Unheard unheard;
        code = Run(o, out, err);
    }
    // Progress that could not be saved is not a success, whatever the races did.
    if (std::string lost = Store::Current().UnsavedReport(); !lost.empty()) {
        err << "game: progress is lost: " << lost << '\n';
        if (code == kExitOk) code = kExitProgressUnsaved;
    }
    return code;
}

}  // namespace app
