/*
 * Reads the race each frame and turns it into label texts, boxes and a pointer. Start lists the
 * stairs with their floors, and both the standing and the stair choices work from that list.
 * Update settles logs and stepsLeft first, because ShowHint picks a tree or a stair from them and
 * PointAt then places the arrow. The standing is kept in m_lastStanding, which is no longer
 * refreshed after the finish once it holds racers. GameOver, called through GameManager's event,
 * moves the winner to the front of that kept standing and writes the result line from it.
 */
#include "presentation/RaceHud.h"

#include "ai/Enemy.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "level/NameHolder.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/SoundManager.h"
#include "presentation/UIManager.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/store/Store.h"
#include "platform/ui/UIRect.h"

#include <glm/vec4.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The pointer's tip keeps inside this part of the screen (normalised device units), clear of the boxes and
// the pointer's plate at the top.
constexpr float kEdgeX = 0.9f;
constexpr float kEdgeBottom = -0.85f;
constexpr float kEdgeTop = 0.35f;
// The stair at hand: its foot this far ahead of the player, or the player on its flight.
constexpr float kFootReach = 1.6f;

// Assigns only on a change, since Update passes the same texts frame after frame.
void SetText(const platform::Ref<platform::Label>& label, const std::string& text) {
    if (label && label->text != text) label->text = text;
}

void Show(const platform::Ref<platform::GameObject>& o, bool shown) {
    if (o && o->activeSelf() != shown) o->SetActive(shown);
}

// Squared distance over the ground, height left out. It serves only to compare candidates, so no
// root is taken.
float Distance2(const platform::Vec3& a, const platform::Vec3& b) {
    const platform::Vec3 d = a - b;
    return d.x * d.x + d.z * d.z;
}

}  // namespace

void RaceHud::OnEnable() {
    // The listener captures this, so OnDisable has to remove it again under the same owner.
    GameManager::OnGameOver.Add(*this, [this](bool playerWon) { GameOver(playerWon); });
}

void RaceHud::OnDisable() { GameManager::OnGameOver.Remove(*this); }

void RaceHud::Start() {
    m_stairs.clear();
    m_stairFloor.clear();
    // m_stairs and m_stairFloor run in parallel: index i in both is the same stair. Stairs that
    // are gone are skipped by a null check and not erased, which keeps the indices matched. The
    // floor is looked up once here, so the generator's bridge lists must be filled by now.
    for (StairHolder* s : scene().FindObjectsOfType<StairHolder>(true)) {
        m_stairs.emplace_back(s);
        m_stairFloor.push_back(FloorOf(*s));
    }
    m_hintDone = platform::Store::Current().GetInt(StairBuiltKey, 0) == 1;
    ShowPointer(false);
    Show(StepsBox, false);
}

std::string RaceHud::Ordinal(int32_t n) {
    // The tens digit rules out the teens: 112 has tens 1 and stays "112th", while 22 has tens 2
    // and becomes "22nd".
    const int32_t tens = (n / 10) % 10;
    const int32_t last = n % 10;
    const char* suffix = "th";
    if (tens != 1 && last == 1) suffix = "st";
    if (tens != 1 && last == 2) suffix = "nd";
    if (tens != 1 && last == 3) suffix = "rd";
    return std::to_string(n) + suffix;
}

int32_t RaceHud::FloorOf(const StairHolder& stair) const {
    if (const ::LevelGenerator* gen = levelGenerator.Get()) {
        for (const auto& s : gen->BridgeFloor2)
            if (s.Get() == &stair) return 2;
        for (const auto& s : gen->BridgeFloor3)
            if (s.Get() == &stair) return 3;
    }
    // A stair in neither bridge list counts as floor 1, and so does every stair when no generator
    // is set.
    return 1;
}

int32_t RaceHud::UnbuiltSteps(const StairHolder& stair, const void* own) {
    const StairManager* m = stair.StairManager.Get();
    // Zero also means a finished stair, so Standing and OwnStair check for a StairManager before
    // they subtract this from the total.
    if (!m) return 0;
    int32_t unbuilt = 0;
    // A step counts as built only if it exists, is active and has the very material object of the
    // racer. Of 10 steps with 4 in its own material, 3 in a rival's and 3 inactive, 6 are unbuilt.
    for (const auto& step : m->StairsN)
        if (!step || !step->gameObject().activeSelf() || step->material().get() != own) ++unbuilt;
    return unbuilt;
}

