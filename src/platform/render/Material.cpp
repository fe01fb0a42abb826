/*
 * Stores a material's colours as a short list searched by property id, where the id is a hash of
 * the property name. Calls that take a name hash it through PropertyToID, which also records it in
 * a process-wide table for PropertyName to read back. The constructor sets the main colour, so a
 * new material has that property from the start.
 */
#include "platform/render/Material.h"

#include <unordered_map>

namespace platform {
namespace {

std::unordered_map<int, std::string>& Names() {
    static std::unordered_map<int, std::string> names;
    return names;
}

uint64_t g_version = 0;

}  // namespace

Material::Material(std::string materialName, Color color, std::string shaderName)
    : name(std::move(materialName)), shader(std::move(shaderName)) {
    SetColor(color);
}

int Material::PropertyToID(std::string_view propertyName) {
    uint32_t h = 2166136261u;
    for (char c : propertyName) {
        // The cast keeps a byte above 127 from being sign-extended into the upper bits of the
        // hash.
        h ^= static_cast<uint8_t>(c);
        h *= 16777619u;
    }
    int id = static_cast<int>(h);
    // An id already in the table keeps its first name.
    Names().try_emplace(id, propertyName);
    return id;
}

std::string_view Material::PropertyName(int id) {
    auto it = Names().find(id);
    return it == Names().end() ? std::string_view() : std::string_view(it->second);
}

int Material::MainColorId() {
    static const int id = PropertyToID(kColor);
    return id;
}

void Material::SetColor(int id, Color value) {
    // One counter for every material, so a version seen once never comes back.
    m_version = ++g_version;
    // A second write to an id replaces its value in place, so ids stay unique.
    for (Property& p : m_properties)
        if (p.id == id) {
            p.value = value;
            return;
        }
    m_properties.push_back({id, value});
}

void Material::SetColor(std::string_view propertyName, Color value) {
    SetColor(PropertyToID(propertyName), value);
}

Color Material::GetColor(int id) const {
    for (const Property& p : m_properties)
        if (p.id == id) return p.value;
    return {0, 0, 0, 0};
}

Color Material::GetColor(std::string_view propertyName) const { return GetColor(PropertyToID(propertyName)); }

bool Material::HasProperty(int id) const {
    for (const Property& p : m_properties)
        if (p.id == id) return true;
    return false;
}

bool Material::HasProperty(std::string_view propertyName) const {
    return HasProperty(PropertyToID(propertyName));
}

}  // namespace platform
