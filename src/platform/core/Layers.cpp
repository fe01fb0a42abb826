/*
 * Keeps one table of layer names, made on first use and indexed by layer number.
 */
#include "platform/core/Layers.h"

#include <array>

namespace platform {
namespace {
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        return n;
    }();
    return names;
}
const std::string kNone;
}  // namespace

void Layers::Define(int index, std::string_view name) {
    // An index outside 0..31 is ignored; a repeated one replaces the name.
    if (index >= 0 && index < kCount) Names()[static_cast<size_t>(index)] = std::string(name);
}

int Layers::NameToLayer(std::string_view name) {
    auto& names = Names();
    // Unnamed layers are skipped, so an empty name gives -1; of equal names the lowest index wins.
    for (int i = 0; i < kCount; ++i)
        if (!names[static_cast<size_t>(i)].empty() && names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int index) {
    if (index < 0 || index >= kCount) return kNone;
    return Names()[static_cast<size_t>(index)];
}

}  // namespace platform