std::vector<RaceHud::Entry> RaceHud::Standing() const {
    std::vector<Entry> list;
    // The racer's best single stair on the floor, not the sum over its stairs: 7 built on one and
    // 3 on another give 7.
    auto built = [&](int32_t floor, const void* own) {
        int32_t most = 0;
        for (size_t i = 0; i < m_stairs.size(); ++i) {
            const StairHolder* s = m_stairs[i].Get();
            if (!s || m_stairFloor[i] != floor || !s->StairManager) continue;
            const auto total = static_cast<int32_t>(s->StairManager->StairsN.size());
            most = std::max(most, total - UnbuiltSteps(*s, own));
        }
        return most;
    };
    // The player is added before the enemies, and the stable sort below relies on this to keep it
    // ahead in a tie.
    if (const ::Player* p = player.Get()) {
        Entry e;
        e.name = "You";
        e.floor = p->Floor;
        e.steps = built(p->Floor, p->DefPlayerMat.get());
        e.z = p->transform().position().z;
        e.won = p->won;
        list.push_back(e);
    }
    if (const ::LevelGenerator* gen = levelGenerator.Get()) {
        for (const auto& ref : gen->SpawnedEnemies) {
            const Enemy* en = ref.Get();
            if (!en) continue;
            Entry e;
            e.enemy = ref;
            const NameHolder* tag = en->nameH.Get();
            e.name = tag ? tag->NameString : en->gameObject().name;
            e.floor = en->Floor;
            e.steps = built(en->Floor, en->DefPlayerMat.get());
            e.z = en->transform().position().z;
            e.won = en->won;
            list.push_back(e);
        }
    }
    // The player first among equals: a tie is not a lead.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        // Each key decides only when the ones before it are equal, so a racer on floor 2 with no
        // steps stands ahead of one on floor 1 with ten.
        if (a.won != b.won) return a.won;
        if (a.floor != b.floor) return a.floor > b.floor;
        if (a.steps != b.steps) return a.steps > b.steps;
        return a.z > b.z;
    });
    return list;
}

const StairHolder* RaceHud::StairAt() const {
    const ::Player* p = player.Get();
    if (!p) return nullptr;
    const platform::Vec3 at = p->transform().position();
    for (size_t i = 0; i < m_stairs.size(); ++i) {
        const StairHolder* s = m_stairs[i].Get();
        if (!s || m_stairFloor[i] != p->Floor || !s->StairStartPos || !s->StairEndPos) continue;
        const platform::Vec3 foot = s->StairStartPos->transform().position();
        const platform::Vec3 top = s->StairEndPos->transform().position();
        // Narrow openings are widened to 0.8 to each side. With the foot at z 10, the player is at
        // the stair from z 8.4 up to the z of its top.
        const float halfWidth = std::max(s->OpeningHalfWidth, 0.8f);
        if (std::fabs(at.x - foot.x) <= halfWidth && at.z >= foot.z - kFootReach && at.z <= top.z) return s;
    }
    return nullptr;
}

const StairHolder* RaceHud::OwnStair() const {
    const ::Player* p = player.Get();
    if (!p) return nullptr;
    const platform::Vec3 at = p->transform().position();
    const StairHolder* best = nullptr;
    // Starting at -1 lets a stair with no steps built be chosen. Progress beats distance: a far
    // stair with 3 steps built wins over a near one with none, and distance settles equal counts.
    int32_t bestBuilt = -1;
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < m_stairs.size(); ++i) {
        const StairHolder* s = m_stairs[i].Get();
        if (!s || m_stairFloor[i] != p->Floor || !s->StairManager || !s->StairStartPos) continue;
        const auto total = static_cast<int32_t>(s->StairManager->StairsN.size());
        const int32_t builtSteps = total - UnbuiltSteps(*s, p->DefPlayerMat.get());
        const float d = Distance2(at, s->StairStartPos->transform().position());
        if (builtSteps > bestBuilt || (builtSteps == bestBuilt && d < bestDistance)) {
            best = s;
            bestBuilt = builtSteps;
            bestDistance = d;
        }
    }
    return best;
}

