/*
 * Runs a click's operations from a copy, so one that edits onClick cannot invalidate the loop.
 */
#include "platform/ui/Button.h"

namespace platform {

bool Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return false;
    std::vector<std::function<void()>> operations = onClick;
    for (auto& operation : operations)
        if (operation) operation();
    return true;
}

}  // namespace platform
