#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/MeshGen.h"
#include "platform/render/OcclusionFade.h"

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

namespace platform {

class Camera;
class Canvas;
class GameObject;
class Material;
class MeshRenderer;
class ModelView;
class ParticleSystem;
class Scene;
class WorldText;

/// Where an object stands in a drawn frame.
struct Pose {
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};
};

/// One drawn copy of a mesh: its model matrix, column by column, and its colour.
struct Instance {
    float model[16];
    float color[4];

    static Instance Of(const glm::mat4& model, const Color& color);
};

/// Mesh, slot and shading of one instanced draw.
struct BatchKey {
    enum Slot { kBody = 0, kEnds = 1, kWhole = 2 };
    enum Mode { kLit = 0, kUnlit = 1, kSeeThrough = 2, kShadow = 3 };

    int mesh;  // FrameSnapshot::MeshId
    int slot;  // the body, the ends, or both in one colour
    int mode;  // lit, unlit, see-through (drawn blended after the solids), or a soft round shadow
    // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=> as a literal 0
    auto operator<=>(const BatchKey&) const = default;
};

using Batches = std::map<BatchKey, std::vector<Instance>>;

/// A model view's stage in a frame (the turning axe of the shop's preview): its box in framebuffer pixels
/// (origin at the bottom left), the view of its own camera and the batches of its model's meshes.
struct ModelStage {
    int x = 0, y = 0, width = 0, height = 0;
    glm::mat4 viewProj{1};
    Batches batches;
};

/// What one frame shows, worked out from the scene without GL: the shown components, the camera's view of
/// the pose blended between the last two captures, the see-through fade of what hides the focus, and every
/// mesh instance sorted into batches (culled to the view), with the soft round shadows and the particles.
/// The renderer turns it into draw calls.
class FrameSnapshot {
public:
    /// Remembers where everything stands after a simulated frame. A frame blends the last two captures, so
    /// motion made in fixed steps looks smooth at any display rate; nothing simulated is touched.
    void Capture(const Scene& scene);
    /// Whether the last two captures hold the same poses: then every place between them shows the same.
    bool capturesAlike() const { return m_capturesAlike; }
    /// The object the view is about (the followed racer): big solids between the camera and it fade.
    void SetFocus(Ref<GameObject> focus) { m_focus = focus; }
    /// How much drawn time the next frame stands for, in seconds (1/60 until told otherwise).
    void SetFrameTime(float seconds) { m_frameSeconds = seconds; }

    /// Works out the frame of the scene for a framebuffer of that size in pixels; `alpha` in 0..1 places it
    /// between the last two captures. Steps the fades by the frame time.
    void Build(const Scene& scene, int width, int height, float alpha);

    /// The camera the frame is seen through, or null when the scene has none shown.
    const Camera* camera() const { return m_camera; }
    const glm::mat4& viewProj() const { return m_viewProj; }
    const Vec3& eye() const { return m_eye; }
    /// The blended view's axes, and the screen pixels a world unit spans at depth 1 (0 without a camera).
    const Vec3& viewForward() const { return m_viewForward; }
    const Vec3& viewRight() const { return m_viewRight; }
    const Vec3& viewUp() const { return m_viewUp; }
    float pixelsPerUnit() const { return m_pixelsPerUnit; }
    /// The object the view is about, as last set.
    const Ref<GameObject>& focus() const { return m_focus; }
    /// The backdrop's material (the first shown "Gradient" renderer), or null.
    const Material* backdrop() const { return m_backdrop; }
    /// The backdrop's top and bottom colours, kept from the last frame that had one.
    const Vec3& sky() const { return m_sky; }
    const Vec3& ground() const { return m_ground; }
    const Batches& batches() const { return m_batches; }
    /// The shown components the frame found, in scene order.
    const std::vector<WorldText*>& worldTexts() const { return m_worldTexts; }
    const std::vector<Canvas*>& canvases() const { return m_canvases; }
    const OcclusionFade& fade() const { return m_fade; }
    /// The shown model views that have something to draw, in scene order. Their models' meshes are in no
    /// batch of the course.
    const std::vector<ModelStage>& modelStages() const { return m_stages; }
    /// The object's pose at the frame's place between the captures: as it stands now if it was not captured,
    /// as captured last if it was not captured before, and without the blend across a jump.
    Pose PoseOf(const GameObject& o) const;

    /// The id of the generated mesh of a kind and capsule ratio, shared by every renderer of that shape.
    static int MeshId(MeshKind kind, float capRatio);
    /// The generated mesh of an id in the batches.
    const MeshData& Mesh(int id) const { return m_meshes.at(id); }
    /// The mesh of a kind, generated on first use; `id` gets its id.
    const MeshData& MeshFor(MeshKind kind, float capRatio, int& id);

private:
    /// Sorts the components of the shown objects into the lists below, in one pass over the scene.
    void Gather(const Scene& scene);
    /// Steps the fade of every box between the eye and the focus by the frame's drawn time.
    void StepOcclusion();
    void AddMeshes();
    void AddParticles();
    /// Takes the renderers under a shown model view's model out of the course's lists
    /// (FrameSnapshotModels.cpp).
    void GatherModelViews();
    /// Works out the stage of each model view for a framebuffer of that size (FrameSnapshotModels.cpp).
    void AddModelStages(int width, int height);

    std::vector<MeshRenderer*> m_meshRenderers;
    std::vector<ParticleSystem*> m_particles;
    std::vector<WorldText*> m_worldTexts;
    std::vector<Canvas*> m_canvases;
    std::vector<ModelView*> m_modelViews;
    std::vector<std::vector<MeshRenderer*>> m_modelMeshes;  // per model view, drawn only in its box
    std::vector<ModelStage> m_stages;
    Camera* m_camera = nullptr;
    Ref<GameObject> m_focus;
    float m_frameSeconds = 1.0f / 60;
    float m_alpha = 1;
    bool m_capturesAlike = false;
    OcclusionFade m_fade;

    glm::mat4 m_viewProj{1};
    Vec3 m_eye{0}, m_viewForward{0, 0, 1}, m_viewRight{1, 0, 0}, m_viewUp{0, 1, 0};
    float m_pixelsPerUnit = 0;
    float m_height = 0;
    double m_time = 0;
    const Material* m_backdrop = nullptr;
    Vec3 m_sky{0.6f, 0.7f, 0.9f}, m_ground{0.4f, 0.35f, 0.3f};
    Batches m_batches;
    std::map<int, MeshData> m_meshes;  // by kind * 100 + capsule ratio in fiftieths
    std::unordered_map<uint64_t, Pose> m_previous, m_current;
};

}  // namespace platform