void RaceHud::Update() {
    const ::Player* p = player.Get();
    if (!p) return;
    const UIManager* ui = Singleton<UIManager>::Instance();
    const FinishSC* finish = Singleton<FinishSC>::Instance();
    const bool finished = finish && finish->AlreadyWon;
    // Racing ends once the finish is taken, which drops the step count and the pointer even if the
    // level is still marked active.
    const bool racing = ui && ui->ifLevelActive && !finished;

    // The stack is empty until the start tap (the count at creation is not a carried log).
    logs = ui && ui->ifLevelActive ? std::max(p->CollectedAm + 1, 0) : 0;
    // CollectedAm runs one below the number shown: 4 gives 5 logs and -1 gives 0.
    SetText(LogCount, std::to_string(logs));

    const StairHolder* at = racing ? StairAt() : nullptr;
    // Three cases: -1 at no stair, 0 at a finished one, above 0 with steps missing. Only the last
    // shows the box, and only the first lets ShowHint point at something.
    stepsLeft = at ? UnbuiltSteps(*at, p->DefPlayerMat.get()) : -1;
    Show(StepsBox, stepsLeft > 0);
    if (stepsLeft > 0)
        SetText(StepCount, std::to_string(stepsLeft) + (stepsLeft == 1 ? " step to go" : " steps to go"));

    // The standing of the race as it runs; the finish itself moves racers onto the podium, so the results
    // keep the last standing before it.
    if (!finished || m_lastStanding.empty()) m_lastStanding = Standing();
    racers = static_cast<int32_t>(m_lastStanding.size());
    for (size_t i = 0; i < m_lastStanding.size(); ++i)
        if (!m_lastStanding[i].enemy) place = static_cast<int32_t>(i) + 1;
    SetText(PlaceTxt, Ordinal(place));
    SetText(PlaceOfTxt, "of " + std::to_string(racers));
    if (Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance())
        if (Halvarin::SoundManager* sound = services->SoundManager()) sound->ShowPlace(place);

    // Standing above floor 1 is taken as proof of a built stair. The flag is set along with the
    // store, so the key is written once, and before ShowHint, so the pointer goes in this same
    // frame.
    if (!m_hintDone && p->Floor > 1) {
        m_hintDone = true;
        platform::Store::Current().SetInt(StairBuiltKey, 1);
    }
    ShowHint(racing);
}

void RaceHud::ShowHint(bool racing) {
    // The target is chosen afresh on each call; whatever path finds none leaves 0, and the last
    // line then hides the pointer.
    hintTarget = 0;
    const ::Player* p = player.Get();
    ::LevelGenerator* gen = levelGenerator.Get();
    if (racing && !m_hintDone && gen && gen->levelSeed <= HintLastLevel && stepsLeft < 0) {
        const StairHolder* own = OwnStair();
        const int32_t needed = own ? UnbuiltSteps(*own, p->DefPlayerMat.get()) : 0;
        // The stair is pointed at only when the logs carried can finish it: with 6 steps missing,
        // 4 logs still send the player to a tree and 6 send it to the stair.
        if (own && logs > 0 && logs >= needed) {
            hintTarget = 2;
            SetText(HintTxt, "Build a stair");
            // OwnStair passes over stairs without a StairStartPos, so it can be dereferenced here.
            PointAt(own->StairStartPos->transform().position() + platform::Vec3(0, 0.6f, 0));
        } else if (auto* trees = gen->TreesOfFloor(p->Floor)) {
            const TreeHolder* nearest = nullptr;
            float best = std::numeric_limits<float>::max();
            for (const auto& t : *trees) {
                const TreeHolder* tree = t.Get();
                // Inactive trees stay in the list, so they are skipped here. If none is left,
                // hintTarget stays 0.
                if (!tree || !tree->gameObject().activeInHierarchy()) continue;
                const float d = Distance2(p->transform().position(), tree->transform().position());
                if (d < best) best = d, nearest = tree;
            }
            if (nearest) {
                hintTarget = 1;
                SetText(HintTxt, logs > 0 ? "Chop more trees" : "Chop a tree");
                PointAt(nearest->transform().position() + platform::Vec3(0, 1.2f, 0));
            }
        }
    }
    ShowPointer(hintTarget != 0);
}

void RaceHud::ShowPointer(bool shown) {
    Show(Hint, shown);
    // The arrow's object is switched separately from the Hint object, so both have to change
    // together.
    if (HintArrow) Show(platform::Ref<platform::GameObject>(&HintArrow->gameObject()), shown);
}

