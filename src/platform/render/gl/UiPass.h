#pragma once
#include "platform/core/Math.h"
#include "platform/render/gl/FrameStats.h"

#include <string>
#include <vector>

namespace platform {

class Canvas;
class TextAtlas;

/// The floating joystick as the front end shows it; pixels, origin at the bottom left, y up.
struct StickOverlay {
    bool shown = false;
    Vec2 base{0};
    Vec2 knob{0};
    float radius = 0;
};

/// The screen pass: every outermost shown canvas in its sorting order (panels, images, icons, labels and
/// their drop shadows), then the joystick, over whatever the frame drew before. Shapes are signed distances
/// drawn by two programs of its own, one for the plain shapes and one that also knows the icons; text comes
/// from the renderer's atlas. Needs a current GL context for its whole life.
class UiPass {
public:
    UiPass() = default;
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    /// Compiles the two programs and makes the vertex buffer. False with a message when it cannot.
    bool Init(std::string& error);
    /// Lays out the canvases of the list that are shown for a framebuffer of that size in pixels, as the
    /// quads Draw draws next (vertices() and runs()).
    void Build(const std::vector<Canvas*>& canvases, int width, int height, const StickOverlay& stick,
               TextAtlas& text);
    /// Draws the quads of the last Build into the current framebuffer of that size in pixels; its draw
    /// calls and triangles are added to `stats`.
    void Draw(int width, int height, TextAtlas& text, FrameStats& stats);

    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
        float kind, halfW, halfH, radius;
        float lx, ly, fill, fillMethod;
    };
    /// A stretch of quads drawn by one of the two programs, from its first vertex.
    struct Run {
        size_t first;
        bool icons;
    };
    const std::vector<Vertex>& vertices() const { return m_verts; }
    const std::vector<Run>& runs() const { return m_runs; }

private:
    unsigned m_program = 0, m_iconProgram = 0;
    unsigned m_vao = 0, m_vbo = 0;
    std::vector<Vertex> m_verts;
    std::vector<Run> m_runs;
};

}  // namespace platform
