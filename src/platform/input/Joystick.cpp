#include "platform/input/Joystick.h"

#include <cmath>

namespace platform {
namespace {

Joystick* g_current = nullptr;

float Snapped(float value) {
    if (std::fabs(value) < Joystick::SnapDeadZone) return 0;
    return value > 0 ? 1.0f : -1.0f;
}

}  // namespace

Joystick& Joystick::Current() {
    static Joystick builtIn;
    return g_current ? *g_current : builtIn;
}

void Joystick::SetCurrent(Joystick* joystick) { g_current = joystick; }

float Joystick::Horizontal() const { return SnapX ? Snapped(m_x) : m_x; }

float Joystick::Vertical() const { return SnapY ? Snapped(m_y) : m_y; }

void Joystick::SetRaw(float x, float y) {
    if (std::isnan(x)) x = 0;
    if (std::isnan(y)) y = 0;
    // An infinite push points along its own axis only; a finite partner is negligible beside it.
    if (std::isinf(x) || std::isinf(y)) {
        x = std::isinf(x) ? std::copysign(1.0f, x) : 0.0f;
        y = std::isinf(y) ? std::copysign(1.0f, y) : 0.0f;
    }
    // In double, where the squares cannot overflow: the same bits on every machine, unlike a library hypot.
    float length = static_cast<float>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    if (length > 1.0f) {
        x /= length;
        y /= length;
    }
    m_x = x;
    m_y = y;
}

}  // namespace platform
