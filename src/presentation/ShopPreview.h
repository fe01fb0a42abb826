#pragma once
#include "platform/core/Component.h"
#include "platform/ui/Image.h"

#include <vector>

class Shop;

/// The shop's preview box: the equipped axe turns on its stage; while a spin runs it shows the axe of the
/// slot the spin is at; when the spin stops, the won axe pops up and a burst of stars flies out of the box.
/// Sits on the preview box, so it only works while the shop is open.
class ShopPreview : public platform::Component {
public:
    static constexpr float TurnSpeed = 80;      // degrees a second
    static constexpr float PopSeconds = 0.45f;  // the won axe grows and settles back
    static constexpr float PopScale = 0.3f;     // of its size, added at the top of the pop
    static constexpr float BurstSeconds = 0.7f;
    static constexpr float BurstReach = 190;  // canvas units the stars fly from the box's middle

    platform::Ref<Shop> shop;
    platform::Ref<platform::GameObject> stage;          // holds the preview axes; turned and popped
    std::vector<platform::Ref<platform::Image>> Burst;  // the stars, hidden until a spin stops

    void OnEnable() override;
    void Update() override;

    /// Seconds since the last reveal began; below 0 while none runs.
    float RevealTime() const { return m_reveal; }

private:
    /// Shows exactly the preview axe of slot `slotNr` (1 on).
    void ShowOnly(int slotNr) const;
    void StepReveal(float dt);

    bool m_spinning = false;
    float m_angle = 0;
    float m_reveal = -1;
};
