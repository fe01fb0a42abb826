#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <vector>

class NextFloorConfig;

/// The spawn data of a first-floor map template.
class MapConfig : public platform::Component {
public:
    std::vector<platform::Vec3> TreeSpawnPos;   // world x and z of each floor-1 tree
    std::vector<platform::Vec3> EnemySpawnPos;  // world position of AI racer k
    std::vector<platform::Vec3> StairSpawnPos;  // floor-1 stairs, relative to the map object
    platform::Ref<NextFloorConfig> Floor2Con;   // written by the generator
    platform::Ref<NextFloorConfig> Floor3Con;   // written by the generator on three-floor courses
};
