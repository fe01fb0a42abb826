#include "content/ScreensBuilder.h"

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

namespace content {

using platform::GameObject;

namespace {

platform::TextAlignment Alignment(const std::string& align) {
    if (align == "left") return platform::TextAlignment::MiddleLeft;
    if (align == "right") return platform::TextAlignment::MiddleRight;
    return platform::TextAlignment::MiddleCenter;
}

platform::FillMethod Fill(const std::string& method) {
    if (method == "vertical") return platform::FillMethod::Vertical;
    if (method == "radial") return platform::FillMethod::Radial360;
    return platform::FillMethod::Horizontal;
}

/// "NoMon": the hint under the buy button shows for a moment, from the start on every refusal.
std::shared_ptr<const platform::AnimatorController> NoMonController(const std::string& hint) {
    using namespace platform;
    auto c = std::make_shared<AnimatorController>();
    c->name = "NoMon";
    c->parameters = {{"NoMon", AnimatorParameterType::Trigger, false}};
    AnimationClip show;
    show.name = "refused";
    show.tracks.push_back({hint, AnimatedProperty::Active, {{0, Vec3(1)}, {1.2f, Vec3(0)}}});
    AnimationClip rest;
    rest.name = "rest";
    rest.tracks.push_back({hint, AnimatedProperty::Active, {{0, Vec3(0)}}});
    c->clips = {show, rest};
    AnimatorLayer layer;
    layer.states = {{"idle", "rest", ""}, {"refused", "refused", "shake"}};
    layer.defaultState = "idle";
    AnimatorTransition refuse;
    refuse.fromAnyState = true;
    refuse.to = "refused";
    refuse.canTransitionToSelf = true;
    refuse.conditions = {{"NoMon", AnimatorConditionMode::Trigger}};
    AnimatorTransition done;
    done.from = "refused";
    done.to = "idle";
    done.exitTime = 1.2f;
    layer.transitions = {refuse, done};
    c->layers.push_back(layer);
    return c;
}

template <class T>
T* Part(const ScreenElements& elements, const ScreenFieldsDef& f, const char* field) {
    GameObject* o = elements.at(f.fields.at(field));
    return o->GetComponent<T>();
}

GameObject* Object(const ScreenElements& elements, const ScreenFieldsDef& f, const char* field) {
    return elements.at(f.fields.at(field));
}

}  // namespace

ScreenElements BuildScreens(platform::Scene& scene, GameObject& canvasObject, const ScreensDef& d) {
    auto* canvas = canvasObject.GetComponent<platform::Canvas>();
    if (!canvas) canvas = &canvasObject.AddComponent<platform::Canvas>();
    canvas->referenceResolution = d.referenceResolution;
    canvas->matchWidthOrHeight = d.matchWidthOrHeight;
    canvas->scaleWithScreenSize = true;
    for (const auto& [name, s] : d.sprites) canvas->sprites[name] = {s.shape, s.emoji};
    for (const auto& [name, f] : d.fonts) canvas->fonts[name] = {f.family, f.file};

    ScreenElements built;
    std::vector<std::pair<GameObject*, bool>> shown;
    for (const ElementDef& e : d.elements) {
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
        if (e.isPanel) o.AddComponent<platform::Panel>().backgroundColor = e.panel;
        if (e.image) {
            auto& image = o.AddComponent<platform::Image>();
            image.color = e.image->color;
            image.sprite = e.image->sprite;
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
        built[e.name] = &o;
        shown.emplace_back(&o, e.active);
    }
    // Hidden only once everything is made, so that every element gets its creation step with the scene.
    for (auto [o, active] : shown)
        if (!active) o->SetActive(false);
    return built;
}

void BindButtons(const ScreenElements& elements, const ScreensDef& d,
                 const std::map<std::string, std::function<void()>>& operations) {
    for (const ElementDef& e : d.elements) {
        if (e.button.empty()) continue;
        auto* button = elements.at(e.name)->GetComponent<platform::Button>();
        for (const std::string& op : e.button) {
            auto it = operations.find(op);
            if (it == operations.end()) throw std::logic_error("no binding for the button operation " + op);
            button->onClick.push_back(it->second);
        }
    }
}

void WireUIManager(UIManager& ui, const ScreenElements& el, const ScreensDef& d) {
    const ScreenFieldsDef& f = d.ui;
    using platform::DropShadow;
    using platform::Image;
    using platform::Label;
    ui.EndGameView = Object(el, f, "EndGameView");
    ui.LevelResult = Part<Label>(el, f, "LevelResult");
    ui.LevelResultBtn = Part<Label>(el, f, "LevelResultBtn");
    ui.Multiplier = Object(el, f, "Multiplier");
    ui.coinText2 = Part<Label>(el, f, "coinText2");
    ui.collectedCoinsTxt = Part<Label>(el, f, "collectedCoinsTxt");
    ui.claimCoinsBtn = Object(el, f, "claimCoinsBtn");
    ui.ResultBaner = Part<Image>(el, f, "ResultBaner");
    ui.EmojiImg = Part<Image>(el, f, "EmojiImg");
    ui.Hud = Object(el, f, "Hud");
    ui.coinText3 = Part<Label>(el, f, "coinText3");
    ui.Game = Object(el, f, "Game");
    ui.CurrentLevelTxt = Part<Label>(el, f, "CurrentLevelTxt");
    ui.JoyStick = Object(el, f, "JoyStick");
    ui.Menu = Object(el, f, "Menu");
    ui.Settings = Object(el, f, "Settings");
    ui.ShopView = Object(el, f, "ShopView");
    ui.AxePreview = Object(el, f, "AxePreview");
    ui.ShopBackground = Object(el, f, "ShopBackground");
    ui.sfxOff = Object(el, f, "sfxOff");
    ui.sfxOn = Object(el, f, "sfxOn");
    ui.Cubelvl1 = Part<Label>(el, f, "Cubelvl1");
    ui.Cubelvl2 = Part<Label>(el, f, "Cubelvl2");
    ui.Cubelvl3 = Part<Label>(el, f, "Cubelvl3");
    ui.Cubelvl4 = Part<Label>(el, f, "Cubelvl4");
    ui.CubeShadow1 = Part<DropShadow>(el, f, "CubeShadow1");
    ui.CubeShadow2 = Part<DropShadow>(el, f, "CubeShadow2");
    ui.CubeShadow3 = Part<DropShadow>(el, f, "CubeShadow3");
    ui.CubeShadow4 = Part<DropShadow>(el, f, "CubeShadow4");
    ui.Cube1 = Part<Image>(el, f, "Cube1");
    ui.Cube2 = Part<Image>(el, f, "Cube2");
    ui.Cube3 = Part<Image>(el, f, "Cube3");
    ui.Cube4 = Part<Image>(el, f, "Cube4");
    ui.BonuslvlStar = Part<Image>(el, f, "BonuslvlStar");
    ui.LevelProgressSlider = Part<Image>(el, f, "LevelProgressSlider");
    ui.StartGameBtn = Object(el, f, "StartGameBtn");
    ui.taptostart = Object(el, f, "taptostart");
    ui.SeasonCol = Part<Image>(el, f, "SeasonCol");
    ui.SeasonColE = Part<DropShadow>(el, f, "SeasonColE");
    ui.coinText = Part<Label>(el, f, "coinText");
    ui.coinShopText = Part<Label>(el, f, "coinShopText");
    ui.SeasonTxt = Part<Label>(el, f, "SeasonTxt");
    ui.notreachedlvl = f.colors.at("notreachedlvl");
    ui.notreachedShadowlvl = f.colors.at("notreachedShadowlvl");
    ui.reachedlvl = f.colors.at("reachedlvl");
    ui.reachedShadowlvl = f.colors.at("reachedShadowlvl");
    ui.Selectedlvl = f.colors.at("Selectedlvl");
    ui.SelectedShadowlvl = f.colors.at("SelectedShadowlvl");
    ui.VictoryColor = f.colors.at("VictoryColor");
    ui.LostColor = f.colors.at("LostColor");
    ui.NotReachedlvlImg = d.NotReachedlvlImg;
    ui.OnVictoryEmoji = d.OnVictoryEmoji;
    ui.OnLoseEmoji = d.OnLoseEmoji;
}

void WireShop(Shop& shop, const ScreenElements& el, const ScreensDef& d) {
    const ScreenFieldsDef& f = d.shop;
    shop.PriceTxt = Part<platform::Label>(el, f, "PriceTxt");
    shop.EnoughToBuy = Object(el, f, "EnoughToBuy");
    GameObject* refusal = Object(el, f, "notEnoughMon");
    auto* anim = refusal->GetComponent<platform::Animator>();
    if (!anim) anim = &refusal->AddComponent<platform::Animator>();
    anim->SetController(NoMonController(d.noMonHint));
    shop.notEnoughMon = anim;
    shop.ShuffleCol = f.colors.at("ShuffleCol");
    shop.NormalCol = f.colors.at("NormalCol");
    shop.UnlockedCol = f.colors.at("UnlockedCol");
    shop.UnlockedColSh = f.colors.at("UnlockedColSh");
    shop.SelectedCol = f.colors.at("SelectedCol");
    shop.SelectedColSh = f.colors.at("SelectedColSh");
}

}  // namespace content
