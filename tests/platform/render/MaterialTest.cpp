/*
 * Checks materials as sets of colours keyed by hashed property names, and renderers as holders of
 * shared materials in numbered slots. A name becomes an integer id, and the same colour can be
 * written or read through either. Materials are held by shared_ptr, so a change made through one
 * renderer shows in another that holds the same object. The slot test also goes through the shared
 * Log, which it clears first and sets echoing again at the end.
 */
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include <memory>

using namespace platform;

TEST(Material, PropertyIdsAreFnv1aOfTheNameAndRememberTheName) {
    struct Case {
        const char* name;
        uint32_t hash;
    };
    for (Case c : {Case{"", 0x811c9dc5u}, Case{"a", 0xe40c292cu}, Case{"foobar", 0xbf9cf968u}}) {
        SCOPED_TRACE(c.name);
        // Ids are signed, so a hash with its top bit set comes out negative: 0xe40c292c for "a"
        // becomes -468965076. Compare ids for equality and do not treat negative ones as invalid.
        EXPECT_EQ(Material::PropertyToID(c.name), static_cast<int>(c.hash));
    }
    int top = Material::PropertyToID("_ColorTop");
    EXPECT_EQ(Material::PropertyName(top), "_ColorTop");
    EXPECT_NE(top, Material::PropertyToID("_ColorMid"));
    // An id that was not obtained from a name has no name to give back, so the lookup yields empty
    // text.
    EXPECT_TRUE(Material::PropertyName(Material::PropertyToID("x") + 1).empty());
}

TEST(Material, NamedColoursReadBackThroughNameOrId) {
    // The id depends on the name alone, so it can be worked out once and kept for use with any
    // material.
    static const int top = Material::PropertyToID("_ColorTop");
    Material backdrop("Background", {1, 1, 1, 1}, "Gradient");
    EXPECT_FALSE(backdrop.HasProperty(top));
    EXPECT_EQ(backdrop.GetColor(top), (Color{0, 0, 0, 0})) << "a missing property reads clear";

    backdrop.SetColor(top, {0.1f, 0.2f, 0.3f, 1});
    backdrop.SetColor("_ColorBot", {0, 0, 1, 1});
    EXPECT_TRUE(backdrop.HasProperty("_ColorTop"));
    EXPECT_EQ(backdrop.GetColor("_ColorTop"), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(backdrop.GetColor(Material::PropertyToID("_ColorBot")), (Color{0, 0, 1, 1}));
    // This write replaces the value already held for the id. Counting the constructor's main
    // colour there have been four writes but only three properties.
    backdrop.SetColor(top, {1, 0, 0, 1});
    EXPECT_EQ(backdrop.GetColor(top), (Color{1, 0, 0, 1}));
    // Main colour first, then the properties in the order they were first set; a rewrite adds none.
    ASSERT_EQ(backdrop.properties().size(), 3u);
    EXPECT_EQ(backdrop.properties()[1].id, top);
}

TEST(Material, MainColourIsTheColorProperty) {
    Material m("Red", {1, 0, 0, 1});
    EXPECT_EQ(m.color(), (Color{1, 0, 0, 1}));
    EXPECT_TRUE(m.HasProperty(Material::kColor));
    m.SetColor(Color{0, 1, 0, 0.5f});
    EXPECT_EQ(m.GetColor("_Color"), (Color{0, 1, 0, 0.5f}));
}

TEST(Material, EveryWriteChangesTheVersion) {
    Material m;
    uint64_t v = m.Version();
    m.SetColor("_ColorTop", {});
    EXPECT_NE(m.Version(), v);
    Material other;
    // Versions must also differ between two separate materials, so a version number seen on one is
    // not mistaken for the state of the other.
    EXPECT_NE(other.Version(), m.Version());
}

TEST(Material, IdentityIsTheObjectNotItsValues) {
    Scene scene;
    auto red = std::make_shared<Material>("Racer", Color{1, 0, 0, 1});
    auto twin = std::make_shared<Material>(*red);  // same name and colours, another material
    auto& step1 = scene.CreateObject("step1").AddComponent<MeshRenderer>();
    auto& step2 = scene.CreateObject("step2").AddComponent<MeshRenderer>();
    step1.SetMaterial(red);
    step2.SetMaterial(twin);
    // Comparing shared_ptrs compares addresses, so this holds only if the renderer returns the
    // very object it was given.
    EXPECT_EQ(step1.material(), red) << "the renderer hands out the shared material, never a copy";
    EXPECT_NE(step1.material(), step2.material());

    step2.SetMaterial(red);
    // The change goes through step1 only. Step2 now points at the same object and turns blue,
    // while twin, copied earlier, keeps its own red.
    step1.material()->SetColor(Color{0, 0, 1, 1});
    EXPECT_EQ(step2.material()->color(), (Color{0, 0, 1, 1})) << "both show the one material";
    EXPECT_EQ(twin->color(), (Color{1, 0, 0, 1}));
}

TEST(MeshRenderer, SlotsHoldMaterialsAndAMissingSlotIsReported) {
    Log::SetEcho(false);
    Log::Clear();
    Scene scene;
    auto& tree = scene.CreateObject("TreeMesh2").AddComponent<MeshRenderer>();
    tree.mesh = MeshKind::Cylinder;
    EXPECT_EQ(tree.material(), nullptr);
    auto bark = std::make_shared<Material>("Normal");
    auto cut = std::make_shared<Material>("CutColor");
    auto none = std::make_shared<Material>("none");
    tree.SetSharedMaterials({bark, bark});
    // The indexed form replaces one existing slot: the list made slots 0 and 1, so slot 1 changes
    // and slot 0 keeps bark.
    tree.SetMaterial(1, cut);
    EXPECT_EQ(tree.GetMaterial(0), bark);
    EXPECT_EQ(tree.GetMaterial(1), cut);
    EXPECT_EQ(tree.GetMaterial(2), nullptr);

    // Slot 2 is one past the end. The write must not grow the list, and the error has to name the
    // object so that it can be found in the scene.
    tree.SetMaterial(2, none);
    EXPECT_EQ(tree.sharedMaterials().size(), 2u);
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("TreeMesh2"), std::string::npos) << Log::Errors()[0];

    auto& empty = scene.CreateObject("fresh").AddComponent<MeshRenderer>();
    empty.SetMaterial(cut);
    EXPECT_EQ(empty.sharedMaterials().size(), 1u) << "slot 0 is made when there is none";
    Log::SetEcho(true);
}
