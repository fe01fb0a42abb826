#pragma once
#include "content/ScreensContent.h"

#include "platform/core/GameObject.h"

#include <functional>
#include <map>
#include <string>

namespace platform {
class Scene;
}
class RaceHud;
class SettingsPanel;
class Shop;
class UIManager;

namespace content {

/// The elements of the screens by name, as built.
using ScreenElements = std::map<std::string, platform::GameObject*>;

/// Makes the canvas and every element of the screens under `canvas`, in the file's order, with their layout,
/// panels, images, shadows, labels and (still unbound) buttons.
ScreenElements BuildScreens(platform::Scene& scene, platform::GameObject& canvas, const ScreensDef& d);

/// Binds every button to its operations by name; `operations` must hold every name the screens use.
void BindButtons(const ScreenElements& elements, const ScreensDef& d,
                 const std::map<std::string, std::function<void()>>& operations);

/// Sets the screen controller's element fields, colours, marker sprite and emoji lists.
void WireUIManager(UIManager& ui, const ScreenElements& elements, const ScreensDef& d);

/// Sets the race HUD's element fields.
void WireRaceHud(RaceHud& hud, const ScreenElements& elements, const ScreensDef& d);

/// Sets the shop's label, marker and refusal animation, and its colours.
void WireShop(Shop& shop, const ScreenElements& elements, const ScreensDef& d);
/// Puts the settings panel's component on its element and wires it.
SettingsPanel& BuildSettingsPanel(const ScreenElements& elements, const ScreensDef& d);

}  // namespace content
