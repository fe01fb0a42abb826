/*
 * Draws the screen-space interface: Build walks the canvases and writes every quad into a vertex
 * list, and Draw uploads that list and paints it. Init must have made the two shader programs and
 * the vertex layout before Draw. Depth testing is off, so the order of the list alone decides what
 * covers what. The list is therefore cut into runs, each drawn by the plain or the icon shader,
 * and never regrouped by shader. Positions are pixels with y upwards, and Draw needs the same
 * atlas that Build took its texture coordinates from.
 */
#include "platform/render/gl/UiPass.h"

#include "platform/core/GameObject.h"
#include "platform/render/gl/Shaders.h"
#include "platform/render/gl/TextAtlas.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UIRect.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>

namespace platform {
namespace {

/// Shape kinds the plain UI shader draws; every other kind, and any partial fill, needs the icon shader.
bool PlainShape(float kind, float fill) {
    // Must match the branches kUiFragment keeps with ICONS 0. A kind missing there would leave the
    // distance at 0, which draws the whole quad at half its alpha.
    const int k = static_cast<int>(kind);
    return fill >= 1 && (k == 0 || k == 1 || k == 2 || k == 4 || k == 5 || k == 8);
}

// Appends six vertices per visible quad to out. A run has no stored end: it reaches to the next
// run's start or to the end of out, so out must be empty at the start and be filled only through
// Quad.
struct UiBuilder {
    /// A stretch of quads drawn by one of the two UI shaders, in the order they were added.
    struct Run {
        // Counts vertices, not quads, as glDrawArrays expects.
        size_t first;
        bool icons;
    };
    std::vector<UiPass::Vertex>& out;
    std::vector<Run> runs;

    // r gives the lower left corner and the size in pixels. radius matters to the rounded box and
    // the frame, and the texture coordinates only to kind 1, which samples the atlas.
    void Quad(const PixelRect& r, Color c, float kind, float radius, float fill = 1, float method = 0,
              float u0 = 0, float v0 = 0, float u1 = 0, float v1 = 0) {
        float hw = r.width / 2, hh = r.height / 2;
        // Written as a negation so that a NaN size is turned away too. Leaving before a run is
        // opened means no run is ever empty.
        if (!(hw > 0 && hh > 0) || c.a <= 0) return;
        const bool icons = !PlainShape(kind, fill);
        // A plain panel, a star and another plain panel give three runs, because joining the two
        // panels would change what covers what. The start is noted before the quad's vertices are
        // added.
        if (runs.empty() || runs.back().icons != icons) runs.push_back({out.size(), icons});
        float cx = r.x + hw, cy = r.y + hh;
        // One pixel of margin for the smoothed edge.
        float mx = kind == 1 ? 0 : 1, my = mx;
        // The corner and its local offset include the margin while hw and hh do not, so the shader
        // sees the margin as outside the shape. At hw = 50 the corner lies at 51, and the shader
        // fades alpha from 1 at half a pixel inside the edge to 0 at half a pixel outside.
        auto v = [&](float sx, float sy, float u, float vv) {
            out.push_back({cx + sx * (hw + mx), cy + sy * (hh + my), u, vv, c.r, c.g, c.b, c.a, kind, hw, hh,
                           radius, sx * (hw + mx), sy * (hh + my), fill, method});
        };
        // Two triangles sharing a diagonal. The lower corners take v1, since v0 is the top of the
        // text in the texture while y grows upwards on screen.
        v(-1, -1, u0, v1);
        v(1, -1, u1, v1);
        v(1, 1, u1, v0);
        v(-1, -1, u0, v1);
        v(1, 1, u1, v0);
        v(-1, 1, u0, v0);
    }
};

}  // namespace

// Needs the GL context current. GL ignores the name 0 for buffers and vertex arrays, so those go
// unguarded even if Init stopped early.
UiPass::~UiPass() {
    glDeleteBuffers(1, &m_vbo);
    glDeleteVertexArrays(1, &m_vao);
    for (unsigned p : {m_program, m_iconProgram})
        if (p) glDeleteProgram(p);
}

// Builds both programs from the same fragment source. #version has to come first in a shader, so
// it is put in front together with the ICONS switch. After a failure, what was already made is
// left to the destructor.
bool UiPass::Init(std::string& error) {
    const std::string plainUi = std::string("#version 330 core\n#define ICONS 0\n") + shaders::kUiFragment;
    const std::string iconUi = std::string("#version 330 core\n#define ICONS 1\n") + shaders::kUiFragment;
    m_program = LinkProgram(shaders::kUiVertex, plainUi.c_str(), error);
    if (!m_program) return false;
    m_iconProgram = LinkProgram(shaders::kUiVertex, iconUi.c_str(), error);
    if (!m_iconProgram) return false;
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Four groups of four floats at byte offsets 0, 16, 32 and 48: position with texture
    // coordinates, colour, shape, local. Vertex must keep the order in which Quad fills it. Each
    // call records the buffer bound at that moment, so m_vbo is bound first and Draw need not
    // repeat the layout.
    for (int i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 16)));
    }
    glBindVertexArray(0);
    return true;
}

