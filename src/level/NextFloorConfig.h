#pragma once
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

#include <cstdint>
#include <vector>

/// The spawn points of an upper-floor template (floor 2 or floor 3).
class NextFloorConfig : public platform::Component {
public:
    int32_t FloorNr = 0;
    std::vector<platform::Ref<platform::GameObject>> TreeSpawnFloor2Pos;
    std::vector<platform::Ref<platform::GameObject>> StairSpawnFloor2Pos;
    /// The near edge of its ground, where the stairs from below arrive (local): its z and its ends in x.
    float NearEdgeZ = 0;
    float NearEdgeMinX = 0;
    float NearEdgeMaxX = 0;
};
