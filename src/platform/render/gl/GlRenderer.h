#pragma once
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/render/FrameSnapshot.h"
#include "platform/render/gl/FrameStats.h"
#include "platform/render/gl/UiPass.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Scene;
class TextAtlas;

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
    void Capture(const Scene& scene) { m_frame.Capture(scene); }
    /// Draws the scene into the current framebuffer of that size in pixels. `alpha` in 0..1 places the
    /// frame between the last two captures. False when it drew nothing: still frames are skipped (below) and
    /// this one would have been the same as the last one drawn.
    bool Draw(const Scene& scene, int width, int height, float alpha, const StickOverlay& stick = {});
    /// The object the view is about (the followed racer). Big solids standing between the camera and it (an
    /// upper floor, a stair flight, a rail) fade to see-through over a few frames, and back once it is clear.
    void SetFocus(Ref<GameObject> focus) { m_frame.SetFocus(focus); }
    /// How much drawn time the next frame stands for, in seconds (1/60 until told otherwise): the fades run
    /// on it, so they take as long at 120 Hz as at 60 Hz.
    void SetFrameTime(float seconds) { m_frame.SetFrameTime(seconds); }
    /// Whether a frame the same in every drawn value as the last one drawn is left out (off until told):
    /// the picture on screen is already that frame, so a still screen costs no drawing.
    void SetSkipStill(bool skip) { m_skipStill = skip; }
    /// The next frame is drawn even if still (the window's contents were lost or resized).
    void RedrawNext() { m_drawnOnce = false; }
    /// The benchmark's reference frame: `count` lit cubes in one instanced call.
    void DrawReferenceCubes(int count, int width, int height);
    const FrameStats& stats() const { return m_stats; }
    /// What the last drawn frame showed, before it became draw calls.
    const FrameSnapshot& frame() const { return m_frame; }

private:
    struct Mesh {
        unsigned vao = 0, vbo = 0, ebo = 0;
        uint32_t bodyCount = 0, totalCount = 0;
    };
    /// The GL mesh of a mesh id of the frame, made on first use.
    Mesh& GlMesh(int id);
    void DrawBatches(const Batches& batches, bool seeThrough);
    /// Draws each model view's stage of the frame in its box, over the screens (GlModelViews.cpp).
    void DrawModelViews(int width, int height);
    /// Uploads every batch's instances in one buffer (one upload a frame: a software driver waits for its
    /// queued draws before a buffer they read is written again) and notes where each batch starts.
    void UploadInstances(const Batches& batches);
    /// Points the mesh's instance attributes at a batch's first instance.
    void BindInstances(const Mesh& mesh, size_t first);
    /// One instanced draw of `count` indices from `firstIndex`, for `instances` instances of the uploaded
    /// buffer from `firstInstance`; counted in the frame's stats.
    void DrawInstances(const Mesh& mesh, size_t firstInstance, uint32_t firstIndex, uint32_t count,
                       size_t instances);
    std::map<BatchKey, size_t> m_batchStart;

    FrameSnapshot m_frame;
    std::unique_ptr<TextAtlas> m_text;
    UiPass m_ui;
    unsigned m_meshProgram = 0, m_shadowProgram = 0, m_textProgram = 0, m_gradientProgram = 0;
    unsigned m_emptyVao = 0;
    struct MeshUniforms {
        int viewProj = -1, mode = -1, sunDir = -1, sunColor = -1, sky = -1, ground = -1;
    } m_mesh;
    int m_shadowViewProj = -1;
    unsigned m_instanceVbo = 0, m_textVao = 0, m_textVbo = 0;
    std::map<int, Mesh> m_meshes;  // by FrameSnapshot::MeshId
    FrameStats m_stats;
    bool m_skipStill = false, m_drawnOnce = false;
    std::vector<unsigned char> m_lastFrame;  // the drawn values of the last frame drawn, byte for byte
};

}  // namespace platform
