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
    /// Half the width of the way up at the top, its rails included: the opening it needs in the edge of the
    /// floor it arrives at.
    float OpeningHalfWidth = 0;
};
