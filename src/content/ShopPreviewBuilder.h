#pragma once

namespace platform {
class GameObject;
class Scene;
}  // namespace platform
class Shop;

namespace content {

/// The shop's preview box as a 3D stage: `stage` (the preview axes) drawn turning inside `box`, the spin's
/// slot shown as it goes, and the burst of stars for the won skin.
void BuildShopPreview(platform::Scene& scene, platform::GameObject& box, Shop& shop,
                      platform::GameObject& stage);

}  // namespace content
