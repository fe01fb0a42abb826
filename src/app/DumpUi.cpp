/*
 * Flattens a scene's object tree into one JSON object that holds the screen size and a list of UI
 * elements. A recursive visitor starts at each root and goes depth first, so a parent's entry
 * comes before those of its children, and it hands the slash-joined path down as it goes. Colours
 * and pixel values pass through small rounding helpers on their way into the JSON.
 */
#include "app/DumpUi.h"

#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UIRect.h"

#include <cmath>
#include <functional>
#include <string>

using nlohmann::ordered_json;
using namespace platform;

namespace app {
namespace {

ordered_json ColorJson(const Color& c) {
    // Rounds to three decimals in double arithmetic, so 0.1f is written as 0.1 and not as
    // 0.10000000149011612.
    auto r = [](float v) { return std::round(v * 1000.0) / 1000.0; };
    return ordered_json::array({r(c.r), r(c.g), r(c.b), r(c.a)});
}

double Px(float v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

ordered_json UiTree(const Scene& scene, float width, float height) {
    ordered_json elements = ordered_json::array();
    std::function<void(const GameObject&, const std::string&)> visit = [&](const GameObject& o,
                                                                           const std::string& parentPath) {
        const std::string path = parentPath.empty() ? o.name : parentPath + "/" + o.name;
        const UIRect* rect = o.GetComponent<UIRect>();
        // An object with neither component gets no entry, but its children are still visited and
        // its name stays in their paths.
        if (rect || o.GetComponent<Canvas>()) {
            ordered_json e;
            e["name"] = o.name;
            e["path"] = path;
            e["parent"] = parentPath.empty() ? ordered_json(nullptr) : ordered_json(parentPath);
            e["visible"] = o.activeInHierarchy();
            // A canvas without a rectangle of its own counts as the whole screen.
            PixelRect r = rect ? rect->ScreenRect(width, height) : PixelRect{0, 0, width, height};
            // Turns a bottom edge counted from below into a top edge counted from above: on a
            // screen 1080 high, y 100 and height 50 give 1080 - 150 = 930.
            e["rect"] = {{"x", Px(r.x)},
                         {"y", Px(height - (r.y + r.height))},
                         {"width", Px(r.width)},
                         {"height", Px(r.height)}};
            const Image* image = o.GetComponent<Image>();
            const Label* label = o.GetComponent<Label>();
            const Panel* panel = o.GetComponent<Panel>();
            if (label) {
                e["text"] = label->text;
                e["font"] = label->font;
                e["text_size"] = label->fontSize;
                e["text_color"] = ColorJson(label->color);
            }
            // The first match wins: the image, then a panel that has a background colour, then the
            // label, whose colour then appears under both keys.
            if (image)
                e["color"] = ColorJson(image->color);
            else if (panel && panel->backgroundColor)
                e["color"] = ColorJson(*panel->backgroundColor);
            else if (label)
                e["color"] = ColorJson(label->color);
            if (image && !image->sprite.empty()) e["sprite"] = image->sprite;
            if (image && image->type == ImageType::Filled) e["fill_amount"] = image->fillAmount();
            if (const DropShadow* shadow = o.GetComponent<DropShadow>())
                e["shadow_color"] = ColorJson(shadow->effectColor);
            if (const Button* button = o.GetComponent<Button>()) e["button"] = button->bindings;
            elements.push_back(std::move(e));
        }
        for (const GameObject* child : o.transform().children())
            if (child) visit(*child, path);
    };
    for (const GameObject* root : scene.RootObjects())
        if (root) visit(*root, "");
    return ordered_json{{"screen", {{"width", width}, {"height", height}}},
                        {"elements", std::move(elements)}};
}

}  // namespace app
