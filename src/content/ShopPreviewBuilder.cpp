#include "content/ShopPreviewBuilder.h"

#include "economy/Shop.h"
#include "presentation/ShopPreview.h"

#include "platform/core/Scene.h"
#include "platform/ui/Image.h"
#include "platform/ui/ModelView.h"
#include "platform/ui/UIRect.h"

#include <string>

namespace content {
namespace {

constexpr int kBurstStars = 12;
constexpr float kStarSize = 34;  // canvas units

}  // namespace

void BuildShopPreview(platform::Scene& scene, platform::GameObject& box, Shop& shop,
                      platform::GameObject& stage) {
    auto& view = box.AddComponent<platform::ModelView>();
    view.model = &stage;
    // The axe stands about 1.7 units tall at the stage's middle, seen a little from above, with room for
    // the pop of a won skin.
    view.eye = {0, 0.7f, 4.4f};
    view.lookAt = {0, 0.05f, 0};
    view.fieldOfView = 30;
    auto& preview = box.AddComponent<ShopPreview>();
    preview.shop = &shop;
    preview.stage = &stage;
    for (int i = 0; i < kBurstStars; ++i) {
        platform::GameObject& star = scene.CreateObject("BurstStar" + std::to_string(i), &box.transform());
        auto& rect = star.AddComponent<platform::UIRect>();
        rect.sizeDelta = {kStarSize, kStarSize};
        auto& image = star.AddComponent<platform::Image>();
        image.sprite = "star";
        image.color = {1.0f, 0.85f, 0.2f, 1};
        star.SetActive(false);
        preview.Burst.emplace_back(&image);
    }
}

}  // namespace content