void RaceHud::PointAt(const platform::Vec3& target) {
    platform::Camera* cam = camera.Get();
    platform::UIRect* tip = HintArrow ? HintArrow->gameObject().GetComponent<platform::UIRect>() : nullptr;
    if (!cam || !tip) return;
    const glm::vec4 clip = cam->ProjectionMatrix(cam->viewAspect) * cam->ViewMatrix() * glm::vec4(target, 1);
    // Used when w is too close to zero to divide by: the tip then goes to the middle of the bottom
    // edge.
    platform::Vec2 ndc{0, -1};
    bool onScreen = false;
    if (std::fabs(clip.w) > 1e-4f) {
        ndc = platform::Vec2(clip.x, clip.y) / clip.w;
        // Dividing by a negative w mirrors the point, so the sign is turned back. The factor
        // pushes it past the edges, so that it is drawn at the border and not inside.
        if (clip.w < 0) ndc = -ndc * 1000.0f;  // behind the camera: the other way, far out
        onScreen = clip.w > 0 && std::fabs(ndc.x) <= kEdgeX && ndc.y >= kEdgeBottom && ndc.y <= kEdgeTop;
    }
    // The plate with the words keeps its place at the top; the tip marks the target, standing on it pointing
    // down, or, when it is off the screen, at the edge towards it, pointing out.
    std::string arrow = "\u25BC";
    platform::Vec2 pivot{0.5f, 0};
    if (!onScreen) {
        // sx and sy are the scales at which each axis meets its edge; the smaller one is the edge
        // reached first. For (1.8, 0.2), sx is 0.5 and sy 1.75, so the tip lands at (0.9, 0.1) and
        // points right. An axis at zero never meets an edge and gets a huge scale.
        const float sx = ndc.x > 0 ? kEdgeX / ndc.x : ndc.x < 0 ? -kEdgeX / ndc.x : 1e9f;
        const float sy = ndc.y > 0 ? kEdgeTop / ndc.y : ndc.y < 0 ? kEdgeBottom / ndc.y : 1e9f;
        const bool sideways = sx < sy;
        ndc *= std::min({sx, sy, 1.0f});
        if (sideways)
            arrow = ndc.x > 0 ? "\u25B6" : "\u25C0";
        else
            arrow = ndc.y > 0 ? "\u25B2" : "\u25BC";
        pivot = {0.5f, 0.5f};
    }
    SetText(HintArrow, arrow);
    // Device units from -1 to 1 become anchors from 0 to 1, so (0.9, 0.1) gives (0.95, 0.55).
    tip->anchorMin = tip->anchorMax = (ndc + platform::Vec2(1)) * 0.5f;
    tip->pivot = pivot;
    tip->anchoredPosition = onScreen ? platform::Vec2(0, 4) : platform::Vec2(0, 0);
}

std::string RaceHud::ResultLine(bool playerWon) const {
    std::string winner = "You";
    for (const Entry& e : m_lastStanding)
        if (e.enemy && e.won) winner = e.name;
    // When the player lost, the place shown is at least 2, since the line names somebody else as
    // first. Both place and the kept standing must be settled before this is called.
    int32_t shown = playerWon ? 1 : std::max(place, 2);
    return Ordinal(shown) + " \u00B7 " + winner + " won";
}

void RaceHud::GameOver(bool playerWon) {
    // The winner's flag is up by now (and it has left the list of racers): stand it first.
    if (m_lastStanding.empty()) m_lastStanding = Standing();
    for (Entry& e : m_lastStanding)
        if (const Enemy* en = e.enemy.Get()) e.won = en->won;
    // The stable sort moves only the winner and keeps the others in order: You, A, B with B the
    // winner becomes B, You, A, and the player is second.
    std::stable_sort(m_lastStanding.begin(), m_lastStanding.end(),
                     [](const Entry& a, const Entry& b) { return a.won > b.won; });
    for (size_t i = 0; i < m_lastStanding.size(); ++i)
        if (!m_lastStanding[i].enemy) place = static_cast<int32_t>(i) + 1;
    // Only the enemies' flags were refreshed above, so the player's own win is set directly,
    // before ResultLine reads place.
    if (playerWon) place = 1;
    SetText(ResultPlace, ResultLine(playerWon));
    ShowPointer(false);
    Show(StepsBox, false);
}
