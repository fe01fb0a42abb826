#pragma once
#include "economy/Shop.h"
#include "presentation/RaceHud.h"
#include "presentation/SettingsPanel.h"
#include "presentation/UIManager.h"

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

#include <variant>
#include <vector>

namespace content {

/// A field of a screen component that the screens file wires to an element: the element itself, or its
/// label, image, drop shadow or animation controller.
template <class Owner>
using ElementMember =
    std::variant<platform::Ref<platform::GameObject> Owner::*, platform::Ref<platform::Label> Owner::*,
                 platform::Ref<platform::Image> Owner::*, platform::Ref<platform::DropShadow> Owner::*,
                 platform::Ref<platform::Animator> Owner::*>;

template <class Owner>
struct ElementField {
    const char* name;
    ElementMember<Owner> member;
};

template <class Owner>
struct ColorField {
    const char* name;
    platform::Color Owner::*member;
};

/// What an element must carry for the field: 0 nothing (the element itself; an animation controller is
/// added), 1 a label, 2 an image, 3 a drop shadow.
template <class Owner>
int NeededPart(const ElementMember<Owner>& m) {
    return m.index() == 4 ? 0 : static_cast<int>(m.index());
}

/// Every element field and colour of the screen controller and of the shop that the screens file must give.
const std::vector<ElementField<UIManager>>& UIManagerElementFields();
const std::vector<ColorField<UIManager>>& UIManagerColorFields();
const std::vector<ElementField<Shop>>& ShopElementFields();
const std::vector<ColorField<Shop>>& ShopColorFields();
const std::vector<ElementField<RaceHud>>& RaceHudElementFields();
const std::vector<ColorField<RaceHud>>& RaceHudColorFields();
const std::vector<ElementField<SettingsPanel>>& SettingsPanelElementFields();

}  // namespace content
