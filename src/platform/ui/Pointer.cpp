/*
 * Turns one press into a button click, a swallowed tap or joystick steering. Press hit-tests once
 * and fixes the target for the whole gesture; Move acts only on a play-area target, and Release
 * clears the target before it lets the stick go or hit-tests again for a click. Hit tests rebuild
 * the front-to-back list from the scene on each call, so they follow the current hierarchy and
 * screen size.
 */
#include "platform/ui/Pointer.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace platform {
namespace {

/// Sorting order of the outermost canvas above the object; 0 without one.
int SortingOrderOf(const GameObject& o) {
    int order = 0;
    for (const GameObject* g = &o; g;) {
        // The walk goes on to the root, so a higher canvas overwrites the order and a nested
        // canvas's own order has no effect.
        if (const Canvas* c = g->GetComponent<Canvas>()) order = c->sortingOrder;
        const Transform* p = g->transform().parent();
        g = p ? &p->gameObject() : nullptr;
    }
    return order;
}

}  // namespace

void Pointer::SetScreenSize(float width, float height) {
    if (std::isfinite(width) && std::isfinite(height) && width > 0 && height > 0) m_screen = {width, height};
}

std::vector<Pointer::Element> Pointer::ElementsFrontToBack() const {
    std::vector<Element> found;
    size_t drawn = 0;
    // Depth first in hierarchy order is the order of drawing; hidden subtrees are skipped whole.
    std::function<void(GameObject&)> visit = [&](GameObject& o) {
        if (!o.activeInHierarchy()) return;
        ++drawn;
        if (const UIRect* rect = o.GetComponent<UIRect>()) {
            Button* b = o.GetComponent<Button>();
            const Panel* panel = o.GetComponent<Panel>();
            // An enabled button wins over a panel on the same object; with the button disabled, a
            // filled panel there still takes presses.
            if (b && b->enabled())
                found.push_back({SortingOrderOf(o), drawn, rect, b});
            else if (panel && panel->enabled() && panel->backgroundColor && panel->backgroundColor->a > 0)
                found.push_back({SortingOrderOf(o), drawn, rect, nullptr});
        }
        for (GameObject* child : o.transform().children())
            if (child) visit(*child);
    };
    for (GameObject* root : m_scene.RootObjects())
        if (root) visit(*root);
    // Sorted by (order, drawn), both descending: (1, 2) comes before (0, 9), which comes before
    // (0, 5).
    std::stable_sort(found.begin(), found.end(), [](const Element& a, const Element& b) {
        return a.order != b.order ? a.order > b.order : a.drawn > b.drawn;
    });
    return found;
}

std::vector<Button*> Pointer::ButtonsFrontToBack() const {
    std::vector<Button*> out;
    for (const Element& e : ElementsFrontToBack())
        if (e.button) out.push_back(e.button);
    return out;
}

Pointer::Target Pointer::HitTest(float x, float y, Button** button) const {
    if (button) *button = nullptr;
    if (!std::isfinite(x) || !std::isfinite(y)) return Target::PlayArea;
    Vec2 point{x, m_screen.y - y};  // rectangles have their origin at the bottom left
    for (const Element& e : ElementsFrontToBack()) {
        if (!e.rect->ScreenRect(m_screen.x, m_screen.y).Contains(point)) continue;
        if (button) *button = e.button;
        return e.button ? Target::Button : Target::Panel;
    }
    return Target::PlayArea;
}

bool Pointer::Press(float x, float y) {
    // NAN makes the release's hit test give PlayArea, so the old button cannot click, while a held
    // stick is still let go.
    if (held()) Release(NAN, NAN);
    Button* b = nullptr;
    m_target = HitTest(x, y, &b);
    m_pressed = b;
    if (m_target != Target::PlayArea) return true;
    // A non-finite press also counts as play area; the 0 fallback keeps later drags from computing
    // with NaN.
    m_origin = {std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0};
    Stick().Release();
    return false;
}

void Pointer::Move(float x, float y) {
    if (m_target != Target::PlayArea || !std::isfinite(x) || !std::isfinite(y)) return;
    // With a radius of 90 and a scale of 0.5, a 45-pixel drag gives a raw tilt of 1.
    float radius = joystickRadius * CanvasScale();
    if (!(radius > 0)) return;
    // Screen y grows downwards; the stick's forward is up the screen.
    Stick().SetRaw((x - m_origin.x) / radius, (m_origin.y - y) / radius);
}

bool Pointer::Release(float x, float y) {
    Target was = m_target;
    // Cleared before Click, so an operation that calls Press starts afresh instead of releasing
    // this press again.
    m_target = Target::None;
    if (was == Target::PlayArea) {
        Stick().Release();
        return false;
    }
    Button* pressed = m_pressed.Get();
    m_pressed = nullptr;
    if (was != Target::Button || !pressed) return false;
    Button* under = nullptr;
    // Tested against the scene as it is now: a button hidden or covered since the press does not
    // click.
    if (HitTest(x, y, &under) != Target::Button || under != pressed) return false;
    return pressed->Click();
}

bool Pointer::Tap(float x, float y) {
    Press(x, y);
    return Release(x, y);
}

float Pointer::CanvasScale() const {
    const Canvas* front = nullptr;
    for (const Canvas* c : m_scene.FindObjectsOfType<Canvas>())
        if (!front || c->sortingOrder > front->sortingOrder) front = c;
    return front ? front->ScaleFactor(m_screen.x, m_screen.y) : 1.0f;
}

Joystick& Pointer::Stick() const { return joystick ? *joystick : Joystick::Current(); }

}  // namespace platform