// Replaces the previous frame's quads and runs. It draws nothing, but needs the GL context current
// because text.Get may upload new text.
void UiPass::Build(const std::vector<Canvas*>& all, int width, int height, const StickOverlay& stick,
                   TextAtlas& text) {
    std::vector<Vertex>& verts = m_verts;
    verts.clear();
    UiBuilder ui{verts, {}};
    const float w = static_cast<float>(width), h = static_cast<float>(height);

    std::vector<Canvas*> canvases;
    for (Canvas* c : all)
        if (c->enabled()) canvases.push_back(c);
    // Only outermost canvases draw; a canvas inside another is drawn with it.
    std::erase_if(canvases, [](Canvas* c) {
        // Looks only for a Canvas among the ancestors, not whether it is enabled, so a canvas
        // inside a disabled one does not become an outermost canvas.
        for (Transform* p = c->transform().parent(); p; p = p->parent())
            if (p->gameObject().GetComponent<Canvas>()) return true;
        return false;
    });
    // Lower orders are drawn first and end up beneath. A stable sort keeps canvases of equal order
    // as they came in.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    for (Canvas* canvas : canvases) {
        const float scale = canvas->ScaleFactor(w, h);
        std::vector<const GameObject*> stack{&canvas->gameObject()};
        // Depth first in child order: parents under their children, earlier siblings under later ones.
        std::vector<const GameObject*> order;
        while (!stack.empty()) {
            const GameObject* o = stack.back();
            stack.pop_back();
            // The children are not pushed either, so an inactive object hides its whole subtree.
            if (!o->activeInHierarchy()) continue;
            order.push_back(o);
            const auto& kids = o->transform().children();
            // Pushed in reverse because the stack gives back the last one first: for children A,
            // B, C, A and everything under it come out before B.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
        for (const GameObject* o : order) {
            const UIRect* rect = o->GetComponent<UIRect>();
            // An object without a UIRect draws nothing itself, but its children are already in the
            // list and still draw.
            if (!rect) continue;
            PixelRect r = rect->ScreenRect(w, h);
            const DropShadow* shadow = o->GetComponent<DropShadow>();
            if (shadow && !shadow->enabled()) shadow = nullptr;
            Vec2 off = shadow ? shadow->effectDistance * scale : Vec2(0);
            auto offset = [&](PixelRect p) {
                p.x += off.x, p.y += off.y;
                return p;
            };
            // At scale 1, a 200 by 100 rectangle gets radius 14 and a 100 by 30 one gets 9, so
            // small boxes do not turn into pills.
            const float radius = std::min(14 * scale, 0.3f * std::min(r.width, r.height));
            if (const Panel* panel = o->GetComponent<Panel>();
                panel && panel->enabled() && panel->backgroundColor) {
                // Each shadow goes in just before its own shape and so lies under it, but over
                // whatever was drawn earlier.
                if (shadow) ui.Quad(offset(r), shadow->effectColor, 0, radius);
                ui.Quad(r, *panel->backgroundColor, 0, radius);
            }
            if (const Image* img = o->GetComponent<Image>(); img && img->enabled()) {
                // Other image types get a fill of 1, which lets the plain shader draw them when
                // their shape allows.
                float fill = img->type == ImageType::Filled ? img->fillAmount() : 1.0f;
                float method = static_cast<float>(img->fillMethod);
                // The canvas's sprite table names a shape of ours or an emoji glyph; a name it lacks draws
                // the plain rounded rectangle.
                std::string shape = img->sprite;
                std::string glyph;
                if (auto it = canvas->sprites.find(img->sprite); it != canvas->sprites.end()) {
                    if (!it->second.emoji.empty())
                        glyph = it->second.emoji;
                    else
                        shape = it->second.shape;
                }
                // The numbers are the kinds tested in kUiFragment. A new shape needs a branch
                // there as well, and an entry in PlainShape if that branch lies outside the ICONS
                // blocks.
                static const std::map<std::string, float> kShapes = {
                    {"rounded", 0}, {"circle", 2},    {"star", 3},       {"coin", 4},
                    {"ring", 5},    {"gear", 6},      {"cross", 7},      {"frame", 8},
                    {"cart", 9},    {"sound_on", 10}, {"sound_off", 11}, {"axe", 12}};
                float kind = 0;
                if (shape == "question_mark")
                    glyph.assign(1, '?');  // not = "?": GCC 12 warns of a false overlap in that assignment
                else if (auto k = kShapes.find(shape); k != kShapes.end())
                    kind = k->second;
                if (glyph.empty()) {
                    if (shadow) ui.Quad(offset(r), shadow->effectColor, kind, radius, fill, method);
                    ui.Quad(r, img->color, kind, radius, fill, method);
                } else if (const TextAtlas::Entry* e = text.Get(glyph)) {
                    // Copied because the entry lives in the atlas's map, which a later Get may
                    // empty.
                    TextAtlas::Entry entry = *e;
                    float gh = r.height, gw = gh * static_cast<float>(entry.width) /
                                              static_cast<float>(std::max(entry.height, 1));
                    // Shrinks a glyph too wide for the rectangle and keeps its proportions. An 80
                    // by 64 entry in a 30 by 40 rectangle starts 50 wide and 40 high and becomes
                    // 30 by 24. gh is changed first, as it needs the old gw.
                    if (gw > r.width) gh *= r.width / gw, gw = r.width;
                    PixelRect g{r.x + (r.width - gw) / 2, r.y + (r.height - gh) / 2, gw, gh};
                    if (shadow)
                        ui.Quad(offset(g), shadow->effectColor, 1, 0, 1, 0, entry.u0, entry.v0, entry.u1,
                                entry.v1);
                    ui.Quad(g, img->color, 1, 0, 1, 0, entry.u0, entry.v0, entry.u1, entry.v1);
                }
            }
            if (const Label* label = o->GetComponent<Label>();
                label && label->enabled() && !label->text.empty()) {
                // One entry per line; lines stack from the top of the block.
                std::vector<std::string> lines;
                size_t start = 0;
                // Runs one step past the last character to close the final line. "a\n\nb" gives
                // three lines; the empty one gets no quad but still takes up its height.
                for (size_t i = 0; i <= label->text.size(); ++i)
                    if (i == label->text.size() || label->text[i] == '\n') {
                        lines.push_back(label->text.substr(start, i - start));
                        start = i + 1;
                    }
                float em = label->fontSize * scale;
                float lineH = em * 1.17f;
                float blockH = lineH * static_cast<float>(lines.size());
                // Reads the alignment as a three by three grid, row by row: 5 is row 1, column 2,
                // the middle right.
                int row = static_cast<int>(label->alignment) / 3,
                    col = static_cast<int>(label->alignment) % 3;
                // The upper edge of the text block, with y upwards. For a rectangle from y = 100
                // to 160 and a block 40 high, it is 160 at the top, 150 in the middle and 140 at
                // the bottom.
                float top = row == 0   ? r.y + r.height
                            : row == 1 ? r.y + (r.height + blockH) / 2
                                       : r.y + blockH;
                for (size_t li = 0; li < lines.size(); ++li) {
                    const TextAtlas::Entry* e = text.Get(lines[li]);
                    if (!e) continue;
                    TextAtlas::Entry entry = *e;
                    // The line height fixes the size and the width follows from the entry's
                    // proportions. Nothing shrinks or wraps here, so a long line runs past its
                    // rectangle.
                    float gh = lineH, gw = gh * static_cast<float>(entry.width) /
                                           static_cast<float>(std::max(entry.height, 1));
                    float x = col == 0 ? r.x : col == 1 ? r.x + (r.width - gw) / 2 : r.x + r.width - gw;
                    PixelRect g{x, top - lineH * static_cast<float>(li + 1), gw, gh};
                    if (shadow)
                        ui.Quad(offset(g), shadow->effectColor, 1, 0, 1, 0, entry.u0, entry.v0, entry.u1,
                                entry.v1);
                    ui.Quad(g, label->color, 1, 0, 1, 0, entry.u0, entry.v0, entry.u1, entry.v1);
                }
            }
        }
    }
    // Added after every canvas, so the stick lies on top of them. Its measures are used as pixels,
    // without a canvas scale: a faint disc, a ring on its edge and a knob of 0.45 times the
    // radius.
    if (stick.shown && stick.radius > 0) {
        float rr = stick.radius;
        ui.Quad({stick.base.x - rr, stick.base.y - rr, 2 * rr, 2 * rr}, Color{1, 1, 1, 0.18f}, 2, 0);
        ui.Quad({stick.base.x - rr, stick.base.y - rr, 2 * rr, 2 * rr}, Color{1, 1, 1, 0.6f}, 5, 0);
        float k = rr * 0.45f;
        ui.Quad({stick.knob.x - k, stick.knob.y - k, 2 * k, 2 * k}, Color{1, 1, 1, 0.85f}, 2, 0);
    }
    m_runs.clear();
    for (const UiBuilder::Run& run : ui.runs) m_runs.push_back({run.first, run.icons});
}

