/*
 * Turns a ScreensDef into live UI objects and connects them to the game. BuildScreens comes first
 * and returns the elements by name; everything else here finds its objects through that map, so it
 * needs the same definition the map was built from. BindButtons then attaches the tap operations,
 * and the wiring functions fill the components' fields from the tables in ScreenFields. Lookups by
 * name use at(), so a name that was not built throws instead of leaving a field unset.
 */
#include "content/ScreensBuilder.h"

#include "content/MomentController.h"
#include "content/ScreenFields.h"
#include "economy/Shop.h"
#include "presentation/UIManager.h"

#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UIRect.h"

#include <memory>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace content {

using platform::GameObject;

namespace {

// Any word other than "left" or "right" ends up centred, not just "center".
platform::TextAlignment Alignment(const std::string& align) {
    if (align == "left") return platform::TextAlignment::MiddleLeft;
    if (align == "right") return platform::TextAlignment::MiddleRight;
    return platform::TextAlignment::MiddleCenter;
}

// Used only for images with a fill share; any word other than "vertical" or "radial" fills
// horizontally.
platform::FillMethod Fill(const std::string& method) {
    if (method == "vertical") return platform::FillMethod::Vertical;
    if (method == "radial") return platform::FillMethod::Radial360;
    return platform::FillMethod::Horizontal;
}

/// "NoMon": the hint under the buy button shows for a moment, from the start on every refusal.
std::shared_ptr<const platform::AnimatorController> NoMonController(const std::string& hint) {
    // The values follow the order of MomentDef's members: name, trigger, path, rest state, show
    // state, pose, seconds, extra tracks. Reordering that struct would silently swap the strings
    // here.
    return MomentController({"NoMon", "NoMon", hint, "idle", "refused", "shake", 1.2f, {}});
}

}  // namespace

ScreenElements BuildScreens(platform::Scene& scene, GameObject& canvasObject, const ScreensDef& d) {
    // A canvas component already on the object is reused, and its settings are overwritten.
    auto* canvas = canvasObject.GetComponent<platform::Canvas>();
    if (!canvas) canvas = &canvasObject.AddComponent<platform::Canvas>();
    canvas->referenceResolution = d.referenceResolution;
    canvas->matchWidthOrHeight = d.matchWidthOrHeight;
    canvas->screenMatchMode =
        d.expand ? platform::ScreenMatchMode::Expand : platform::ScreenMatchMode::MatchWidthOrHeight;
    canvas->scaleWithScreenSize = true;
    for (const auto& [name, s] : d.sprites) canvas->sprites[name] = {s.shape, s.emoji};
    for (const auto& [name, f] : d.fonts) canvas->fonts[name] = {f.family, f.file};

    ScreenElements built;
    std::vector<std::pair<GameObject*, bool>> shown;
    for (const ElementDef& e : d.elements) {
        // A parent must come earlier in the list than its children, since only elements already
        // built are in the map; otherwise at() throws. The canvas itself is not in the map, hence
        // the separate test.
        GameObject* parent = e.parent == d.canvas ? &canvasObject : built.at(e.parent);
        GameObject& o = scene.CreateObject(e.name, &parent->transform());
        auto& rect = o.AddComponent<platform::UIRect>();
        if (e.rect.stretch) {
            rect.Stretch();
        } else {
            rect.anchorMin = e.rect.anchorMin;
            rect.anchorMax = e.rect.anchorMax;
            rect.pivot = e.rect.pivot;
            rect.anchoredPosition = e.rect.pos;
            rect.sizeDelta = e.rect.size;
        }
        // isPanel decides whether there is a panel, not the colour, because a panel may come
        // without one.
        if (e.isPanel) o.AddComponent<platform::Panel>().backgroundColor = e.panel;
        if (e.image) {
            auto& image = o.AddComponent<platform::Image>();
            image.color = e.image->color;
            image.sprite = e.image->sprite;
            // Tests whether a share was given, not its value: a fill of 0 still makes a filled
            // image, one that starts empty.
            if (e.image->fill) {
                image.type = platform::ImageType::Filled;
                image.fillMethod = Fill(e.image->fillMethod);
                image.SetFillAmount(*e.image->fill);
            }
        }
        if (e.shadow) {
            auto& shadow = o.AddComponent<platform::DropShadow>();
            shadow.effectColor = e.shadow->color;
            shadow.effectDistance = e.shadow->distance;
        }
        if (e.label) {
            auto& label = o.AddComponent<platform::Label>();
            label.text = e.label->text;
            label.font = e.label->font;
            label.fontSize = e.label->size;
            label.color = e.label->color;
            label.alignment = Alignment(e.label->align);
        }
        if (!e.button.empty()) o.AddComponent<platform::Button>().bindings = e.button;
        // Element names must be unique. A repeated name would replace the earlier entry, and later
        // children and wiring would go to the newer object.
        built[e.name] = &o;
        shown.emplace_back(&o, e.active);
    }
    // Hidden only once everything is made, so that every element gets its creation step with the scene.
    for (auto [o, active] : shown)
        if (!active) o->SetActive(false);
    return built;
}

