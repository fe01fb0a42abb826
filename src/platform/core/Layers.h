#pragma once
#include <string>
#include <string_view>

namespace platform {

/// The 32 named object layers. Layer 0 is "Default"; the game names the others at start-up.
class Layers {
public:
    static constexpr int kCount = 32;
    static void Define(int index, std::string_view name);
    /// The index of a named layer, or -1.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int index);
};

}  // namespace platform
