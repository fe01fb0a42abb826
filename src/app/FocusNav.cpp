/*
 * Keeps the button that the keyboard or gamepad has focused and draws a ring around it. The
 * pointer's current buttons are filtered by a hit test, measured in pixels, grouped into rows and
 * flattened into reading order. Focused() replaces a stale focus, and both Move and UpdateRing go
 * through it, so they work on a button that a tap can reach at that moment. The ring's objects are
 * built when the scene has none yet; after that they are only placed, resized and switched on or
 * off.
 */
#include "app/FocusNav.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Pointer.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

using namespace platform;

namespace app {
namespace {

constexpr int kRingOrder = 900;      // over every screen, under the notice of unsaved progress
constexpr float kRingThickness = 6;  // canvas units
constexpr float kRingGap = 5;        // canvas units between the button and the ring
const Color kRingColor{1.0f, 0.86f, 0.1f, 1};
const Color kRingEdge{0.1f, 0.08f, 0.05f, 0.85f};

/// Pixels from the top left, as the pointer measures.
struct Placed {
    Button* button;
    float left, top, width, height;
    float middleX() const { return left + width / 2; }
    float middleY() const { return top + height / 2; }
};

// The button must have a UIRect, which Placements checks before calling this. ScreenRect counts y
// from the bottom, so it is flipped: on a screen 1080 high, a rect with y 100 and height 50 gets
// top 1080 - 150 = 930.
Placed Place(Button* b, Vec2 screen) {
    const PixelRect r = b->gameObject().GetComponent<UIRect>()->ScreenRect(screen.x, screen.y);
    return {b, r.x, screen.y - (r.y + r.height), r.width, r.height};
}

/// Reading order in rows: sorted by their tops, a button joins the row of the first one whose height its
/// middle lies in.
std::vector<std::vector<Placed>> Rows(const std::vector<Placed>& placed) {
    std::vector<Placed> byTop = placed;
    std::stable_sort(byTop.begin(), byTop.end(),
                     [](const Placed& a, const Placed& b) { return a.top < b.top; });
    std::vector<std::vector<Placed>> rows;
    for (const Placed& p : byTop) {
        if (!rows.empty()) {
            const Placed& first = rows.back().front();
            // Only the row's first button sets its height range, so a staircase of slightly lower
            // buttons cannot stretch a row downwards. A first button with top 100 and height 40
            // takes middles from 100 up to, but not including, 140.
            if (p.middleY() >= first.top && p.middleY() < first.top + first.height) {
                rows.back().push_back(p);
                continue;
            }
        }
        rows.push_back({p});
    }
    // Sorting by left has to wait until the grouping is done, because front() must remain the
    // topmost button while the rows fill.
    for (auto& row : rows)
        std::stable_sort(row.begin(), row.end(),
                         [](const Placed& a, const Placed& b) { return a.left < b.left; });
    return rows;
}

std::vector<Placed> Placements(const Pointer& pointer) {
    const Vec2 screen = pointer.screenSize();
    std::vector<Placed> placed;
    for (Button* b : pointer.ButtonsFrontToBack()) {
        if (!b->gameObject().GetComponent<UIRect>()) continue;
        const Placed p = Place(b, screen);
        // Written as a negation so that a NaN size is dropped along with zero and negative ones.
        if (!(p.width > 0 && p.height > 0)) continue;
        // Reachable when a tap on its middle lands on it, not on something in front.
        Button* hit = nullptr;
        if (pointer.HitTest(p.middleX(), p.middleY(), &hit) == Pointer::Target::Button && hit == b)
            placed.push_back(p);
    }
    return placed;
}

bool Bound(const Button* b, const char* operation) {
    return std::find(b->bindings.begin(), b->bindings.end(), operation) != b->bindings.end();
}

// The operations are the outer loop, so an earlier operation wins over a later one wherever their
// buttons stand on the screen.
Button* FirstBound(const std::vector<Button*>& buttons, std::initializer_list<const char*> operations) {
    for (const char* op : operations)
        for (Button* b : buttons)
            if (Bound(b, op)) return b;
    return nullptr;
}

}  // namespace

std::vector<Button*> FocusNav::Reachable(const Pointer& pointer) {
    std::vector<Button*> out;
    for (const auto& row : Rows(Placements(pointer)))
        for (const Placed& p : row) out.push_back(p.button);
    return out;
}

Button* FocusNav::MainButton(const std::vector<Button*>& reachable) {
    return FirstBound(reachable, {"PauseMenu.Resume", "UIManager.ClaimCoinsBtn", "GameManager.Reload",
                                  "UIManager.StartGame"});
}

Button* FocusNav::Focused(const Pointer& pointer) {
    const std::vector<Button*> reachable = Reachable(pointer);
    Button* focus = m_focus.Get();
    if (!focus || std::find(reachable.begin(), reachable.end(), focus) == reachable.end()) {
        focus = MainButton(reachable);
        // Tried here and not in MainButton, so a buy button can receive the focus but is never
        // returned as the main button.
        if (!focus) focus = FirstBound(reachable, {"Shop.BuySkin"});
        if (!focus && !reachable.empty()) focus = reachable.front();
        // Stored even when null, so that current() agrees with what was returned here.
        m_focus = focus;
    }
    return focus;
}

void FocusNav::Move(const Pointer& pointer, FocusMove move) {
    Button* focus = Focused(pointer);
    // A move with no button on the screen still turns the ring on, and it appears once there is a
    // button to focus.
    if (!m_shown || !focus) {
        m_shown = true;
        return;
    }
    const auto rows = Rows(Placements(pointer));
    size_t row = 0, col = 0;
    // The rows flattened into the same order as Reachable gives, with `at` as the focused button's
    // index in it; `row` and `col` locate the same button for Up and Down.
    std::vector<Button*> order;
    size_t at = 0;
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c].button == focus) row = r, col = c, at = order.size();
            order.push_back(rows[r][c].button);
        }
    if (order.empty()) return;
    switch (move) {
        case FocusMove::Right:
        case FocusMove::Next:
            m_focus = order[(at + 1) % order.size()];
            break;
        case FocusMove::Left:
        case FocusMove::Previous:
            // Adding the size before subtracting keeps the unsigned index from going below zero:
            // with 5 buttons and `at` 0, (0 + 5 - 1) % 5 gives 4, the last one.
            m_focus = order[(at + order.size() - 1) % order.size()];
            break;
        case FocusMove::Up:
        case FocusMove::Down: {
            // With a single row, both directions lead back to that row.
            const size_t to =
                move == FocusMove::Down ? (row + 1) % rows.size() : (row + rows.size() - 1) % rows.size();
            const float x = rows[row][col].middleX();
            const Placed* nearest = &rows[to].front();
            for (const Placed& p : rows[to])
                if (std::fabs(p.middleX() - x) < std::fabs(nearest->middleX() - x)) nearest = &p;
            m_focus = nearest->button;
            break;
        }
    }
}

