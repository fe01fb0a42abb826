// The race HUD against the race it shows: the logs, the steps of the stair at hand and the place read on the
// screen are the race's own numbers at every frame, the pointer helps only until a first stair is built, and
// the results say the place and the winner.
#include "ai/Enemy.h"
#include "app/Race.h"
#include "common/GameBinary.h"
#include "content/GameContent.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/RaceHud.h"
#include "presentation/UIManager.h"

#include "platform/core/Scene.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

using namespace platform;

namespace {

std::shared_ptr<const content::Content> Content() {
    static auto c =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    return c;
}

RaceHud* HudOf(Scene& scene) {
    auto huds = scene.FindObjectsOfType<RaceHud>(true);
    return huds.empty() ? nullptr : huds.front();
}

bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

/// The number a label starts with ("7 steps to go" -> 7, "2nd" -> 2).
int LeadingNumber(const std::string& text) { return std::stoi(text); }

/// Steps of `stair` in the colour `own` (shown and painted with it).
int OwnSteps(const StairHolder& stair, const Material* own) {
    int n = 0;
    for (const auto& step : stair.StairManager->StairsN)
        if (step->gameObject().activeSelf() && step->material().get() == own) ++n;
    return n;
}

/// Which floor a stair belongs to, from the generator's lists; the rest serve floor 1.
int FloorOf(const LevelGenerator& gen, const StairHolder* s) {
    for (const auto& b : gen.BridgeFloor2)
        if (b.Get() == s) return 2;
    for (const auto& b : gen.BridgeFloor3)
        if (b.Get() == s) return 3;
    return 1;
}

/// How far a racer has got: its floor, then the most steps of its colour on a stair of that floor, then z.
struct Progress {
    int floor;
    int steps;
    float z;
    bool Ahead(const Progress& o) const {
        if (floor != o.floor) return floor > o.floor;
        if (steps != o.steps) return steps > o.steps;
        return z > o.z;
    }
};

Progress ProgressOf(Scene& scene, const LevelGenerator& gen, int floor, const Material* own, float z) {
    int steps = 0;
    for (StairHolder* s : scene.FindObjectsOfType<StairHolder>(true))
        if (FloorOf(gen, s) == floor) steps = std::max(steps, OwnSteps(*s, own));
    return {floor, steps, z};
}

class RaceHudTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = Store::SetCurrent(Store::OpenInMemory()); }
    void TearDown() override { Store::SetCurrent(std::move(m_previous)); }

    app::RaceResult Race(int level, app::RaceSetup setup) {
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", level);
        Scene scene;
        content::RegisterGameScene(scene, Content());
        scene.LoadScene(content::kGameScene);
        return app::PlayRace(scene, setup);
    }

private:
    std::unique_ptr<Store> m_previous;
};

}  // namespace

// At every frame of autopilot races on two- and three-floor courses, and of a race the AI racers run alone,
// what the HUD reads is what the race holds.
TEST_F(RaceHudTest, LogsStepsAndPlaceShownAreTheRacesOwnAtEveryFrame) {
    struct Case {
        int level;
        bool idle;  // the player's racer stands at the start and the others pass it
    };
    for (const Case& c : {Case{1, false}, Case{7, false}, Case{23, false}, Case{5, true}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.idle ? " with the player idle" : ""));
        int frames = 0, atStair = 0, onFlight = 0;
        std::set<int> logsSeen, placesSeen;
        app::RaceSetup setup;
        setup.idlePlayer = c.idle;
        setup.watch = [&](Scene& scene) {
            if (::testing::Test::HasFailure()) return;  // the first frame that differs tells it all
            GameManager* gm = Singleton<GameManager>::Instance();
            RaceHud* hud = HudOf(scene);
            ASSERT_TRUE(gm && hud);
            if (gm->isGameOver || !Singleton<UIManager>::Instance()->ifLevelActive) return;
            if (Singleton<FinishSC>::Instance() && Singleton<FinishSC>::Instance()->AlreadyWon) return;
            const Player& p = *gm->player;
            const LevelGenerator& gen = *gm->levelGenerator;
            ++frames;

            ASSERT_TRUE(Shown(hud->Hud));
            EXPECT_EQ(hud->LogCount->text, std::to_string(p.CollectedAm + 1));
            logsSeen.insert(p.CollectedAm + 1);

            // The stair whose foot the player stands at, or whose flight it is on.
            const Vec3 at = p.transform().position();
            const StairHolder* here = nullptr;
            bool flight = false;
            for (StairHolder* s : scene.FindObjectsOfType<StairHolder>(true)) {
                if (FloorOf(gen, s) != p.Floor) continue;
                const Vec3 foot = s->StairStartPos->transform().position();
                const Vec3 top = s->StairEndPos->transform().position();
                if (std::fabs(at.x - foot.x) > 0.8f) continue;
                if (at.z > foot.z + 0.3f && at.z < top.z - 0.3f) here = s, flight = true;
                if (!here && at.z > foot.z - 1.0f && at.z <= foot.z + 0.3f) here = s;
            }
            if (here) {
                const int total = static_cast<int>(here->StairManager->StairsN.size());
                const int unbuilt = total - OwnSteps(*here, p.DefPlayerMat.get());
                ++atStair;
                onFlight += flight ? 1 : 0;
                EXPECT_EQ(Shown(hud->StepsBox), unbuilt > 0)
                    << "at a stair with " << unbuilt << " steps unbuilt";
                if (unbuilt > 0) {
                    EXPECT_EQ(LeadingNumber(hud->StepCount->text), unbuilt);
                }
            }

            const Progress mine = ProgressOf(scene, gen, p.Floor, p.DefPlayerMat.get(), at.z);
            int place = 1;
            for (const auto& ref : gen.SpawnedEnemies)
                if (const Enemy* e = ref.Get();
                    e && ProgressOf(scene, gen, e->Floor, e->DefPlayerMat.get(), e->transform().position().z)
                             .Ahead(mine))
                    ++place;
            EXPECT_EQ(hud->PlaceTxt->text, RaceHud::Ordinal(place));
            EXPECT_EQ(hud->PlaceOfTxt->text, "of " + std::to_string(gen.SpawnedEnemies.size() + 1));
            placesSeen.insert(place);
        };
        const app::RaceResult r = Race(c.level, setup);
        ASSERT_TRUE(r.finished);
        EXPECT_GT(frames, 100);
        if (!c.idle) {
            EXPECT_GE(placesSeen.size(), 2u) << "the place follows the race as it changes";
            EXPECT_GT(atStair, 10) << "the player reached its stairs";
            EXPECT_GT(onFlight, 5) << "and climbed them";
            EXPECT_GE(logsSeen.size(), 5u);
        }
    }
}

