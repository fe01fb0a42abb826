/*
 * Builds the whole game scene from checked content and registers it so that a load or reload runs
 * the same build again. RegisterGameScene takes a kit of shared assets, templates and backdrop
 * rows, and its scene callback passes that kit to BuildScene. BuildScene first creates objects and
 * components in content order, noting where each one sits, and only then connects managers,
 * screens, shop, HUD and level generator. Button taps reach the game through a table of named
 * operations, which is filled and checked before the buttons are bound. The kit outlives single
 * loads, while the scene objects are made anew by each one.
 */
#include "analytics/Analytics.h"
#include "analytics/AttributionStarter.h"
#include "content/GameContent.h"
#include "content/GameLayers.h"
#include "content/MomentController.h"
#include "content/RacerTemplates.h"
#include "content/ScreensBuilder.h"
#include "content/ScreensReader.h"
#include "content/ShopPreviewBuilder.h"
#include "content/SoundKit.h"
#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "economy/Shop.h"
#include "economy/SkinHolder.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/CameraFollow.h"
#include "presentation/PauseMenu.h"
#include "presentation/RaceHud.h"
#include "presentation/SettingsPanel.h"
#include "presentation/SoundManager.h"
#include "presentation/TextHolder2.h"
#include "presentation/UIManager.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/UIRect.h"
#include "platform/ui/WorldText.h"

#include <algorithm>
#include <functional>
#include <map>
#include <stdexcept>

