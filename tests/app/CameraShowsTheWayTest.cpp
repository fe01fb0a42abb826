#include "app/LevelSweep.h"
#include "app/Race.h"
#include "content/GameContent.h"
#include "course/StairChoice.h"
#include "course/StairHolder.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/CameraView.h"

#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

using namespace platform;

namespace {

constexpr int kFirstLevel = 1, kLastLevel = 60;
constexpr float kPhoneAspect = 540.0f / 960.0f;
constexpr double kShareShown = 0.95;

/// Frames of a race in which the player carries enough logs for the stair it needs next, and of those the
/// frames in which that stair's foot is on a phone's screen.
struct Tally {
    long long ready = 0;
    long long shown = 0;
};

void Count(Scene& scene, Tally& t) {
    GameManager* gm = Singleton<GameManager>::Instance();
    Player* player = gm ? gm->player.Get() : nullptr;
    const Camera* camera = Camera::Main(scene);
    if (!player || !camera || player->Ended || !player->canMove || !player->LevelGenerator) return;
    const auto stairs = StairChoice::StairsOfFloor(scene, *player->LevelGenerator, player->Floor);
    const StairHolder* next =
        StairChoice::Best(stairs, player->transform().position(), player->DefPlayerMat.get());
    if (!next) return;
    if (player->CollectedAm + 1 < StairChoice::LogsNeeded(*next, player->DefPlayerMat.get())) return;
    ++t.ready;
    if (CameraView::Of(*camera, kPhoneAspect).Shows(next->StairStartPos->transform().position())) ++t.shown;
}

}  // namespace

// From anywhere on a floor the camera shows the way: while the player carries what its next stair needs, that
// stair is on screen. Measured with the newcomer, who walks where a person would.
TEST(CameraShowsTheWay, TheNextStairIsOnScreenWhileThePlayerCarriesEnoughForIt) {
    const auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    AnalyticsClient::Instance().SetDiscarding(true);
    auto play = [&](int level) {
        std::unique_ptr<Store> kept = Store::SetCurrent(Store::OpenInMemory());
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", level);
        Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);
        Tally t;
        app::RaceSetup setup;
        setup.newcomer = &content->newcomer;
        setup.watch = [&](Scene& s) { Count(s, t); };
        app::RaceResult r = app::PlayRace(scene, setup);
        Store::SetCurrent(std::move(kept));
        return app::SweptRace{r.finished, r.won, r.time,
                              std::to_string(t.ready) + " " + std::to_string(t.shown) + "\n"};
    };
    std::ostringstream out, err;
    const int jobs = std::min(6, app::LevelSweep::DefaultJobs());
    app::LevelSweep(kFirstLevel, kLastLevel, jobs).Run(play, out, err);
    AnalyticsClient::Instance().SetDiscarding(false);
    ASSERT_EQ(err.str(), "");

    Tally all;
    std::istringstream lines(out.str());
    for (int level = kFirstLevel; level <= kLastLevel; ++level) {
        Tally t;
        ASSERT_TRUE(lines >> t.ready >> t.shown) << "level " << level;
        all.ready += t.ready;
        all.shown += t.shown;
    }
    ASSERT_GT(all.ready, 0);
    const double share = double(all.shown) / double(all.ready);
    std::printf("levels %d-%d, newcomer: the next stair on screen in %lld of %lld frames (%.1f%%)\n",
                kFirstLevel, kLastLevel, all.shown, all.ready, 100 * share);
    EXPECT_GE(share, kShareShown);
}