// Paints what the last Build left, so width and height should be the ones given to it. Needs the
// GL context current, and draws into whatever framebuffer and viewport are set.
void UiPass::Draw(int width, int height, TextAtlas& text, FrameStats& stats) {
    const std::vector<Vertex>& verts = m_verts;
    if (verts.empty()) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that the target's coverage adds up: alpha 0.5 over an opaque
    // pixel stays 1, where the colour factors would leave 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, text.texture());
    // Uniforms belong to a program, so both are set up before the runs start switching between
    // them.
    for (unsigned program : {m_program, m_iconProgram}) {
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "uScreen"), w, h);
        glUniform1i(glGetUniformLocation(program, "uText"), 0);
    }
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(Vertex)), verts.data(),
                 GL_STREAM_DRAW);
    for (size_t i = 0; i < m_runs.size(); ++i) {
        // With runs starting at 0, 12 and 18 and 30 vertices in all, the draws take 12, 6 and 12
        // vertices.
        const size_t end = i + 1 < m_runs.size() ? m_runs[i + 1].first : verts.size();
        glUseProgram(m_runs[i].icons ? m_iconProgram : m_program);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(m_runs[i].first),
                     static_cast<GLsizei>(end - m_runs[i].first));
        ++stats.drawCalls;
    }
    stats.triangles += static_cast<int64_t>(verts.size() / 3);
    // Only blending is switched back. The depth test stays off, so a later pass that needs it must
    // enable it.
    glDisable(GL_BLEND);
}

}  // namespace platform
