/*
 * Hands callers the display last set, or one that lives only in memory while the pointer is null.
 */
#include "platform/services/Display.h"

namespace platform {
namespace {

/// Remembers the switch and shows nothing.
class RememberedDisplay : public Display {
public:
    bool Fullscreen() const override { return m_fullscreen; }
    void SetFullscreen(bool on) override { m_fullscreen = on; }

private:
    bool m_fullscreen = false;
};

Display* g_current = nullptr;

}  // namespace

Display& Display::Current() { return g_current ? *g_current : StandIn(); }

void Display::SetCurrent(Display* display) { g_current = display; }

Display& Display::StandIn() {
    // Built on first use and then kept, so its switch survives setting another display and
    // returning to null.
    static RememberedDisplay standIn;
    return standIn;
}

}  // namespace platform
