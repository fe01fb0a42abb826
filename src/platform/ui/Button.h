#pragma once
#include "platform/core/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace platform {

/// A tappable widget bound to operations by the content. The front end hit-tests its UIRect and calls Click.
class Button : public Component {
public:
    bool interactable = true;
    /// Run in order on every accepted click.
    std::vector<std::function<void()>> onClick;
    /// Names of the bound operations, in the order of onClick, for tools that show a screen.
    std::vector<std::string> bindings;

    /// Runs the bound operations when the button is shown in the scene, switched on and interactable;
    /// otherwise does nothing. Returns whether they ran. An operation may hide the button or bind more
    /// operations: the click runs the list as it was when it began.
    bool Click();
};

}  // namespace platform
