#include "app/Commands.h"

#include "app/InputScript.h"
#include "app/Race.h"
#include "app/Runner.h"
#include "app/WindowFront.h"

#include "content/DumpCourse.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"

#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <ostream>

using namespace platform;

namespace app {
namespace {


void PrintRace(const RaceResult& r, bool json, std::ostream& out) {
    if (json) {
        out << r.json.dump() << '\n';
        return;
    }
    const auto& j = r.json;
    out << "level " << j["level"].get<int>() << ": ";
    if (!r.finished)
        out << "not finished after " << j["time_s"].get<double>() << " s";
    else
        out << (r.won ? "won" : "lost") << " in " << j["time_s"].get<double>() << " s, winner "
            << j["winner"].get<std::string>();
    out << ", score " << j["score"].get<int>() << ", saved level now " << j["saved_level"].get<int>() << '\n';
}

RaceResult RaceOnFreshScene(std::shared_ptr<const content::Content> content, const RaceSetup& setup) {
    Scene scene;
    content::RegisterGameScene(scene, std::move(content));
    scene.LoadScene(content::kGameScene);
    return PlayRace(scene, setup);
}

int Autoplay(const Options& o, std::shared_ptr<const content::Content> content, std::ostream& out,
             std::ostream& err, WindowFront* window) {
    RaceSetup setup;
    if (window) setup.afterFrame = [window](Scene& s) { return window->AfterFrame(s); };
    setup.frameTime = o.frameTimeSet ? o.frameTime : 0.02;
    setup.solo = o.solo;
    Store& store = Store::Current();

    std::optional<InputScript> replay;
    if (!o.replayPath.empty()) {
        std::ifstream in(o.replayPath);
        std::string error;
        if (in) replay = InputScript::Read(in, error);
        else error = "cannot be read";
        if (!replay) {
            err << "game: --replay " << o.replayPath << ": " << error << '\n';
            return kExitBadCommandLine;
        }
        store.SetInt(GameManager::SAVED_LEVEL, replay->level);
        setup.frameTime = replay->frameTime;
        setup.solo = replay->solo;
        setup.replay = &*replay;
        if (window) window->SetStep(setup.frameTime);
        RaceResult r = RaceOnFreshScene(content, setup);
        if (r.interrupted) return kExitOk;
        PrintRace(r, o.json, out);
        return r.finished ? kExitOk : kExitRaceUnfinished;
    }

    if (o.levels) {
        std::vector<double> times;
        int playerWins = 0, aiWins = 0, unfinished = 0, races = 0;
        for (int64_t level = o.levels->first; level <= o.levels->second; ++level) {
            store.SetInt(GameManager::SAVED_LEVEL, static_cast<int>(level));
            RaceResult r = RaceOnFreshScene(content, setup);
            if (r.interrupted) return kExitOk;
            PrintRace(r, o.json, out);
            ++races;
            if (!r.finished) ++unfinished;
            else if (r.won) ++playerWins;
            else ++aiWins;
            if (r.finished) times.push_back(r.time);
        }
        std::sort(times.begin(), times.end());
        double median = 0;
        if (!times.empty())
            median = times.size() % 2 ? times[times.size() / 2]
                                      : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
        nlohmann::ordered_json summary = {{"races", races},
                                          {"player_wins", playerWins},
                                          {"ai_wins", aiWins},
                                          {"unfinished", unfinished},
                                          {"time_s_median", RoundSeconds(median)},
                                          {"time_s_max", times.empty() ? 0.0 : RoundSeconds(times.back())}};
        out << summary.dump() << '\n';
        return unfinished ? kExitRaceUnfinished : kExitOk;
    }

    InputScript script;
    if (!o.recordPath.empty()) {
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
        if (i > 0) ReloadForNextRace();
        RaceResult r = PlayRace(scene, setup);
        if (r.interrupted) break;
        PrintRace(r, o.json, out);
        allFinished = allFinished && r.finished;
    }
    if (!o.recordPath.empty()) {
        std::ofstream file(o.recordPath);
        script.Write(file);
        file.flush();
        if (!file) {
            err << "game: --record " << o.recordPath << ": cannot be written\n";
            return kExitBadCommandLine;
        }
    }
    return allFinished ? kExitOk : kExitRaceUnfinished;
}

/// The game in its window: played by hand, or watched while the autopilot or a replay holds the stick.
int RunInWindow(const Options& o, std::shared_ptr<const content::Content> content, std::ostream& out,
                std::ostream& err) {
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

}  // namespace

int RunCommand(const Options& o, std::ostream& out, std::ostream& err) {
    Store& store = Store::UseDataDir(o.dataDir.empty() ? DefaultDataDir() : std::filesystem::path(o.dataDir));
    if (o.level) store.SetInt(GameManager::SAVED_LEVEL, *o.level);
    std::string contentDir = o.contentDir.empty() ? content::DefaultContentDir() : o.contentDir;
    try {
        if (o.dumpCourse) return content::DumpCourse(contentDir, out);
        auto content = std::make_shared<const content::Content>(content::LoadContent(contentDir));
        if (!o.headless && !o.dumpCourse) return RunInWindow(o, content, out, err);
        if (o.autoplay || !o.replayPath.empty()) return Autoplay(o, content, out, err, nullptr);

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

}  // namespace app
