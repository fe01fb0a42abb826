#include "presentation/ShopPreview.h"

#include "economy/Shop.h"

#include "platform/core/Math.h"
#include "platform/core/Time.h"
#include "platform/ui/UIRect.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.14159265f;

}  // namespace

void ShopPreview::OnEnable() {
    // A spin that ended while the shop was closed is not revealed later; one still running is picked up.
    m_spinning = false;
    m_reveal = -1;
    for (auto& star : Burst)
        if (star) star->gameObject().SetActive(false);
    if (stage) stage->transform().SetLocalScale(platform::Vec3(1));
    if (shop && !shop->SpinActive) ShowOnly(shop->CurrentSkinNr + 1);
}

void ShopPreview::ShowOnly(int slotNr) const {
    if (!shop) return;
    for (size_t i = 0; i < shop->AxesShop.size(); ++i)
        if (platform::GameObject* axe = shop->AxesShop[i].Get())
            axe->SetActive(static_cast<int>(i) + 1 == slotNr);
}

void ShopPreview::Update() {
    const float dt = platform::Time::deltaTime();
    if (stage) {
        m_angle = std::fmod(m_angle + TurnSpeed * dt, 360.0f);
        stage->transform().SetLocalEulerAngles({0, m_angle, 0});
    }
    if (!shop) return;
    const auto at = static_cast<size_t>(std::max(0, shop->LockC));
    if (shop->SpinActive && at < shop->lockedSkinsList.size()) {
        ShowOnly(shop->lockedSkinsList[at]);
        m_spinning = true;
    } else if (m_spinning) {
        // The spin has stopped on the won skin, which is equipped now.
        m_spinning = false;
        ShowOnly(shop->CurrentSkinNr + 1);
        m_reveal = 0;
    }
    StepReveal(dt);
}

void ShopPreview::StepReveal(float dt) {
    if (m_reveal < 0) return;
    m_reveal += dt;
    const float pop = std::clamp(m_reveal / PopSeconds, 0.0f, 1.0f);
    // Up to its full pop in the first quarter, then settling back to its size.
    if (stage)
        stage->transform().SetLocalScale(platform::Vec3(1 + PopScale * std::sin(kPi * std::sqrt(pop))));
    const float burst = m_reveal / BurstSeconds;
    const size_t count = Burst.size();
    for (size_t i = 0; i < count; ++i) {
        platform::Image* star = Burst[i].Get();
        if (!star) continue;
        star->gameObject().SetActive(burst < 1);
        if (burst >= 1) continue;
        const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(count);
        const float reach = BurstReach * (1 - (1 - burst) * (1 - burst));  // eased out
        if (auto* rect = star->gameObject().GetComponent<platform::UIRect>())
            rect->anchoredPosition = {std::cos(angle) * reach, std::sin(angle) * reach};
        star->color.a = 1 - burst * burst;
    }
    if (burst >= 1 && pop >= 1) {
        m_reveal = -1;
        if (stage) stage->transform().SetLocalScale(platform::Vec3(1));
    }
}
