#pragma once
#include "platform/core/Component.h"

#include <cstdint>

class StairManager;

/// The trigger volume of one step.
class StairLogSC : public platform::Component {
public:
    static constexpr const char* Player = "PlCol";
    static constexpr const char* enemy = "EnCol";

    int32_t StairNr = 0;  // the step's index in its stair's StairsN
    platform::Ref<::StairManager> StairManager;

    void OnTriggerEnter(platform::Collider& other) override;
};
