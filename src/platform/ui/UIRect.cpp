/*
 * Lays out a rectangle in screen pixels from its anchors, pivot and offsets. ScreenRect gathers
 * the ancestors going up, then comes back down from the outermost canvas, with PlaceIn turning
 * each parent rectangle into its child's.
 */
#include "platform/ui/UIRect.h"

#include "platform/ui/Canvas.h"

#include <vector>

namespace platform {

void UIRect::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {0, 0};
    sizeDelta = {0, 0};
}

PixelRect UIRect::PlaceIn(const PixelRect& parent, float scale) const {
    Vec2 parentMin{parent.x, parent.y};
    Vec2 parentSize{parent.width, parent.height};
    Vec2 anchorLow = parentMin + parentSize * anchorMin;
    Vec2 anchorHigh = parentMin + parentSize * anchorMax;
    // Parent 200 wide at x 0, anchors 0 and 1, pivot 0.5, no offset, sizeDelta -20 at scale 2: the
    // width is 160 and the left edge 20.
    Vec2 size = (anchorHigh - anchorLow) + sizeDelta * scale;
    // The pivot's reference point lies between the anchors as the pivot lies in the element.
    Vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition * scale;
    Vec2 low = pivotAt - size * pivot;
    return {low.x, low.y, size.x, size.y};
}

PixelRect UIRect::ScreenRect(float screenWidth, float screenHeight) const {
    if (!(screenWidth > 0 && screenHeight > 0)) return {};
    // Walk up once: the outermost canvas is the screen, the rects below it nest.
    std::vector<const GameObject*> chain;
    const Canvas* canvas = nullptr;
    size_t canvasAt = 0;
    for (const GameObject* o = &gameObject(); o;) {
        chain.push_back(o);
        if (const Canvas* c = o->GetComponent<Canvas>()) {
            canvas = c;
            canvasAt = chain.size() - 1;
        }
        const Transform* p = o->transform().parent();
        o = p ? &p->gameObject() : nullptr;
    }
    // Starting below the canvas leaves out a UIRect on the canvas object itself; without a canvas
    // the root's rectangle is placed too.
    size_t top = canvas ? canvasAt : chain.size();
    float scale = canvas ? canvas->ScaleFactor(screenWidth, screenHeight) : 1.0f;
    PixelRect rect{0, 0, screenWidth, screenHeight};
    for (size_t i = top; i-- > 0;)
        if (const UIRect* r = chain[i]->GetComponent<UIRect>()) rect = r->PlaceIn(rect, scale);
    return rect;
}

}  // namespace platform
