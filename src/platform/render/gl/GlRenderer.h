#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {

class Camera;
class Canvas;
class GameObject;
class MeshRenderer;
class ModelView;
class ParticleSystem;
class Scene;
class TextAtlas;
class WorldText;

/// What one drawn frame cost.
struct FrameStats {
    int drawCalls = 0;
    int64_t triangles = 0;
};

/// The floating joystick as the front end shows it; pixels, origin at the bottom left, y up.
struct StickOverlay {
    bool shown = false;
    Vec2 base{0};
    Vec2 knob{0};
    float radius = 0;
};

/// Draws a scene with OpenGL 3.3 core (shaders kept within what OpenGL ES 3.0 accepts): the backdrop
/// gradient, every shown mesh renderer instanced per mesh and shading, soft round shadows, particles, world
/// text, then the screen canvases. Needs a current GL context for its whole life.
class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    /// Compiles the shaders, makes the meshes and opens the fonts. False with a message when it cannot.
    bool Init(std::string& error);
    /// Remembers where everything stands after a simulated frame. Drawing blends the last two captures, so
    /// motion made in fixed steps looks smooth at any display rate; nothing simulated is touched.
    void Capture(const Scene& scene);
    /// Draws the scene into the current framebuffer of that size in pixels. `alpha` in 0..1 places the
    /// frame between the last two captures. False when it drew nothing: still frames are skipped (below) and
    /// this one would have been the same as the last one drawn.
    bool Draw(const Scene& scene, int width, int height, float alpha, const StickOverlay& stick = {});
    /// The object the view is about (the followed racer). Big solids standing between the camera and it (an
    /// upper floor, a stair flight, a rail) fade to see-through over a few frames, and back once it is clear.
    void SetFocus(Ref<GameObject> focus) { m_focus = focus; }
    /// How much drawn time the next frame stands for, in seconds (1/60 until told otherwise): the fades run
    /// on it, so they take as long at 120 Hz as at 60 Hz.
    void SetFrameTime(float seconds) { m_frameSeconds = seconds; }
    /// Whether a frame the same in every drawn value as the last one drawn is left out (off until told):
    /// the picture on screen is already that frame, so a still screen costs no drawing.
    void SetSkipStill(bool skip) { m_skipStill = skip; }
    /// The next frame is drawn even if still (the window's contents were lost or resized).
    void RedrawNext() { m_drawnOnce = false; }
    /// A fade (0 solid .. 1 faded all the way) after `seconds` more of drawn time, going out while the box
    /// hides the focus and back in once it does not.
    static float FadeAfter(float fade, bool hiding, float seconds);
    /// The benchmark's reference frame: `count` lit cubes in one instanced call.
    void DrawReferenceCubes(int count, int width, int height);
    const FrameStats& stats() const { return m_stats; }

    struct Pose {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
    };
    struct Instance {
        float model[16];
        float color[4];
    };
    struct UiVertex {
        float x, y, u, v;
        float r, g, b, a;
        float kind, halfW, halfH, radius;
        float lx, ly, fill, fillMethod;
    };

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        uint32_t bodyCount = 0, totalCount = 0;
    };
    /// Mesh, slot and shading of one instanced draw.
    struct BatchKey {
        int mesh;
        int slot;  // 0 the body, 1 the ends, 2 both
        int mode;  // 0 lit, 1 unlit, 2 see-through, 3 shadow
        // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads a defaulted <=> as a literal 0
        auto operator<=>(const BatchKey&) const = default;
    };

    Mesh& MeshFor(int kind, float capRatio, int& id);
    /// Steps the fade of every box between `eye` and the focus by the frame's drawn time; Faded() reads it.
    void StepOcclusion(const Vec3& eye, float alpha);
    /// 0 for a box drawn solid, up to 1 for one faded all the way.
    float Faded(uint64_t key) const;
    Pose PoseOf(const void* object, uint64_t key, float alpha) const;
    void DrawBatches(const std::map<BatchKey, std::vector<Instance>>& batches, bool seeThrough);
    /// Uploads every batch's instances in one buffer (one upload a frame: a software driver waits for its
    /// queued draws before a buffer they read is written again) and notes where each batch starts.
    void UploadInstances(const std::map<BatchKey, std::vector<Instance>>& batches);
    /// Points the mesh's instance attributes at a batch's first instance.
    void BindInstances(const Mesh& mesh, size_t first);
    /// One instanced draw of `count` indices from `firstIndex`, for `instances` instances of the uploaded
    /// buffer from `firstInstance`; counted in the frame's stats.
    void DrawInstances(const Mesh& mesh, size_t firstInstance, uint32_t firstIndex, uint32_t count,
                       size_t instances);
    std::map<BatchKey, size_t> m_batchStart;
    /// Lays out the screen canvases and the stick as UI quads (m_uiVerts, m_uiRuns); DrawUi draws them.
    void BuildUi(int width, int height, const StickOverlay& stick);
    void DrawUi(int width, int height);
    std::vector<UiVertex> m_uiVerts;
    std::vector<std::pair<size_t, bool>> m_uiRuns;  // first vertex and whether the icon shader draws it
    bool m_skipStill = false, m_drawnOnce = false;
    bool m_capturesAlike = false;            // the last two captures hold the same poses
    std::vector<unsigned char> m_lastFrame;  // the drawn values of the last frame drawn, byte for byte
    /// Takes the renderers under a shown model view's model out of the course's draw (GlModelViews.cpp).
    void GatherModelViews();
    /// Draws each shown model view's model in its box, over the screens (GlModelViews.cpp).
    void DrawModelViews(int width, int height, float alpha);
    /// Sorts the components of the shown objects into the lists below, in one pass over the scene.
    void Gather(const Scene& scene);

    std::vector<MeshRenderer*> m_meshRenderers;
    std::vector<ParticleSystem*> m_particles;
    std::vector<WorldText*> m_worldTexts;
    std::vector<Canvas*> m_canvases;
    std::vector<ModelView*> m_modelViews;
    std::vector<std::vector<MeshRenderer*>> m_modelMeshes;  // per model view, drawn only in its box
    Camera* m_camera = nullptr;
    Ref<GameObject> m_focus;
    float m_frameSeconds = 1.0f / 60;
    std::unordered_map<uint64_t, float> m_fade;  // boxes fading out or back in, by object key

    std::unique_ptr<TextAtlas> m_text;
    unsigned m_meshProgram = 0, m_shadowProgram = 0, m_uiProgram = 0, m_uiIconProgram = 0, m_textProgram = 0,
             m_gradientProgram = 0;
    unsigned m_emptyVao = 0;
    struct MeshUniforms {
        int viewProj = -1, mode = -1, sunDir = -1, sunColor = -1, sky = -1, ground = -1;
    } m_mesh;
    int m_shadowViewProj = -1;
    unsigned m_instanceVbo = 0, m_uiVao = 0, m_uiVbo = 0, m_textVao = 0, m_textVbo = 0;
    std::map<int, Mesh> m_meshes;  // by kind * 100 + capsule ratio in fiftieths
    std::unordered_map<uint64_t, Pose> m_previous, m_current;
    Vec3 m_sky{0.6f, 0.7f, 0.9f}, m_ground{0.4f, 0.35f, 0.3f};
    FrameStats m_stats;
};

}  // namespace platform