void FocusNav::Hide() {
    m_shown = false;
    m_focus = nullptr;
}

void FocusNav::UpdateRing(Scene& scene, const Pointer& pointer, float pixelsPerUnit) {
    Button* focus = m_shown ? Focused(pointer) : nullptr;
    // A ring made for another scene is not reused; a new one is built below for this scene.
    GameObject* ring = m_ringScene == &scene ? m_ring.Get() : nullptr;
    if (!focus) {
        if (ring) ring->SetActive(false);
        return;
    }
    // The ring's canvas does not scale with the screen, so its sizes are converted from canvas
    // units to pixels here.
    const float t = kRingThickness * pixelsPerUnit, gap = kRingGap * pixelsPerUnit;
    if (!ring) {
        GameObject& root = scene.CreateObject("FocusHighlight");
        Canvas& canvas = root.AddComponent<Canvas>();
        canvas.sortingOrder = kRingOrder;
        canvas.scaleWithScreenSize = false;  // placed in pixels
        root.AddComponent<UIRect>().Stretch();
        GameObject& box = scene.CreateObject("FocusRing", &root.transform());
        UIRect& rect = box.AddComponent<UIRect>();
        // With anchors and pivot at the lower left, the box's anchoredPosition is simply its
        // lower-left corner in pixels.
        rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
        // Four bars, each a dark edge with the bright ring inside it, so it shows on light and dark alike.
        const struct {
            // The sides are top, bottom, left and right. The anchors stretch a bar along its side,
            // and the pivot lies on the outer edge, so thickness grows inwards.
            Vec2 anchorMin, anchorMax, pivot;
        } sides[] = {{{0, 1}, {1, 1}, {0.5f, 1}},
                     {{0, 0}, {1, 0}, {0.5f, 0}},
                     {{0, 0}, {0, 1}, {0, 0.5f}},
                     {{1, 0}, {1, 1}, {1, 0.5f}}};
        // The creation order matters: each side adds its dark edge and then its bright bar, and
        // the placing loop below tells them apart by odd and even child index.
        for (const auto& side : sides)
            for (int layer = 0; layer < 2; ++layer) {
                GameObject& bar =
                    scene.CreateObject(layer ? "FocusRingBar" : "FocusRingEdge", &box.transform());
                UIRect& r = bar.AddComponent<UIRect>();
                r.anchorMin = side.anchorMin;
                r.anchorMax = side.anchorMax;
                r.pivot = side.pivot;
                bar.AddComponent<Image>().color = layer ? kRingColor : kRingEdge;
            }
        m_ring = &root;
        m_ringScene = &scene;
        ring = &root;
    }
    ring->SetActive(true);
    const Placed p = Place(focus, pointer.screenSize());
    const Vec2 screen = pointer.screenSize();
    GameObject& box = ring->transform().GetChild(0).gameObject();
    UIRect& rect = *box.GetComponent<UIRect>();
    // The box surrounds the button by gap plus thickness on each side. With a gap of 5 and a
    // thickness of 6, a button at left 200 and 100 wide gives a box at 189 that is 122 wide. The y
    // goes back to counting from the bottom.
    rect.anchoredPosition = {p.left - gap - t, screen.y - (p.top + p.height) - gap - t};
    rect.sizeDelta = {p.width + 2 * (gap + t), p.height + 2 * (gap + t)};
    // Edge bars are the full thickness plus a pixel each side; the bright bars sit inside them.
    for (int i = 0; i < box.transform().childCount(); ++i) {
        UIRect& bar = *box.transform().GetChild(i).gameObject().GetComponent<UIRect>();
        const bool bright = i % 2 == 1;
        const float thick = bright ? t : t + 2;
        const float inset = bright ? 1 : 0;
        // Top and bottom bars have both anchors at the same height; the side bars do not.
        const bool across = bar.anchorMin.y == bar.anchorMax.y;
        // Top and right bars have their pivot at 1, so their inset must go in the negative
        // direction to point inwards. For t = 6 the dark bar is 8 thick and the bright one 6
        // thick, moved in by 1 and shortened by 1 at each end, which leaves one dark pixel all
        // round.
        const float sign = (across ? bar.pivot.y : bar.pivot.x) > 0.5f ? -1.0f : 1.0f;
        bar.anchoredPosition = across ? Vec2(0, sign * inset) : Vec2(sign * inset, 0);
        bar.sizeDelta = across ? Vec2(-2 * inset, thick) : Vec2(thick, -2 * inset);
    }
}

}  // namespace app
