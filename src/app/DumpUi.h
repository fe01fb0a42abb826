#pragma once
#include <nlohmann/json.hpp>

namespace platform {
class Scene;
}

namespace app {

/// Every UI element of the scene in drawing order: name, path, parent path, whether it is shown with all its
/// parents, its rectangle in pixels on a screen of that size (x and y of the upper-left corner from the top
/// left of the screen, as a pointer reports them), and where it has them its text, font, text size, colours,
/// sprite, fill amount and button operations.
nlohmann::ordered_json UiTree(const platform::Scene& scene, float screenWidth, float screenHeight);

}  // namespace app