namespace content {

using platform::GameObject;
using platform::Ref;
using platform::Scene;

namespace {

/// Everything one load of the game scene needs, made once per content.
struct SceneKit {
    // Kept beside what was made from it, both to hold the content alive and because KitFor
    // compares this pointer to decide whether the kit still fits.
    std::shared_ptr<const Content> content;
    std::shared_ptr<const SharedAssets> assets;
    GameTemplates templates;
    // One entry per backdrop row of the content, in the same order, each with its level range and
    // colour sets; GameManager receives the list on every load.
    std::vector<Halvarin::BackgroundLevelConfig> backdrops;
};

// The order matters: the templates are built from the shared assets, so the assets have to exist
// first. The backdrop rows are then turned into the level configurations GameManager uses, each
// range taking over its own list of top, middle and bottom colours.
std::shared_ptr<const SceneKit> MakeKit(const std::shared_ptr<const Content>& content) {
    auto kit = std::make_shared<SceneKit>();
    kit->content = content;
    kit->assets = MakeAssets(*content);
    kit->templates = MakeTemplates(content, kit->assets);
    for (const BackdropRow& r : content->backdrops) {
        std::vector<Halvarin::BackgroundColor> sets;
        for (const BackdropSet& b : r.colors) sets.emplace_back(b.top, b.mid, b.bot);
        kit->backdrops.emplace_back(r.minLevel, r.maxLevel, std::move(sets));
    }
    return kit;
}

// Turns an object already made by BuildScene into the camera, placing it and adding the lens and
// the follower. The follower's target is not set here, because the player may come later in the
// content; BuildScene sets it once all objects exist.
GameObject& BuildCamera(Scene& s, GameObject& o, const CameraDef& d) {
    o.tag = platform::Camera::kMainCameraTag;
    o.transform().SetLocalPosition(d.position);
    o.transform().SetLocalEulerAngles(d.euler);
    auto& cam = o.AddComponent<platform::Camera>();
    cam.fieldOfView = d.fieldOfView;
    auto& follow = o.AddComponent<CameraFollow>();
    follow.offset = d.offset;
    follow.LookAheadMargin = d.lookAheadMargin;
    follow.LookAheadMaxPull = d.lookAheadMaxPull;
    follow.LookAheadAspect = d.lookAheadAspect;
    (void)s;
    return o;
}

// Returns the material it puts on the plane, since BuildScene also hands it to GameManager as its
// Background. The three colours are stored under GameManager's own property keys, so both sides
// name them alike.
std::shared_ptr<platform::Material> BuildBackdrop(GameObject& o, const BackdropSet& b) {
    auto look = std::make_shared<platform::Material>("Backdrop", b.mid, "Gradient");
    look->SetColor(GameManager::ColorTop(), b.top);
    look->SetColor(GameManager::ColorMid(), b.mid);
    look->SetColor(GameManager::ColorBot(), b.bot);
    o.transform().SetLocalPosition({0, 10, 60});
    // The quarter turn about x stands the flat plane up behind the course, so the third number of
    // its size, 80, becomes its height rather than its depth.
    o.transform().SetLocalEulerAngles({-90, 0, 0});
    auto& m = o.AddComponent<platform::MeshRenderer>();
    m.mesh = platform::MeshKind::Plane;
    m.size = {200, 1, 80};
    m.SetMaterial(look);
    return look;
}

// The box's centre goes to the object and only its size to the mesh, so the object's origin is the
// middle of the water. BuildScene later gives this same object to the level generator.
void BuildWater(GameObject& o, const Block& w) {
    o.transform().SetLocalPosition(w.box.center);
    auto& m = o.AddComponent<platform::MeshRenderer>();
    m.mesh = platform::MeshKind::Box;
    m.size = w.box.size;
    m.SetMaterial(std::make_shared<platform::Material>("Water", w.color, "Transparent"));
}

/// A praise pop-up: "AddPts" shows its text rising above the racer for a moment, from the start each time.
std::shared_ptr<const platform::AnimatorController> PopUpController() {
    using namespace platform;
    // The track below moves the child called "Text" from height 1.6 to 2.5, a rise of 0.9, and its
    // last key lies at the same 0.6 given here. BuildPopUps has to name that child "Text" as well,
    // or the track has nothing to move; change name or length in both places.
    MomentDef d{"PopUp", "AddPts", "Text", "hidden", "rise", "popup", 0.6f, {}};
    d.extra.push_back(
        {"Text", AnimatedProperty::LocalPosition, {{0, Vec3(0, 1.6f, 0)}, {0.6f, Vec3(0, 2.5f, 0)}}});
    return MomentController(d);
}

/// The nine pooled pop-ups the praise holder takes in turn.
void BuildPopUps(Scene& s, GameObject& host, TextHolder2& holder) {
    // Made on the first call and then shared by the pop-ups of this and every later load, since
    // the controller does not depend on the scene or the content.
    static const auto controller = PopUpController();
    GameObject& pool = s.CreateObject("PopUps", &host.transform());
    for (int i = 0; i < TextHolder2::kRotation; ++i) {
        GameObject& popUp = s.CreateObject("PopUp" + std::to_string(i), &pool.transform());
        GameObject& text = s.CreateObject("Text", &popUp.transform());
        auto& label = text.AddComponent<platform::WorldText>();
        label.text = "+1";
        label.color = Color{1.0f, 0.9f, 0.3f, 1};
        // Only the text child starts switched off; the pop-up above it, which carries the
        // Animator, stays active.
        text.SetActive(false);
        auto& anim = popUp.AddComponent<platform::Animator>();
        anim.SetController(controller);
        // The holder is given the animators, not the objects, in the order they were created.
        holder.PositvePts.emplace_back(&anim);
    }
}

/// The shop's slots as buttons in the screens' grid, one cell per slot in the content's order; the axe models
/// of the preview stage under the shop's own object.
void BuildShopSlots(Scene& s, GameObject& host, Shop& shop, const ShopDef& d, GameObject& playerAxe,
                    const ScreensDef& screens, const ScreenElements& elements) {
    const ShopSlotsDef& grid = screens.slots;
    // The grid's parent has to be among the built screen elements; `at` throws if the name is
    // unknown.
    GameObject& gridObject = *elements.at(grid.parent);
    GameObject& preview = s.CreateObject("SkinPreview", &host.transform());
    shop.SkinPreview = preview;
    const int columns = grid.columns;
    for (size_t i = 0; i < d.slots.size(); ++i) {
        const ShopSlotDef& slot = d.slots[i];
        GameObject& o = s.CreateObject("Slot" + std::to_string(slot.ListNr), &gridObject.transform());
        auto& rect = o.AddComponent<platform::UIRect>();
        rect.anchorMin = rect.anchorMax = {0.5f, 1};
        rect.sizeDelta = grid.size;
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        // Slots in this row, which is fewer than `columns` only in the last one. With 7 slots in 3
        // columns, slot index 6 is in row 2 and the row holds min(3, 7 - 6) = 1.
        const int inRow = std::min<int>(columns, static_cast<int>(d.slots.size()) - row * columns);
        const float colF = static_cast<float>(col), rowF = static_cast<float>(row);
        // Centres each row about the parent's top middle, short last row included, and counts
        // downwards. With cells of 100 and gaps of 20, a full row of three lies at x = -120, 0 and
        // 120, a lone slot at x = 0, and row 1 at y = -(120 + 50) = -170.
        rect.anchoredPosition = {
            (colF - static_cast<float>(inRow - 1) * 0.5f) * (grid.size.x + grid.spacing.x),
            -(rowF * (grid.size.y + grid.spacing.y) + grid.size.y * 0.5f)};
        auto& holder = o.AddComponent<SkinHolder>();
        holder.ListNr = slot.ListNr;
        holder.Skin_Name = slot.Skin_Name;
        auto& button = o.AddComponent<platform::Image>();
        button.sprite = grid.button;
        button.color = grid.buttonColor;
        holder.SkinBtn = &button;
        holder.SkinBtnSh = &o.AddComponent<platform::DropShadow>();
        auto& tap = o.AddComponent<platform::Button>();
        tap.bindings = {"SkinHolder.SelectSkin"};
        // The tap holds a Ref and asks it again each time, so a tap after the slot is gone does
        // nothing instead of using a dead pointer.
        Ref<SkinHolder> slotRef = &holder;
        tap.onClick.push_back([slotRef] {
            if (SkinHolder* h = slotRef.Get()) h->SelectSkin();
        });
        GameObject& corners = s.CreateObject("Corners", &o.transform());
        corners.AddComponent<platform::UIRect>().Stretch();
        auto& frame = corners.AddComponent<platform::Image>();
        frame.sprite = grid.corners;
        frame.color = shop.NormalCol;
        holder.SkinBtnCorners = &frame;
        GameObject& mark = s.CreateObject("QuestionMark", &o.transform());
        auto& markRect = mark.AddComponent<platform::UIRect>();
        markRect.sizeDelta = grid.size * 0.6f;
        mark.AddComponent<platform::Image>().sprite = grid.questionMark;
        holder.QuestiMark = mark;
        GameObject& icon = s.CreateObject("Icon", &o.transform());
        auto& iconRect = icon.AddComponent<platform::UIRect>();
        iconRect.sizeDelta = grid.size * 0.75f;
        auto& iconImage = icon.AddComponent<platform::Image>();
        iconImage.sprite = grid.iconPrefix + std::to_string(slot.ListNr);
        iconImage.color = slot.color;
        // A new slot shows its question mark and hides its icon; the holder gets both objects so
        // that it can swap them.
        icon.SetActive(false);
        holder.SkinIcon = icon;
        // This list follows the content's order, unlike Axes and AxesShop below, which follow the
        // slot numbers.
        shop.skinH.emplace_back(holder);
        // Has to add exactly one child to the preview per slot, since the loop below takes child i
        // as the model of slot i.
        BuildAxeModel(s, slot, &preview.transform(), 3);
    }
    // Axes and AxesShop are indexed by slot number - 1, whatever the order of the slots in the content.
    shop.Axes.resize(d.slots.size());
    shop.AxesShop.resize(d.slots.size());
    // Maps content order to number order. If the content lists slots 2, 1, 3, then child 0 goes to
    // index 1, child 1 to index 0 and child 2 to index 2. The numbers must therefore be 1 to the
    // slot count, each used once, and the player's axe models must be in the content's order too.
    for (size_t i = 0; i < d.slots.size(); ++i) {
        const int n = d.slots[i].ListNr;
        shop.Axes[n - 1] = &playerAxe.transform().GetChild(static_cast<int>(i)).gameObject();
        shop.AxesShop[n - 1] = &preview.transform().GetChild(static_cast<int>(i)).gameObject();
    }
    // The stage starts switched off; the models under it have already been stored in AxesShop.
    preview.SetActive(false);
}

/// The pause of a race beside the screen controller, with its panel and its operations.
void AddPauseMenu(UIManager& ui, const ScreenElements& screens,
                  std::map<std::string, std::function<void()>>& operations) {
    // Sits on the UIManager's own object, so the two share one lifetime.
    auto& pause = ui.gameObject().AddComponent<PauseMenu>();
    // Gives null for an element the screens do not have, where BuildShopSlots would throw for its
    // grid parent.
    auto element = [&](const char* name) -> GameObject* {
        auto it = screens.find(name);
        return it == screens.end() ? nullptr : it->second;
    };
    pause.Panel = element("PausePanel");
    pause.RestartBtn = element("RestartBtn");
    pause.SettingsBtn = element("PauseSettingsBtn");
    // Wraps an operation so that it first checks that the menu still exists; each entry below gets
    // its own copy of the Ref.
    auto on = [ref = Ref<PauseMenu>(&pause)](auto op) {
        return [ref, op] {
            if (PauseMenu* p = ref.Get()) op(*p);
        };
    };
    // These keys are the names by which the screens' buttons call the operations, so renaming one
    // here means renaming it there as well.
    operations["PauseMenu.Pause"] = on([](PauseMenu& p) { p.Pause(); });
    operations["PauseMenu.Resume"] = on([](PauseMenu& p) { p.Resume(); });
    operations["PauseMenu.Restart"] = on([](PauseMenu& p) { p.Restart(); });
    operations["PauseMenu.OpenSettings"] = on([](PauseMenu& p) { p.OpenSettings(); });
    operations["PauseMenu.AfterSettings"] = on([](PauseMenu& p) { p.AfterSettings(); });
}

/// A button's call of an operation of the settings panel, while the panel is there.
std::function<void()> OnSettings(Ref<SettingsPanel> panel, void (SettingsPanel::*op)()) {
    return [panel, op] {
        if (SettingsPanel* p = panel.Get()) (p->*op)();
    };
}

// The checked content gives each of these exactly once; a miss is a fault of the builder, and says so.
template <class T>
T& Required(GameObject* host, const char* what) {
    // A null host counts as a miss too. That covers `player`, which stays null when no object of
    // the content is built as "player".
    T* c = host ? host->GetComponent<T>() : nullptr;
    if (!c) throw std::logic_error(std::string("game scene: no ") + what + " was built");
    return *c;
}

// Works in three stages that must keep their order: create everything, connect it by pointer, then
// bind the buttons and fill the generator. The maps are local to one load, so nothing found in an
// earlier scene is carried over, and the kit is only read.
void BuildScene(Scene& s, const SceneKit& kit) {
    const Content& c = *kit.content;
    std::map<std::string, GameObject*> objects;
    std::map<std::string, GameObject*> hostOf;  // component name -> object
    GameObject* player = nullptr;
    GameObject* camera = nullptr;
    GameObject* water = nullptr;
    std::shared_ptr<platform::Material> backdrop;
    ScreenElements screens;

    // Objects and components in the content's creation order; references are wired afterwards, still before
    // any creation step runs.
    for (const SceneObjectDef& d : c.scene.objects) {
        // A parent has to be listed before its children, because only objects already made can be
        // found; otherwise `at` throws.
        platform::Transform* parent = d.parent.empty() ? nullptr : &objects.at(d.parent)->transform();
        GameObject* o = nullptr;
        if (d.build == "player") {
            o = &BuildPlayer(s, c, *kit.assets);
            // BuildPlayer takes no parent, so the finished player is attached afterwards.
            if (parent) o->transform().SetParent(parent, true);
            player = o;
        } else {
            o = &s.CreateObject(d.name, parent);
            if (d.build == "camera") camera = &BuildCamera(s, *o, c.scene.camera);
            if (d.build == "water") {
                BuildWater(*o, c.scene.water);
                water = o;
            }
            if (d.build == "backdrop") backdrop = BuildBackdrop(*o, c.scene.backdrop);
        }
        // Needed for the player, whose builder is not given the content's name; the other objects
        // already carry it.
        o->name = d.name;
        objects[d.name] = o;
        for (const std::string& comp : d.components) {
            // Recorded for every listed name, so a name given on two objects would lead to the
            // later one. The wiring below finds its components through this map.
            hostOf[comp] = o;
            if (comp == "GameManager")
                o->AddComponent<GameManager>();
            else if (comp == "ServicesManager")
                o->AddComponent<Halvarin::ServicesManager>();
            else if (comp == "CoinManager")
                o->AddComponent<CoinManager>().initialCurrency = c.shop.initialCurrency;
            else if (comp == "RewardCoinManager")
                o->AddComponent<RewardCoinManager>();
            else if (comp == "SoundManager") {
                // The source is added first because the sound manager is pointed at it.
                auto& source = o->AddComponent<platform::AudioSource>();
                auto& sound = o->AddComponent<Halvarin::SoundManager>();
                sound.sfxSource = &source;
                GiveSounds(sound, Sounds());
            } else if (comp == "UIManager") {
                o->AddComponent<UIManager>();
                // The screens are made together with the UIManager, and the wiring after the loop
                // looks up its elements in this result.
                screens = BuildScreens(s, *o, c.screens);
            } else if (comp == "Shop")
                o->AddComponent<Shop>();
            else if (comp == "TextHolder2")
                BuildPopUps(s, *o, o->AddComponent<TextHolder2>());
            else if (comp == "LevelGenerator")
                o->AddComponent<LevelGenerator>();
            else if (comp == "Analytics")
                o->AddComponent<Analytics>();
            else if (comp == "AttributionStarter")
                o->AddComponent<AttributionStarter>();
        }
        // Switched off last, once its components are on. Later entries can still be placed under
        // it, as `objects` keeps the pointer.
        if (!d.active) o->SetActive(false);
    }

    // Two checks in one: `hostOf.at` throws when the content lists no such component, and Required
    // throws when the object does not carry it.
    auto* gm = &Required<GameManager>(hostOf.at("GameManager"), "GameManager");
    auto* ui = &Required<UIManager>(hostOf.at("UIManager"), "UIManager");
    auto* shop = &Required<Shop>(hostOf.at("Shop"), "Shop");
    auto* gen = &Required<LevelGenerator>(hostOf.at("LevelGenerator"), "LevelGenerator");
    auto* services = &Required<Halvarin::ServicesManager>(hostOf.at("ServicesManager"), "ServicesManager");
    auto* pl = &Required<Player>(player, "Player");
    GameObject& registry = services->gameObject();
    // The three services are looked up from the registry's object downwards, so the content has to
    // place them there. They do not go through Required and may be null, which the coin and music
    // taps below allow for.
    services->coinManager = registry.GetComponentInChildren<CoinManager>(true);
    services->rewardCoinManager = registry.GetComponentInChildren<RewardCoinManager>(true);
    services->soundManager = registry.GetComponentInChildren<Halvarin::SoundManager>(true);

    gm->player = pl;
    // Relies on the content having an object built as "camera"; the follower and the HUD use the
    // same one.
    gm->Cam = camera->GetComponent<platform::Camera>();
    gm->backgroundLevelConfigs = kit.backdrops;
    gm->Background = backdrop;
    gm->levelGenerator = gen;
    gm->uIManager = ui;

    ui->player = pl;
    // The praise pop-ups are optional: without a TextHolder2 in the content this step is skipped.
    if (auto it = hostOf.find("TextHolder2"); it != hostOf.end())
        it->second->GetComponent<TextHolder2>()->playerSC = pl;
    ui->levelGenerator = gen;

    pl->LevelGenerator = gen;
    pl->cam = camera->GetComponent<CameraFollow>();
    camera->GetComponent<CameraFollow>()->target = player;

    WireUIManager(*ui, screens, c.screens);
    WireShop(*shop, screens, c.screens);
    Ref<SettingsPanel> settings = &BuildSettingsPanel(screens, c.screens);
    auto& hud = ui->gameObject().AddComponent<RaceHud>();
    hud.player = pl;
    hud.levelGenerator = gen;
    hud.camera = camera->GetComponent<platform::Camera>();
    WireRaceHud(hud, screens, c.screens);
    ui->shopControler = shop;
    // Comes before the preview, since this call creates the SkinPreview object that the next line
    // dereferences. It also reads the player's axe, so the player has to be built by now.
    BuildShopSlots(s, *hostOf.at("Shop"), *shop, c.shop, *pl->Axe, c.screens, screens);
    BuildShopPreview(s, *ui->AxePreview, *shop, *shop->SkinPreview);
    Ref<UIManager> uiRef = ui;
    Ref<GameManager> gmRef = gm;
    // Turns a UIManager method into a tap handler that does nothing once that manager is gone.
    auto onUi = [uiRef](void (UIManager::*op)()) {
        return [uiRef, op] {
            if (UIManager* u = uiRef.Get()) (u->*op)();
        };
    };
    // Maps operation names to their handlers. The handlers here hold references to this load's
    // objects, so the table is rebuilt with each scene.
    std::map<std::string, std::function<void()>> operations = {
        {"UIManager.StartGame", onUi(&UIManager::StartGame)},
        {"UIManager.SettingsEnable", onUi(&UIManager::SettingsEnable)},
        {"UIManager.SettingsDisable", onUi(&UIManager::SettingsDisable)},
        {"UIManager.ShopEnable", onUi(&UIManager::ShopEnable)},
        {"UIManager.ShopDisable", onUi(&UIManager::ShopDisable)},
        {"UIManager.ToggleSFX", onUi(&UIManager::ToggleSFX)},
        {"UIManager.ClaimCoinsBtn", onUi(&UIManager::ClaimCoinsBtn)},
        {"UIManager.PlayerMoneyAdd", onUi(&UIManager::PlayerMoneyAdd)},
        {"SettingsPanel.ToggleFullscreen", OnSettings(settings, &SettingsPanel::ToggleFullscreen)},
        {"SettingsPanel.VolumeUp", OnSettings(settings, &SettingsPanel::VolumeUp)},
        {"SettingsPanel.VolumeDown", OnSettings(settings, &SettingsPanel::VolumeDown)},
        {"SettingsPanel.AskReset", OnSettings(settings, &SettingsPanel::AskReset)},
        {"SettingsPanel.CancelReset", OnSettings(settings, &SettingsPanel::CancelReset)},
        {"SettingsPanel.ResetProgress", OnSettings(settings, &SettingsPanel::ResetProgress)},
        {"GameManager.Reload",
         [gmRef] {
             if (GameManager* g = gmRef.Get()) g->Reload();
         }},
        {"Shop.BuySkin",
         [shopRef = Ref<Shop>(shop)] {
             if (Shop* sh = shopRef.Get()) sh->BuySkin();
         }},
    };
    // The registry of the first load serves every later one: its store is looked up at the tap.
    auto onCoins = [](void (CoinManager::*op)()) {
        return [op] {
            Halvarin::ServicesManager* current = Halvarin::ServicesManager::Instance();
            // With no registry, or a registry without a store, the tap has no effect.
            if (CoinManager* m = current ? current->CoinManager() : nullptr) (m->*op)();
        };
    };
    // Adds its five entries to the same table, so it has to run before the check below.
    AddPauseMenu(*ui, screens, operations);
    operations["CoinManager.AddRewardedCurrency"] = onCoins(&CoinManager::AddRewardedCurrency);
    operations["CoinManager.DoubleCollectedCurrency"] = onCoins(&CoinManager::DoubleCollectedCurrency);
    operations["CoinManager.ResetCollectedCurrency"] = onCoins(&CoinManager::ResetCollectedCurrency);
    operations["SoundManager.ToggleMusic"] = [] {
        Halvarin::ServicesManager* current = Halvarin::ServicesManager::Instance();
        if (Halvarin::SoundManager* m = current ? current->SoundManager() : nullptr) m->ToggleMusic();
    };
    // Checks every operation the screens may name, so a forgotten handler stops the load at once
    // instead of leaving a button that fails when tapped. Extra entries in the table do no harm.
    for (const std::string& op : ScreenOperations())
        if (!operations.count(op)) throw std::logic_error("the screens' operation " + op + " has no binding");
    BindButtons(screens, c.screens, operations);

    // The generator only receives its inputs here; no level is generated in this function. The kit
    // is const, so these assignments copy from it and leave it whole for the next load.
    gen->testingLevel = c.scene.testingLevel;
    gen->Water = water;
    gen->Trees = kit.templates.trees;
    gen->Maps = kit.templates.maps;
    gen->Floor2Map = kit.templates.floor2;
    gen->Floor3Map = kit.templates.floor3;
    gen->Enemies = kit.templates.enemies;
    gen->stairs = kit.templates.stairs;
    gen->WinnerPodium = kit.templates.podium;
    gen->listLevelConfig = kit.content->levels;
}

// The kit of the content last registered, kept for the process: a run that plays every race on a fresh scene
// builds its templates, controllers and sounds once, like the reloads of one scene do.
std::shared_ptr<const SceneKit> KitFor(const std::shared_ptr<const Content>& content) {
    // Compares the pointer, not the contents: an equal Content held by another pointer gets a new
    // kit. Only one is remembered, so registering A, B and A again builds three kits. A replaced
    // kit lives on as long as a scene's callback still holds it.
    static std::shared_ptr<const SceneKit> last;
    if (!last || last->content != content) last = MakeKit(content);
    return last;
}

}  // namespace

void RegisterGameScene(Scene& scene, const std::shared_ptr<const Content>& content) {
    // Set once at registration, ahead of any build, and not repeated by a reload.
    GameLayers::Apply();
    std::shared_ptr<const SceneKit> kit = KitFor(content);
    // The callback shares ownership of the kit, and through it of the content, so both last as
    // long as the scene can still be reloaded, even if the caller drops its own pointer.
    scene.RegisterScene(kGameScene, [kit](Scene& s) { BuildScene(s, *kit); });
}

}  // namespace content
