#pragma once
#include "platform/core/Component.h"

class StairManager;

/// A placed stair with its anchor points.
class StairHolder : public platform::Component {
public:
    platform::Ref<::StairManager> StairManager;
    platform::Ref<platform::GameObject> StairStartPos;  // foot of the stair
    platform::Ref<platform::GameObject> StairEndPos;    // top end of the stair
    platform::Ref<platform::GameObject> NextFlorPos;    // where the next floor begins
};