// The results line of a win names the player first; of a loss, the player's place behind the winner the
// race's own results name.
TEST_F(RaceHudTest, ResultsSayThePlaceAndTheWinnerOnBothOutcomes) {
    std::string line;
    app::RaceSetup setup;
    setup.watch = [&](Scene& scene) {
        RaceHud* hud = HudOf(scene);
        if (Singleton<GameManager>::Instance()->isGameOver && hud) line = hud->ResultPlace->text;
    };
    app::RaceResult won = Race(1, setup);
    ASSERT_TRUE(won.won);
    EXPECT_EQ(line, "1st \u00B7 You won");

    line.clear();
    setup.idlePlayer = true;
    app::RaceResult lost = Race(3, setup);
    ASSERT_TRUE(lost.finished);
    ASSERT_FALSE(lost.won);
    const std::string winner = lost.json["winner"].get<std::string>();
    ASSERT_NE(line, "");
    const int place = LeadingNumber(line);
    EXPECT_GE(place, 2);
    EXPECT_LE(place, static_cast<int>(lost.json["racers"].size()) + 1);
    EXPECT_EQ(line, RaceHud::Ordinal(place) + " \u00B7 " + winner + " won");
    EXPECT_EQ(place, static_cast<int>(lost.json["racers"].size()) + 1)
        << "a player who never left the start is last";
}

// On the first two levels the pointer shows the way, to a tree with no logs and to a stair with enough, until
// the player has built a whole stair; that is saved, and the pointer does not come back. Later levels never
// show it.
TEST_F(RaceHudTest, PointerHelpsOnTheFirstLevelsUntilAStairIsBuilt) {
    struct Seen {
        int tree = 0, stair = 0, afterFloor = 0, wrongTarget = 0;
    };
    auto race = [&](int level) {
        Seen seen;
        app::RaceSetup setup;
        setup.watch = [&](Scene& scene) {
            RaceHud* hud = HudOf(scene);
            const Player& p = *Singleton<GameManager>::Instance()->player;
            if (!Shown(hud->Hint)) return;
            seen.tree += hud->hintTarget == 1 ? 1 : 0;
            seen.stair += hud->hintTarget == 2 ? 1 : 0;
            seen.afterFloor += p.Floor > 1 ? 1 : 0;
            if (hud->hintTarget == 2 && p.CollectedAm < 0) ++seen.wrongTarget;
            if (hud->hintTarget == 1 && p.CollectedAm < 0 && hud->HintTxt->text != "Chop a tree")
                ++seen.wrongTarget;
        };
        EXPECT_TRUE(Race(level, setup).finished);
        return seen;
    };
    Seen first = race(1);
    EXPECT_GT(first.tree, 0);
    EXPECT_GT(first.stair, 0);
    EXPECT_EQ(first.afterFloor, 0) << "gone once the first stair is built";
    EXPECT_EQ(first.wrongTarget, 0);
    EXPECT_EQ(Store::Current().GetInt(RaceHud::StairBuiltKey, 0), 1);

    Seen again = race(1);
    EXPECT_EQ(again.tree + again.stair, 0) << "the saved first stair keeps it away";

    Store::Current().SetInt(RaceHud::StairBuiltKey, 0);
    Seen later = race(3);
    EXPECT_EQ(later.tree + later.stair, 0);
}

// The HUD's elements are in the UI tree the game prints.
TEST(RaceHudDump, TheHudIsInTheUiTree) {
    const GameBinaryRun run = RunGameProcess("--headless --dump-ui --data-dir \"$(mktemp -d)\"");
    const auto tree = nlohmann::json::parse(run.out);
    std::set<std::string> names;
    for (const auto& e : tree["elements"]) names.insert(e["name"].get<std::string>());
    for (const char* name :
         {"PlaceText", "PlaceOf", "LogCount", "StepsBox", "StepCount", "Hint", "HintArrow", "ResultPlace"})
        EXPECT_TRUE(names.count(name)) << name;
}
