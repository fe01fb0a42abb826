/*
 * Turns the parsed screen layout into a ScreensDef, or throws at the first rule it breaks.
 * ReadScreens sets the order: the canvas, fonts and sprites come first because elements refer to
 * them by name, then the elements, each checked against those already read. Once the element list
 * is complete, its layout is worked out in canvas units and an index by name is used to wire the
 * components' fields. The checks count on Fail and FailField not returning, since the lines after
 * them use the value just tested.
 */
#include "content/ScreensReader.h"

#include "content/Content.h"
#include "content/JsonReader.h"
#include "content/ScreenFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

namespace content {
namespace {

using Reader = JsonReader;
constexpr const char* kFile = "screens.json";
// Applies to buttons in ReadElement and to shop slots in ReadScreens. Both error texts spell out
// 48, so change them together with this value.
constexpr float kMinTapTarget = 48;  // canvas units on the short side
// The label error in ReadElement spells out 20, so the two must change together.
constexpr float kMinTextSize = 20;

// Reads a list as x, then y: [0.5, 1] gives x 0.5 and y 1. The length is tested before v[0] and
// v[1] in the same condition, so a shorter list is never indexed.
platform::Vec2 Pair(const Reader& r, const std::string& key) {
    const nlohmann::json& v = r.Child(key).value();
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        r.FailField(key, "must be a list of two numbers");
    platform::Vec2 out{v[0].get<float>(), v[1].get<float>()};
    // Tested after the conversion, because a number such as 1e39 fits a double but not a float.
    // Range checks further on compare with < and >, which NaN would slip through.
    if (!std::isfinite(out.x) || !std::isfinite(out.y)) r.FailField(key, "must be finite");
    return out;
}

// Checks only that the entries are strings. Whether a name exists, and whether the list may be
// empty, is left to the callers, which both refuse an empty one.
std::vector<std::string> Names(const Reader& r, const std::string& key) {
    return r.List<std::string>(key, [](const Reader& e) {
        if (!e.value().is_string()) e.Fail("must be a name");
        return e.value().get<std::string>();
    });
}

// Placement comes in three forms: stretched over the parent, one anchor point, or a pair of anchor
// corners. With no anchor key at all, the anchors keep RectDef's defaults.
RectDef ReadRect(const Reader& r) {
    r.ExpectKeys({"stretch", "anchor", "anchorMin", "anchorMax", "pivot", "pos", "size"});
    RectDef d;
    if (r.Has("stretch")) {
        d.stretch = r.Bool("stretch");
        if (d.stretch) {
            // The one key allowed is stretch itself, since Place ignores the other fields of a
            // stretched rectangle and a position given here would have no effect. With stretch set
            // to false, reading goes on as if the key were absent.
            if (r.value().size() != 1) r.Fail("a stretched element takes no other placement");
            return d;
        }
    }
    if (r.Has("anchor")) {
        if (r.Has("anchorMin") || r.Has("anchorMax"))
            r.FailField("anchor", "goes without anchorMin and anchorMax");
        // A single anchor is both corners at once: [0.5, 1] sets both to the middle of the
        // parent's top edge. The span between them is then zero, so size alone gives the element's
        // extent.
        d.anchorMin = d.anchorMax = Pair(r, "anchor");
    } else if (r.Has("anchorMin") || r.Has("anchorMax")) {
        // Either corner alone leads here, and both are then read, so a given corner is never
        // combined with a default for the other.
        d.anchorMin = Pair(r, "anchorMin");
        d.anchorMax = Pair(r, "anchorMax");
    }
    for (auto [key, v] : {std::pair{"anchorMin", d.anchorMin}, std::pair{"anchorMax", d.anchorMax}})
        if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) r.FailField(key, "must lie in 0..1");
    if (r.Has("pivot")) d.pivot = Pair(r, "pivot");
    if (r.Has("pos")) d.pos = Pair(r, "pos");
    // Read without a Has test, so every element that is not stretched has to state it. Zero is
    // allowed: between spread anchors, Place adds the size to the span, and 0 then means exactly
    // that span.
    d.size = Pair(r, "size");
    if (d.size.x < 0 || d.size.y < 0) r.FailField("size", "must not be negative");
    return d;
}

// Reads one element by itself and checks what can be judged from it alone. Its parent, font,
// sprite and operation names are checked by ReadScreens, which knows the other entries.
ElementDef ReadElement(const Reader& r) {
    r.ExpectKeys({"name", "parent", "active", "rect", "panel", "image", "shadow", "label", "button"});
    ElementDef e;
    e.name = r.String("name");
    if (e.name.empty()) r.FailField("name", "must not be empty");
    e.parent = r.String("parent");
    if (r.Has("active")) e.active = r.Bool("active");
    e.rect = ReadRect(r.Child("rect"));
    if (r.Has("panel")) {
        Reader p = r.Child("panel");
        p.ExpectKeys({"color"});
        // Set by the mere presence of the panel object, so an empty one still makes a panel, with
        // the default colour.
        e.isPanel = true;
        if (p.Has("color")) e.panel = p.Colour("color");
    }
    if (r.Has("image")) {
        Reader i = r.Child("image");
        i.ExpectKeys({"color", "sprite", "fill", "fillMethod"});
        ImageDef d;
        d.color = i.Colour("color");
        if (i.Has("sprite")) d.sprite = i.String("sprite");
        if (i.Has("fill")) {
            d.fill = i.Float("fill");
            // Without the fill key the field stays unset, which is different from a fill of 0.
            if (*d.fill < 0 || *d.fill > 1) i.FailField("fill", "must lie in 0..1");
        }
        if (i.Has("fillMethod")) {
            d.fillMethod = i.String("fillMethod");
            if (d.fillMethod != "horizontal" && d.fillMethod != "vertical" && d.fillMethod != "radial")
                i.FailField("fillMethod", "must be \"horizontal\", \"vertical\" or \"radial\"");
        }
        e.image = d;
    }
    if (r.Has("shadow")) {
        Reader s = r.Child("shadow");
        s.ExpectKeys({"color", "distance"});
        e.shadow = ShadowDef{s.Colour("color"), Pair(s, "distance")};
        // The image has been read by now but the label has not, so one is tested in e and the
        // other in the JSON. Moving this block above the image would refuse valid shadows.
        if (!e.image && !r.Has("label")) s.Fail("a drop shadow needs an image or a label on its element");
    }
    if (r.Has("label")) {
        Reader l = r.Child("label");
        l.ExpectKeys({"text", "font", "size", "color", "align"});
        LabelDef d;
        d.text = l.String("text");
        d.font = l.String("font");
        d.size = l.Float("size");
        d.color = l.Colour("color");
        if (l.Has("align")) {
            d.align = l.String("align");
            if (d.align != "left" && d.align != "center" && d.align != "right")
                l.FailField("align", "must be \"left\", \"center\" or \"right\"");
        }
        // Written as a negated >= so that NaN fails too; 20 passes and 19.5 does not.
        if (!(d.size >= kMinTextSize))
            l.FailField("size", "must be at least 20 canvas units, so the text stays readable on a phone");
        e.label = d;
    }
    if (r.Has("button")) {
        e.button = Names(r, "button");
        // An empty e.button means "not a button" to CheckInsideCanvas, so an empty list must not
        // get through as a button that does nothing.
        if (e.button.empty()) r.FailField("button", "must name at least one operation");
        // A 200 x 40 button fails because of its 40. A stretched button carries no size of its
        // own, so it is not measured here.
        if (!e.rect.stretch && std::min(e.rect.size.x, e.rect.size.y) < kMinTapTarget)
            r.Child("rect").FailField("size", "a button must be at least 48 canvas units on its short side");
    }
    return e;
}

// Wires one component: `known` and `colors` list what Owner has, and the JSON must match both
// lists exactly, with nothing extra and nothing left out. A component without colours still needs
// an empty colors object.
template <class Owner>
ScreenFieldsDef ReadFields(const Reader& r, const std::vector<ElementField<Owner>>& known,
                           const std::vector<ColorField<Owner>>& colors,
                           const std::map<std::string, const ElementDef*>& byName) {
    ScreenFieldsDef d;
    Reader f = r.Child("fields");
    if (!f.value().is_object()) f.Fail("must be an object");
    for (auto it = f.value().begin(); it != f.value().end(); ++it) {
        auto field = std::find_if(known.begin(), known.end(),
                                  [&](const ElementField<Owner>& k) { return it.key() == k.name; });
        // Catches misspelt keys; the loop after this one catches missing fields. Both are needed,
        // as a misspelling alone would otherwise show up only as a missing field.
        if (field == known.end()) f.FailField(it.key(), "is not a field of the screen component");
        const std::string element = f.String(it.key());
        auto found = byName.find(element);
        if (found == byName.end())
            f.FailField(it.key(), "names the element '" + element + "', which does not exist");
        const ElementDef& e = *found->second;
        static const char* const parts[] = {"", "label", "image", "drop shadow"};
        // The index says which part the component's member needs: 0 for the bare element, 1 for a
        // label, 2 for an image, 3 for a drop shadow. The parts array and the test below use the
        // same numbering, so a new kind has to be added to both.
        const int part = NeededPart<Owner>(field->member);
        const bool fits =
            part == 0 || (part == 1 && e.label) || (part == 2 && e.image) || (part == 3 && e.shadow);
        if (!fits) f.FailField(it.key(), "the element '" + element + "' has no " + parts[part]);
        d.fields[it.key()] = element;
    }
    // d.fields holds only known names by now, so a count of zero means the JSON left the field
    // out.
    for (const ElementField<Owner>& k : known)
        if (!d.fields.count(k.name)) f.FailField(k.name, "is missing");
    Reader c = r.Child("colors");
    if (!c.value().is_object()) c.Fail("must be an object");
    for (auto it = c.value().begin(); it != c.value().end(); ++it)
        if (std::none_of(colors.begin(), colors.end(),
                         [&](const ColorField<Owner>& k) { return it.key() == k.name; }))
            c.FailField(it.key(), "is not a colour of the screen component");
    for (const ColorField<Owner>& k : colors) {
        if (!c.Has(k.name)) c.FailField(k.name, "is missing");
        d.colors[k.name] = c.Colour(k.name);
    }
    return d;
}

/// A rectangle in canvas units, from the canvas's lower left.
struct CanvasRect {
    float x, y, width, height;
};

/// `r` placed in `parent` as platform::UIRect places an element: anchors are fractions of the parent, the
/// position places the pivot relative to them, and the size adds to the span between them.
CanvasRect Place(const RectDef& r, const CanvasRect& parent) {
    // Full anchors with zero size and offset give back exactly the parent's rectangle. Everything
    // below reads d, not r, so that this substitution holds.
    const RectDef stretched{true, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
    const RectDef& d = r.stretch ? stretched : r;
    const platform::Vec2 low{parent.x, parent.y}, span{parent.width, parent.height};
    // Worked example: in a 1000 x 500 parent at 0, 0, take anchor and pivot 0.5, 1, pos 0, -20 and
    // size 200 x 100. The anchor is at 500, 500, the pivot at 500, 480, and the lower left corner
    // comes out at 400, 380.
    const platform::Vec2 anchorLow = low + span * d.anchorMin, anchorHigh = low + span * d.anchorMax;
    const platform::Vec2 size = (anchorHigh - anchorLow) + d.size;
    // Between spread anchors, the pivot sits at the same fraction of the span as of the element,
    // so a pos of 0 with a pivot of 0.5 centres it.
    const platform::Vec2 pivotAt = anchorLow + (anchorHigh - anchorLow) * d.pivot + d.pos;
    const platform::Vec2 at = pivotAt - size * d.pivot;
    return {at.x, at.y, size.x, size.y};
}

// Formats a number for error messages; %g drops trailing zeros, so 640 is printed as "640" and not
// "640.000000".
std::string Units(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

/// Every button and every text lies inside the canvas at its reference size: a screen of that shape shows
/// all of it, and a wider or taller one shows more around it. A button outside could never be tapped by a
/// player (and a text outside never read).
void CheckInsideCanvas(const Reader& elements, const ScreensDef& d) {
    const float width = d.referenceResolution.x, height = d.referenceResolution.y;
    constexpr float kSlack = 0.5f;  // canvas units: rounding of a layout that meets the edge exactly
    std::map<std::string, CanvasRect> placed;
    placed[d.canvas] = {0, 0, width, height};
    for (size_t i = 0; i < d.elements.size(); ++i) {
        const ElementDef& e = d.elements[i];
        // Needs each parent placed before its children. ReadScreens guarantees that by accepting
        // only parents listed above; otherwise at() would throw an error that names no field.
        const CanvasRect r = Place(e.rect, placed.at(e.parent));
        // Recorded before the skip below, because a plain container still has to serve as the
        // parent of buttons and texts inside it.
        placed[e.name] = r;
        // Other elements, such as backgrounds, may reach past the edge. The active flag is not
        // consulted, so buttons and texts that start hidden are checked as well.
        if (e.button.empty() && !e.label) continue;
        // On a canvas 1080 wide, a right edge at 1080.4 passes and one at 1081 fails.
        const bool inside = r.x >= -kSlack && r.y >= -kSlack && r.x + r.width <= width + kSlack &&
                            r.y + r.height <= height + kSlack;
        if (inside) continue;
        // The index i fits both lists because ReadScreens stores one ElementDef per JSON entry, in
        // order. An element with both a button and a label is reported as a button.
        elements.Element(i).FailField(
            "rect", std::string(e.button.empty() ? "the text" : "the button") + " '" + e.name + "' spans x " +
                        Units(r.x) + " .. " + Units(r.x + r.width) + ", y " + Units(r.y) + " .. " +
                        Units(r.y + r.height) + " (from the lower left); it must lie inside the " +
                        Units(width) + " x " + Units(height) + " canvas");
    }
}

}  // namespace

const std::vector<std::string>& ScreenOperations() {
    // Built on the first call and kept, so the returned reference stays valid. ReadScreens
    // compares whole strings, case included, so an operation must be listed here before a button
    // can name it.
    static const std::vector<std::string> ops = {
        "UIManager.StartGame",
        "UIManager.SettingsEnable",
        "UIManager.SettingsDisable",
        "UIManager.ShopEnable",
        "UIManager.ShopDisable",
        "UIManager.ToggleSFX",
        "UIManager.ClaimCoinsBtn",
        "UIManager.PlayerMoneyAdd",
        "SettingsPanel.ToggleFullscreen",
        "SettingsPanel.VolumeUp",
        "SettingsPanel.VolumeDown",
        "SettingsPanel.AskReset",
        "SettingsPanel.CancelReset",
        "SettingsPanel.ResetProgress",
        "GameManager.Reload",
        "Shop.BuySkin",
        "SoundManager.ToggleMusic",
        "PauseMenu.Pause",
        "PauseMenu.Resume",
        "PauseMenu.Restart",
        "PauseMenu.OpenSettings",
        "PauseMenu.AfterSettings",
        "CoinManager.AddRewardedCurrency",
        "CoinManager.DoubleCollectedCurrency",
        "CoinManager.ResetCollectedCurrency",
    };
    return ops;
}

// The scene objects and shop slots in `loaded` must already be filled in, since the canvas name
// and the slot icons are checked against them.
ScreensDef ReadScreens(const nlohmann::json& json, const Content& loaded) {
    Reader r(kFile, json);
    r.ExpectKeys({"canvas", "fonts", "sprites", "elements", "UIManager", "SettingsPanel", "Shop", "RaceHud"});
    ScreensDef d;

    Reader canvas = r.Child("canvas");
    canvas.ExpectKeys({"name", "referenceResolution", "screenMatchMode", "matchWidthOrHeight"});
    d.canvas = canvas.String("name");
    d.referenceResolution = Pair(canvas, "referenceResolution");
    if (!(d.referenceResolution.x > 0 && d.referenceResolution.y > 0))
        canvas.FailField("referenceResolution", "must be above 0 on both sides");
    // Leaving the mode out means matchWidthOrHeight, so the match fraction is read in that case
    // too. In expand mode the fraction is refused, not ignored.
    const std::string mode =
        canvas.Has("screenMatchMode") ? canvas.String("screenMatchMode") : "matchWidthOrHeight";
    if (mode == "expand") {
        d.expand = true;
        if (canvas.Has("matchWidthOrHeight"))
            canvas.FailField("matchWidthOrHeight", "has no use with the screenMatchMode \"expand\"");
    } else if (mode == "matchWidthOrHeight") {
        d.matchWidthOrHeight = canvas.Float("matchWidthOrHeight");
        if (d.matchWidthOrHeight < 0 || d.matchWidthOrHeight > 1)
            canvas.FailField("matchWidthOrHeight", "must lie in 0..1");
    } else {
        canvas.FailField("screenMatchMode", "must be \"expand\" or \"matchWidthOrHeight\"");
    }
    // Stays false when no object has the canvas's name, so one test covers both a missing object
    // and one without UIManager.
    bool hostsScreens = false;
    for (const SceneObjectDef& o : loaded.scene.objects)
        if (o.name == d.canvas)
            hostsScreens =
                std::find(o.components.begin(), o.components.end(), "UIManager") != o.components.end();
    if (!hostsScreens) canvas.FailField("name", "must name the object of scene.json that hosts UIManager");

    Reader fonts = r.Child("fonts");
    if (!fonts.value().is_object() || fonts.value().empty()) fonts.Fail("must name at least one font");
    for (auto it = fonts.value().begin(); it != fonts.value().end(); ++it) {
        Reader f = fonts.Child(it.key());
        f.ExpectKeys({"family", "file"});
        d.fonts[it.key()] = {f.String("family"), f.String("file")};
    }
    Reader sprites = r.Child("sprites");
    if (!sprites.value().is_object()) sprites.Fail("must be an object");
    for (auto it = sprites.value().begin(); it != sprites.value().end(); ++it) {
        Reader s = sprites.Child(it.key());
        s.ExpectKeys({"shape", "emoji"});
        SpriteDef sd;
        if (s.Has("shape")) sd.shape = s.String("shape");
        if (s.Has("emoji")) sd.emoji = s.String("emoji");
        // Equal emptiness means both or neither were given. A shape written as an empty string
        // counts as not given.
        if (sd.shape.empty() == sd.emoji.empty()) s.Fail("needs exactly one of a shape or an emoji");
        d.sprites[it.key()] = sd;
    }
    // Looks in d.sprites, so it may be called only after the loop above has filled it. The reader
    // and key passed in only decide which place the error points to.
    auto needSprite = [&](const Reader& at, const std::string& key, const std::string& name) {
        if (!d.sprites.count(name))
            at.FailField(key, "names the sprite '" + name + "', which sprites does not list");
    };
    auto needFont = [&](const Reader& at, const std::string& key, const std::string& name) {
        if (!d.fonts.count(name))
            at.FailField(key, "names the font '" + name + "', which fonts does not list");
    };

    Reader elements = r.Child("elements");
    std::set<std::string> names;
    std::map<std::string, const ElementDef*> byName;
    d.elements.reserve(elements.ArraySize());
    for (size_t i = 0; i < elements.ArraySize(); ++i) {
        Reader er = elements.Element(i);
        ElementDef e = ReadElement(er);
        // The canvas's name is taken as well, because parents are looked up by name and an element
        // called the same would be ambiguous.
        if (e.name == d.canvas || names.count(e.name)) er.FailField("name", "'" + e.name + "' is used twice");
        // Accepting only names already read puts parents before children, which CheckInsideCanvas
        // relies on, and rules out parent cycles.
        if (e.parent != d.canvas && !names.count(e.parent))
            er.FailField("parent",
                         "names '" + e.parent + "', which is neither the canvas nor an element above");
        if (e.image && !e.image->sprite.empty()) needSprite(er.Child("image"), "sprite", e.image->sprite);
        if (e.label) needFont(er.Child("label"), "font", e.label->font);
        for (size_t k = 0; k < e.button.size(); ++k) {
            const auto& ops = ScreenOperations();
            if (std::find(ops.begin(), ops.end(), e.button[k]) == ops.end())
                er.Child("button").Element(k).Fail("'" + e.button[k] +
                                                   "' is not an operation a button can call");
        }
        // Added after the parent check, so an element that names itself as its parent is refused.
        names.insert(e.name);
        d.elements.push_back(std::move(e));
    }
    // The index points into d.elements, so it is filled only when nothing more will be added; a
    // growing vector could move its elements. The definitions returned keep names, not these
    // pointers.
    for (const ElementDef& e : d.elements) byName[e.name] = &e;
    CheckInsideCanvas(elements, d);

    Reader ui = r.Child("UIManager");
    ui.ExpectKeys({"fields", "colors", "NotReachedlvlImg", "OnVictoryEmoji", "OnLoseEmoji"});
    d.ui = ReadFields(ui, UIManagerElementFields(), UIManagerColorFields(), byName);
    d.NotReachedlvlImg = ui.String("NotReachedlvlImg");
    needSprite(ui, "NotReachedlvlImg", d.NotReachedlvlImg);
    for (const char* list : {"OnVictoryEmoji", "OnLoseEmoji"}) {
        std::vector<std::string> emoji = Names(ui, list);
        if (emoji.empty()) ui.FailField(list, "must hold at least one sprite");
        // The bracketed index is only text for the error: the third entry is reported as "[2]".
        for (size_t k = 0; k < emoji.size(); ++k)
            needSprite(ui.Child(list), "[" + std::to_string(k) + "]", emoji[k]);
        (std::string(list) == "OnVictoryEmoji" ? d.OnVictoryEmoji : d.OnLoseEmoji) = std::move(emoji);
    }

    Reader settings = r.Child("SettingsPanel");
    settings.ExpectKeys({"host", "fields", "colors"});
    d.settingsHost = settings.String("host");
    // Compares with the wiring read just above, so UIManager has to be read before SettingsPanel.
    if (d.settingsHost != d.ui.fields.at("Settings"))
        settings.FailField("host", "must name the settings panel, the element of UIManager.fields.Settings");
    // The colour list is empty, so colors must be an empty object here: a key in it would be
    // refused as unknown.
    d.settings =
        ReadFields(settings, SettingsPanelElementFields(), std::vector<ColorField<SettingsPanel>>{}, byName);

    Reader shop = r.Child("Shop");
    shop.ExpectKeys({"fields", "colors", "noMonHint", "slots"});
    d.shop = ReadFields(shop, ShopElementFields(), ShopColorFields(), byName);
    d.noMonHint = shop.String("noMonHint");
    {
        // Only a direct child of the notEnoughMon element is accepted, not a deeper descendant.
        // The shop's fields must be wired before this lookup.
        auto hint = byName.find(d.noMonHint);
        if (hint == byName.end() || hint->second->parent != d.shop.fields.at("notEnoughMon"))
            shop.FailField("noMonHint", "must name a child element of the notEnoughMon element");
    }
    Reader hud = r.Child("RaceHud");
    hud.ExpectKeys({"fields", "colors"});
    d.hud = ReadFields(hud, RaceHudElementFields(), RaceHudColorFields(), byName);
    Reader slots = shop.Child("slots");
    slots.ExpectKeys({"parent", "columns", "size", "spacing", "button", "buttonColor", "corners",
                      "questionMark", "iconPrefix"});
    ShopSlotsDef& s = d.slots;
    s.parent = slots.String("parent");
    // The set leaves out the canvas, so the slots need a real element as their parent.
    if (!names.count(s.parent))
        slots.FailField("parent", "names '" + s.parent + "', which is not an element");
    s.columns = slots.Int("columns");
    if (s.columns < 1) slots.FailField("columns", "must be 1 or more");
    s.size = Pair(slots, "size");
    if (std::min(s.size.x, s.size.y) < kMinTapTarget)
        slots.FailField("size", "a slot is a button: at least 48 canvas units on its short side");
    s.spacing = Pair(slots, "spacing");
    s.button = slots.String("button");
    s.buttonColor = slots.Colour("buttonColor");
    s.corners = slots.String("corners");
    s.questionMark = slots.String("questionMark");
    s.iconPrefix = slots.String("iconPrefix");
    for (const char* key : {"button", "corners", "questionMark"}) needSprite(slots, key, slots.String(key));
    // Each slot's icon name is the prefix followed by its ListNr: prefix "axe" and number 3 need a
    // sprite "axe3". A slot added to the shop therefore needs a matching sprite here.
    for (const ShopSlotDef& slot : loaded.shop.slots)
        needSprite(slots, "iconPrefix", s.iconPrefix + std::to_string(slot.ListNr));
    return d;
}

}  // namespace content