// Operations are appended in the order listed, so calling this twice would run each of them twice
// per tap. An unknown operation throws std::logic_error, and buttons handled before it stay bound.
void BindButtons(const ScreenElements& elements, const ScreensDef& d,
                 const std::map<std::string, std::function<void()>>& operations) {
    for (const ElementDef& e : d.elements) {
        // The same test by which BuildScreens decides to add a Button, so the component is there
        // for every element that gets past it.
        if (e.button.empty()) continue;
        auto* button = elements.at(e.name)->GetComponent<platform::Button>();
        for (const std::string& op : e.button) {
            auto it = operations.find(op);
            if (it == operations.end()) throw std::logic_error("no binding for the button operation " + op);
            button->onClick.push_back(it->second);
        }
    }
}

namespace {

/// Sets every element field and colour of `owner` from the screens file.
template <class Owner>
void Wire(Owner& owner, const ScreenElements& elements, const ScreenFieldsDef& f,
          const std::vector<ElementField<Owner>>& fields, const std::vector<ColorField<Owner>>& colors) {
    for (const ElementField<Owner>& field : fields) {
        // Two lookups: the field's name gives the element's name, and that gives the object. For
        // "PriceTxt", the shop section says which element holds the price.
        GameObject* o = elements.at(f.fields.at(field.name));
        std::visit(
            [&](auto member) {
                // The lambda is compiled once for each alternative of ElementMember, and Target is
                // the type the member refers to. The decltype is not evaluated, so it does not
                // matter that the reference is still empty.
                auto& ref = owner.*member;
                using Target = std::remove_reference_t<decltype(*ref.Get())>;
                if constexpr (std::is_same_v<Target, GameObject>) {
                    ref = o;
                } else if constexpr (std::is_same_v<Target, platform::Animator>) {
                    // An animator is added only if the element has none, so two fields naming the
                    // same element share one.
                    auto* anim = o->GetComponent<platform::Animator>();
                    ref = anim ? anim : &o->AddComponent<platform::Animator>();
                } else {
                    // Labels, images and shadows are not added here: the element must have been
                    // given the part in the screens file, as NeededPart tells.
                    ref = o->GetComponent<Target>();
                }
            },
            field.member);
    }
    for (const ColorField<Owner>& color : colors) owner.*color.member = f.colors.at(color.name);
}

}  // namespace

void WireUIManager(UIManager& ui, const ScreenElements& el, const ScreensDef& d) {
    Wire(ui, el, d.ui, UIManagerElementFields(), UIManagerColorFields());
    ui.NotReachedlvlImg = d.NotReachedlvlImg;
    ui.OnVictoryEmoji = d.OnVictoryEmoji;
    ui.OnLoseEmoji = d.OnLoseEmoji;
}

// Adds a new component on each call, so call it once per set of screens. The host element must be
// among those built.
SettingsPanel& BuildSettingsPanel(const ScreenElements& el, const ScreensDef& d) {
    auto& panel = el.at(d.settingsHost)->AddComponent<SettingsPanel>();
    Wire(panel, el, d.settings, SettingsPanelElementFields(), {});
    return panel;
}

void WireShop(Shop& shop, const ScreenElements& el, const ScreensDef& d) {
    Wire(shop, el, d.shop, ShopElementFields(), ShopColorFields());
    // Must follow Wire, which sets notEnoughMon. The hint's path is resolved below that element,
    // so noMonHint has to name a child of it.
    shop.notEnoughMon->SetController(NoMonController(d.noMonHint));
}

void WireRaceHud(RaceHud& hud, const ScreenElements& el, const ScreensDef& d) {
    Wire(hud, el, d.hud, RaceHudElementFields(), RaceHudColorFields());
}

}  // namespace content
