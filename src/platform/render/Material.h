#pragma once
#include "platform/core/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// A shared look, held by std::shared_ptr: renderers that show the same material hold the same object, and
/// that object is its identity (a step belongs to the racer whose material it shows). Copying makes a new
/// material with the same values.
class Material {
public:
    /// The main colour.
    static constexpr std::string_view kColor = "_Color";

    explicit Material(std::string name = "Material", Color color = {1, 1, 1, 1}, std::string shader = "Lit");
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    /// Property id of a name: 32-bit FNV-1a, the same in every process. Also remembers the name for the
    /// renderer (PropertyName).
    static int PropertyToID(std::string_view propertyName);
    /// The name an id was made from, or empty when no PropertyToID call has made it.
    static std::string_view PropertyName(int id);

    std::string name;
    /// How the renderer draws it ("Lit", "Unlit", "Transparent", "Gradient"); the renderer decides what each
    /// name means.
    std::string shader;

    void SetColor(int id, Color value);
    void SetColor(std::string_view propertyName, Color value);
    /// Clear (0, 0, 0, 0) for a property the material does not have.
    Color GetColor(int id) const;
    Color GetColor(std::string_view propertyName) const;
    bool HasProperty(int id) const;
    bool HasProperty(std::string_view propertyName) const;

    Color color() const { return GetColor(MainColorId()); }
    void SetColor(Color value) { SetColor(MainColorId(), value); }

    struct Property {
        int id;
        Color value;
    };
    /// In the order they were first set.
    const std::vector<Property>& properties() const { return m_properties; }
    /// Changes on every write; lets the renderer skip unchanged materials.
    uint64_t Version() const { return m_version; }

private:
    static int MainColorId();

    std::vector<Property> m_properties;
    uint64_t m_version = 0;
};

}  // namespace platform
