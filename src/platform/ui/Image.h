#pragma once
#include "platform/core/Component.h"

#include <string>

namespace platform {

enum class ImageType {
    Simple,  // the whole sprite
    Filled,  // the part given by the fill amount
};

enum class FillMethod {
    Horizontal,  // from the left
    Vertical,    // from the bottom
    Radial360,   // clockwise from the top
};

/// A tinted sprite drawn in its object's UIRect.
class Image : public Component {
public:
    Color color{1, 1, 1, 1};
    /// Name of a sprite the renderer knows; empty draws a plain rectangle in the colour.
    std::string sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;

    /// 0..1, the drawn share of a Filled image.
    float fillAmount() const { return m_fillAmount; }
    /// Clamps to 0..1; a value that is not a number is reported and changes nothing.
    void SetFillAmount(float amount);

private:
    float m_fillAmount = 1;
};

}  // namespace platform
