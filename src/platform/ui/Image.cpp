/*
 * Guards the fill amount: NaN is logged and dropped before the clamp, so m_fillAmount keeps its
 * range; 1.5 becomes 1.
 */
#include "platform/ui/Image.h"

#include "platform/core/Log.h"

#include <cmath>

namespace platform {

void Image::SetFillAmount(float amount) {
    if (std::isnan(amount)) {
        Log::Error("image on '" + gameObject().name + "': fill amount is not a number; it stays at " +
                   std::to_string(m_fillAmount));
        return;
    }
    m_fillAmount = math::Clamp01(amount);
}

}  // namespace platform
