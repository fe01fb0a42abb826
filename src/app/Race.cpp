/*
 * Plays one race in a loaded scene, from the start menu to the game over, and gathers its outcome
 * as JSON. Two paths feed the game: a hook before each fixed step moves the joystick, by autopilot
 * or by script, while the frame loop taps the buttons. Both count from the start of the race, so
 * that a recorded script fits a later run. The taps go through the pointer to the button bound to
 * an operation. ClaimCoins comes after PlayRace and adds to its JSON; a reload then leads to the
 * next race.
 */
#include "app/Race.h"

#include "ai/Enemy.h"
#include "app/Autopilot.h"
#include "app/Runner.h"
#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "economy/Shop.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "level/NameHolder.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/store/Store.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace platform;
using nlohmann::ordered_json;

namespace app {
namespace {

constexpr const char* kStartButton = InputScript::kStartButton;
constexpr const char* kReloadButton = InputScript::kReloadButton;

// Prefers the name tag and falls back to the object's name. The result is also the key by which a
// racer is matched to its podium place, so both uses must go through this function.
std::string NameOf(const Enemy& e) {
    if (const NameHolder* tag = e.nameH.Get()) return tag->NameString;
    return e.gameObject().name;
}

/// Placed on a podium place: the place's spot on the ground, whatever height the racer's body settled at.
bool StandsOn(const GameObject& racer, const Ref<GameObject>& place) {
    if (!place) return false;
    Vec3 a = racer.transform().position(), b = place->transform().position();
    // Only x and z count. Offsets of 0.03 on both axes give about 0.042 and still match; 0.04 on
    // both gives about 0.057 and does not.
    return glm::length(Vec2(a.x - b.x, a.z - b.z)) < 0.05f;
}

// The screen on which button positions are worked out, with or without a window. The pointer and
// the button rectangles must use the same size, or the taps land beside the buttons.
constexpr float kScreenWidth = 540;
constexpr float kScreenHeight = 960;
constexpr double kMaxWaitSeconds = 30;  // a spin or a claim that takes longer than this is stuck

/// The operation a recorded button name taps.
std::string OperationOf(const std::string& button) {
    if (button == kStartButton) return "UIManager.StartGame";
    if (button == kReloadButton) return "GameManager.Reload";
    return button;
}

/// Presses one of the screen buttons the runs use, through the pointer; false for a name it does not know.
bool Press(Scene& scene, const std::string& button) {
    // True means that the name is known, not that a tap hit something: the results of the taps are
    // dropped. The reload takes its own way because TapMainButton can reload without a button.
    if (button == kReloadButton) {
        TapMainButton(scene);
        return true;
    }
    if (button == kStartButton) {
        TapButton(scene, OperationOf(button));
        return true;
    }
    return false;
}

/// Runs frames until `done` holds or the wait is stuck; returns whether it held.
/// In a window every frame of the wait is drawn (the spin, the count), and a closed window ends the wait.
bool RunUntil(Scene& scene, const RaceSetup& setup, const std::function<bool()>& done) {
    Runner runner(scene, setup.frameTime);
    // The limit is in scene time, not wall-clock time: at 60 frames per second, 30 seconds are
    // about 1800 frames.
    const double until = scene.time() + kMaxWaitSeconds;
    // The condition is tested before the first step, so a wait that is already over runs no frame.
    while (!done()) {
        if (scene.time() >= until) return false;
        runner.Step();
        if (setup.afterFrame && !setup.afterFrame(scene)) return false;
    }
    return true;
}

// Null while there is no services manager, so callers must check the result.
CoinManager* Coins() {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    return services ? services->CoinManager() : nullptr;
}

/// At the start screen: while the stored total covers the price and a skin is locked, open the shop, tap buy,
/// wait for the spin to stop and close the shop again.
void BuyWhileAffordable(Scene& scene, const RaceSetup& setup) {
    for (;;) {
        Shop* shop = Singleton<Shop>::Instance();
        CoinManager* coins = Coins();
        // Ends the shopping when a manager is missing, no skin is locked or the coins fall short.
        // With 250 coins and a price that stays at 100, two skins are bought and the third round
        // stops at 50.
        if (!shop || !coins || shop->skinHLocked.empty() || coins->TotalCurrency() < shop->Price) return;
        if (!TapButton(scene, "UIManager.ShopEnable")) return;
        const int32_t before = coins->TotalCurrency();
        // A tap that lands does not prove a sale, so the total is compared before and after. The
        // comparison comes before the wait, so coins that change during the spin cannot distort
        // it.
        const bool bought = TapButton(scene, "Shop.BuySkin") && coins->TotalCurrency() < before;
        // Frames run during the wait and the shop may go away with its scene. The Ref then tests
        // false and ends the wait, where a plain pointer would dangle.
        Ref<Shop> shopRef = shop;
        RunUntil(scene, setup, [&] { return !shopRef || !shopRef->SpinActive; });
        // The shop is closed even after a failed purchase, since the start button has to be tapped
        // next.
        TapButton(scene, "UIManager.ShopDisable");
        // Without this return, a purchase that takes no coins would be tried again forever,
        // because the conditions above would still hold.
        if (!bought) return;
    }
}

// Shared by the player and the racers. The floor comes separately because it is a field of the
// racer, not of its statistics.
ordered_json StatsJson(const RunStats& s, int floor) {
    return ordered_json{{"floor", floor},
                        {"logs_collected", s.logsCollected},
                        {"logs_spent", s.logsSpent},
                        {"trees_chopped", s.treesChopped},
                        {"knockdowns", s.knockdowns},
                        {"falls", s.falls},
                        {"stalls", s.stalls}};
}

}  // namespace

// Expects a scene at its start, whose first frame brings up the start menu. The loop ends on game
// over, a time limit, a closed window, a broken script or a lost game manager. The code after it
// still fills the JSON in all these cases.
RaceResult PlayRace(Scene& scene, const RaceSetup& setup) {
    Joystick joystick;
    Joystick* previousJoystick = &Joystick::Current();
    // The joystick lives on this function's stack, so the previous one must be current again
    // before the return.
    Joystick::SetCurrent(&joystick);
    Autopilot pilot(joystick, setup.newcomer);

    // The scene's counters may already be above zero. Subtracting these bases makes the steps and
    // frames of a script relative to the start of this call.
    const uint64_t stepBase = scene.fixedStepCount();
    const uint64_t frameBase = scene.frameCount();
    size_t nextStick = 0, nextButton = 0;
    bool haveRecorded = false;
    float lastX = 0, lastY = 0;

    scene.beforeFixedStep = [&] {
        uint64_t step = scene.fixedStepCount() - stepBase;
        if (setup.replay) {
            const auto& sticks = setup.replay->sticks;
            // Applies the entries that are due, and the last one wins. With entries at steps 4 and
            // 9, the stick keeps the first value through step 8. The index only moves forward, so
            // the script must be sorted by step.
            while (nextStick < sticks.size() && sticks[nextStick].step <= step) {
                joystick.SetRaw(sticks[nextStick].x, sticks[nextStick].y);
                ++nextStick;
            }
        } else if (!setup.idlePlayer) {
            pilot.Step(scene);
        }
        // Records changes only: a stick held still for 40 steps gives one entry, and the replay
        // holds it just as long. haveRecorded forces the first entry even when the stick rests at
        // zero. This must come after the stick is moved, so that the entry carries the value this
        // step uses.
        if (setup.record && (!haveRecorded || joystick.RawX() != lastX || joystick.RawY() != lastY)) {
            lastX = joystick.RawX();
            lastY = joystick.RawY();
            haveRecorded = true;
            setup.record->sticks.push_back({step, lastX, lastY});
        }
    };

    Runner runner(scene, setup.frameTime);
    RaceResult result;
    std::vector<Ref<Enemy>> racers;
    Ref<GameManager> gmRef = Singleton<GameManager>::Instance();
    const double loadTime = scene.time();
    // Negative means that start has not been tapped; zero would not do, as it is a possible scene
    // time.
    double startTime = -1;
    bool finishSeen = false;

    auto press = [&](const std::string& name, uint64_t frame) {
        Press(scene, name);
        if (setup.record) setup.record->buttons.push_back({frame, name});
        // Only the first start tap sets the clock. The list of racers is read after the tap and
        // kept as Refs, so one that is destroyed later can be recognised and skipped.
        if (name == kStartButton && startTime < 0) {
            startTime = scene.time();
            if (LevelGenerator* lg = gmRef ? gmRef->levelGenerator.Get() : nullptr) {
                racers = lg->SpawnedEnemies;
                if (setup.solo)
                    for (auto& e : racers)
                        if (e) e->canMove = false, e->stayPut = true;
            }
        }
    };

    for (;;) {
        // Frame 0 is the pass before the first step. Without a replay nothing is tapped in it, and
        // start follows in frame 1.
        uint64_t frame = scene.frameCount() - frameBase;
        if (setup.replay) {
            const auto& buttons = setup.replay->buttons;
            while (nextButton < buttons.size() && buttons[nextButton].frame <= frame) {
                const InputScript::Button& b = buttons[nextButton++];
                // A replay ends at the game over, so a reload that comes up here would tear the race down
                // before its end: the script does not hold one race from the start screen to its end.
                if (b.name == kReloadButton) {
                    result.brokenScript = "the \"" + b.name + "\" tap at frame " + std::to_string(b.frame) +
                                          " comes before the race is over; a script holds one race, and "
                                          "only the results screen after it reloads";
                    // Leaves only the loop over the buttons; the check of brokenScript below it
                    // ends the race.
                    break;
                }
                press(b.name, frame);
            }
            if (!result.brokenScript.empty()) break;
        } else if (frame == 1) {
            // The first frame has run the start steps: the start menu is up. Shop if asked, then tap start.
            if (setup.shop) BuyWhileAffordable(scene, setup);
            press(kStartButton, frame);
        }
        // Taps come before the step, so the frame they are recorded for is the one that handles
        // them, in a recording and in a replay alike.
        runner.Step();
        if (setup.watch && startTime >= 0) setup.watch(scene);
        if (setup.afterFrame && !setup.afterFrame(scene)) {
            result.interrupted = true;
            break;
        }

        GameManager* gm = gmRef.Get();
        FinishSC* podium = Singleton<FinishSC>::Instance();
        // The time is taken at the first frame that shows a winner, not at the game over, which
        // may come later. This stands before the game over check, so a race where both appear in
        // one frame still gets its time.
        if (!finishSeen && podium && podium->AlreadyWon && startTime >= 0) {
            finishSeen = true;
            result.time = scene.time() - startTime;
        }
        if (!gm || gm->isGameOver) break;
        if (startTime >= 0 && scene.time() - startTime >= setup.timeLimit) break;
        if (startTime < 0 && frame > 10 && !setup.replay) break;  // no start screen to tap: nothing to race
        if (startTime < 0 && scene.time() - loadTime >= setup.timeLimit)
            break;  // a replay that never taps start
    }
    // The hook refers to local variables of this call, so it has to be removed before they go out
    // of scope.
    scene.beforeFixedStep = nullptr;
    Joystick::SetCurrent(previousJoystick);

    GameManager* gm = gmRef.Get();
    Player* player = gm ? gm->player.Get() : nullptr;
    LevelGenerator* lg = gm ? gm->levelGenerator.Get() : nullptr;
    FinishSC* podium = Singleton<FinishSC>::Instance();
    result.started = startTime >= 0;
    // Game over decides, not the winner on the podium: a race cut off by the time limit between
    // the two counts as unfinished, and so as not won.
    result.finished = gm && gm->isGameOver;
    result.won = result.finished && player && player->won;

    ordered_json j;
    j["level"] = lg ? lg->levelSeed : 0;
    j["finished"] = result.finished;
    j["won"] = result.won;
    ordered_json winner = nullptr;
    ordered_json places = ordered_json::array();
    if (podium && result.finished) {
        // Goes through the places in rank order, so the first entry found becomes the winner. The
        // player is tested first, and a place takes at most one name.
        for (const Ref<GameObject>* place : {&podium->Rank1Pos, &podium->Rank2Pos, &podium->Rank3Pos}) {
            if (player && StandsOn(player->gameObject(), *place)) {
                places.push_back("player");
                continue;
            }
            for (auto& e : racers)
                if (e && StandsOn(e->gameObject(), *place)) {
                    places.push_back(NameOf(*e));
                    break;
                }
        }
        if (!places.empty()) winner = places[0];
    }
    j["winner"] = winner;
    // An unfinished race reports how long it ran: started at 2 s and cut off at 302 s, it gives
    // 300. One that never started gives 0.
    j["time_s"] = result.finished ? RoundSeconds(result.time)
                                  : RoundSeconds(startTime >= 0 ? scene.time() - startTime : 0);
    j["score"] = player ? player->Score : 0;
    j["player"] = player ? StatsJson(player->stats, player->Floor) : ordered_json::object();
    ordered_json list = ordered_json::array();
    for (auto& e : racers) {
        if (!e) continue;
        ordered_json r = {{"name", NameOf(*e)}};
        ordered_json stats = StatsJson(e->stats, e->Floor);
        // The racers' entries leave out the chopped trees; only the player's statistics show them.
        for (auto& [k, v] : stats.items())
            if (k != "trees_chopped") r[k] = v;
        // 0 stands for a racer that is not on the podium. The index counts from 0, so the second
        // entry of places gives place 2.
        int place = 0;
        for (size_t i = 0; i < places.size(); ++i)
            if (places[i] == NameOf(*e)) place = static_cast<int>(i) + 1;
        r["place"] = place;
        list.push_back(std::move(r));
    }
    // The lists are moved, not copied, so this has to follow the last use of places above.
    j["racers"] = std::move(list);
    j["podium"] = std::move(places);
    j["saved_level"] = Store::Current().GetInt(GameManager::SAVED_LEVEL, 0);
    result.json = std::move(j);
    return result;
}

void ReloadForNextRace() {
    if (GameManager* gm = Singleton<GameManager>::Instance()) gm->Reload();
}

// Taps the centre of the frontmost button bound to the operation. False means that no button has
// this binding or that the pointer's tap reported failure.
bool TapButton(Scene& scene, const std::string& operation) {
    Pointer pointer(scene);
    pointer.SetScreenSize(kScreenWidth, kScreenHeight);
    for (Button* b : pointer.ButtonsFrontToBack()) {
        const auto& ops = b->bindings;
        if (std::find(ops.begin(), ops.end(), operation) == ops.end()) continue;
        PixelRect r = b->gameObject().GetComponent<UIRect>()->ScreenRect(kScreenWidth, kScreenHeight);
        // The pointer measures from the top left.
        return pointer.Tap(r.x + r.width * 0.5f, kScreenHeight - (r.y + r.height * 0.5f));
    }
    return false;
}

// Call it after PlayRace and before the reload, while the results screen is up. An unfinished race
// claims nothing but still gets both totals.
void ClaimCoins(Scene& scene, const RaceSetup& setup, RaceResult& result) {
    if (result.finished && TapButton(scene, "UIManager.ClaimCoinsBtn")) {
        Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
        Ref<RewardCoinManager> transfers = services ? services->RewardCoinManager() : nullptr;
        // Waits for the running coin transfers so that the total below includes them. RunUntil
        // gives up after its limit, and the total is then read as it stands.
        RunUntil(scene, setup, [&] { return !transfers || transfers->RunningTransfers() == 0; });
    }
    CoinManager* coins = Coins();
    Shop* shop = Singleton<Shop>::Instance();
    result.json["coins_total"] = coins ? coins->TotalCurrency() : 0;
    result.json["skins_owned"] = shop ? static_cast<int>(shop->unlockedSkinsList.size()) : 0;
}

// Falls back to a direct reload when the tap fails, so a run of several races can go on without
// the results button.
void TapMainButton(Scene& scene) {
    if (!TapButton(scene, "GameManager.Reload")) ReloadForNextRace();
}

}  // namespace app
