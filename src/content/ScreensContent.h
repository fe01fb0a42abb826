#pragma once
#include "platform/core/Math.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace content {

/// Where an element sits in its parent, in canvas units (see platform::UIRect).
struct RectDef {
    bool stretch = false;  // fills the parent
    platform::Vec2 anchorMin{0.5f, 0.5f};
    platform::Vec2 anchorMax{0.5f, 0.5f};
    platform::Vec2 pivot{0.5f, 0.5f};
    platform::Vec2 pos{0, 0};
    platform::Vec2 size{100, 100};
};

struct ImageDef {
    platform::Color color{1, 1, 1, 1};
    std::string sprite;         // empty: a plain rectangle
    std::optional<float> fill;  // set: a filled image showing that share
    std::string fillMethod = "horizontal";
};

struct ShadowDef {
    platform::Color color{0, 0, 0, 0.35f};
    platform::Vec2 distance{0, -6};
};

struct LabelDef {
    std::string text;
    std::string font;
    float size = 36;
    platform::Color color{1, 1, 1, 1};
    std::string align = "center";  // "left", "center" or "right", vertically centred
};

/// One panel, label, image or button of the screens, in drawing order (later is in front).
struct ElementDef {
    std::string name;
    std::string parent;  // the canvas or an earlier element
    bool active = true;
    RectDef rect;
    std::optional<platform::Color> panel;  // a panel; its colour fills it when given
    bool isPanel = false;
    std::optional<ImageDef> image;
    std::optional<ShadowDef> shadow;
    std::optional<LabelDef> label;
    std::vector<std::string> button;  // operations run in order on a tap
};

struct SpriteDef {
    std::string shape;  // drawn by the renderer
    std::string emoji;  // or a glyph of the emoji font
};

struct FontDef {
    std::string family;
    std::string file;
};

/// A component's fields wired to elements and its colours, as the screens file gives them.
struct ScreenFieldsDef {
    std::map<std::string, std::string> fields;  // field -> element
    std::map<std::string, platform::Color> colors;
};

/// The grid the shop's slots are laid out in, one cell per slot of shop.json in its order.
struct ShopSlotsDef {
    std::string parent;
    int columns = 4;
    platform::Vec2 size{100, 100};
    platform::Vec2 spacing{20, 20};
    std::string button;
    platform::Color buttonColor{1, 1, 1, 1};
    std::string corners;
    std::string questionMark;
    std::string iconPrefix;  // the slot's icon sprite is this followed by its ListNr
};

struct ScreensDef {
    std::string canvas = "Canvas";  // the scene object the screens hang under
    platform::Vec2 referenceResolution{540, 960};
    float matchWidthOrHeight = 0.5f;
    bool expand = false;  // the scale that fits the whole reference canvas, whatever the screen's shape
    std::map<std::string, FontDef> fonts;
    std::map<std::string, SpriteDef> sprites;
    std::vector<ElementDef> elements;
    ScreenFieldsDef ui;
    std::string NotReachedlvlImg;
    std::vector<std::string> OnVictoryEmoji;
    std::vector<std::string> OnLoseEmoji;
    ScreenFieldsDef settings;
    std::string settingsHost;  // the element the settings panel's component sits on
    ScreenFieldsDef shop;
    ScreenFieldsDef hud;    // the race HUD's logs, steps, place, pointer and results line
    std::string noMonHint;  // child of the notEnoughMon element that a refused purchase shows for a moment
    ShopSlotsDef slots;
};

}  // namespace content
