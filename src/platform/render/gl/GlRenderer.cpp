/*
 * Turns the snapshot held in m_frame into OpenGL calls. Init builds the programs and the shared
 * buffers and must succeed before any drawing. Draw has the snapshot built, makes missing meshes
 * through GlMesh, lays out the world text and the interface on the CPU, and may stop there if the
 * result equals the bytes it kept. Otherwise it uploads the instances once and draws opaque
 * shapes, backdrop, shadows, see-through shapes, world text, interface and model views, in that
 * order. UploadInstances and the draw helpers share m_instanceVbo and m_batchStart, so a set of
 * batches has to be uploaded before it is drawn.
 */
#include "platform/render/gl/GlRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/ScreenClutter.h"
#include "platform/render/gl/Shaders.h"
#include "platform/render/gl/TextAtlas.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WorldText.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

// Defined here and not in the header because the unique_ptr member needs the complete TextAtlas
// type, which the header only declares.
GlRenderer::GlRenderer() = default;

// Also runs after an Init that stopped halfway: names never made are still 0, and OpenGL ignores 0
// in the delete calls for buffers and vertex arrays.
GlRenderer::~GlRenderer() {
    for (auto& [id, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    unsigned buffers[] = {m_instanceVbo, m_textVbo};
    glDeleteBuffers(2, buffers);
    unsigned arrays[] = {m_emptyVao, m_textVao};
    glDeleteVertexArrays(2, arrays);
    for (unsigned p : {m_meshProgram, m_shadowProgram, m_textProgram, m_gradientProgram})
        if (p) glDeleteProgram(p);
}

// Stops at the first step that fails and returns false; what was made up to then stays in the
// members for the destructor to release.
bool GlRenderer::Init(std::string& error) {
    // The same instance inputs are put in front of both vertex shaders, so the mesh and shadow
    // programs read one attribute layout and can share vertex arrays and the instance buffer.
    m_meshProgram = LinkProgram((std::string(shaders::kInstanceInputs) + shaders::kMeshVertex).c_str(),
                                shaders::kMeshFragment, error);
    if (!m_meshProgram) return false;
    m_shadowProgram = LinkProgram((std::string(shaders::kInstanceInputs) + shaders::kShadowVertex).c_str(),
                                  shaders::kShadowFragment, error);
    if (!m_shadowProgram) return false;
    // Filled by position: the order here must follow the fields of MeshUniforms. All are plain
    // ints, so the compiler would not notice two that were swapped.
    m_mesh = {
        glGetUniformLocation(m_meshProgram, "uViewProj"), glGetUniformLocation(m_meshProgram, "uMode"),
        glGetUniformLocation(m_meshProgram, "uSunDir"),   glGetUniformLocation(m_meshProgram, "uSunColor"),
        glGetUniformLocation(m_meshProgram, "uSky"),      glGetUniformLocation(m_meshProgram, "uGround")};
    m_shadowViewProj = glGetUniformLocation(m_shadowProgram, "uViewProj");
    m_textProgram = LinkProgram(shaders::kTextVertex, shaders::kTextFragment, error);
    if (!m_textProgram) return false;
    m_gradientProgram = LinkProgram(shaders::kGradientVertex, shaders::kGradientFragment, error);
    if (!m_gradientProgram) return false;
    glGenBuffers(1, &m_instanceVbo);
    // Holds no attributes; it exists because a core profile refuses to draw without a vertex array
    // bound, even when the shader reads no vertex data.
    glGenVertexArrays(1, &m_emptyVao);

    glGenVertexArrays(1, &m_textVao);
    glGenBuffers(1, &m_textVbo);
    glBindVertexArray(m_textVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_textVbo);
    // Nine floats a vertex: position 3, atlas coordinates 2, colour 4. With 4-byte floats that is
    // a stride of 36, with the coordinates at byte 12 and the colour at byte 20. Draw writes its
    // text vertices in this same order.
    const int stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
    glBindVertexArray(0);

    if (!m_ui.Init(error)) return false;
    m_text = std::make_unique<TextAtlas>();
    return m_text->Open(error);
}

// Looks the id up in m_meshes and on a miss builds the buffers and a vertex array that also
// carries the instance attributes. It changes the bound vertex array and array buffer, so call it
// before setting up a draw.
GlRenderer::Mesh& GlRenderer::GlMesh(int id) {
    auto it = m_meshes.find(id);
    if (it != m_meshes.end()) return it->second;
    MeshData data = m_frame.Mesh(id);
    // Each triangle gets its own three vertices with the face's outward normal: flat shading. The shapes are
    // convex around their centre, so outward is away from it; a plane faces +y.
    std::vector<Vec3> vertices;
    // Two Vec3 for each index, a position and a normal: a triangle's 3 indices become 6 entries.
    vertices.reserve(data.indices.size() * 2);
    for (size_t t = 0; t + 2 < data.indices.size(); t += 3) {
        Vec3 a = data.positions[data.indices[t]], b = data.positions[data.indices[t + 1]],
             c = data.positions[data.indices[t + 2]];
        // The winding of the source triangle decides which way this points, so the sign is settled
        // below. A triangle without area has no direction, and dividing by its zero length would
        // give NaN.
        Vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        n = len > 0 ? n / len : Vec3(0, 1, 0);
        // The normal's component along the line from the origin to the triangle's middle. A face
        // at x = 0.5 whose normal came out as (-1, 0, 0) gives -0.5 and is flipped to +x; a plane
        // through the origin gives 0 and takes +y.
        float side = glm::dot(n, (a + b + c) / 3.0f);
        if (std::fabs(side) < 1e-4f)
            n = Vec3(0, 1, 0);
        else if (side < 0)
            n = -n;
        for (const Vec3& p : {a, b, c}) vertices.insert(vertices.end(), {p, n});
    }
    // No vertex is shared any more, so the indices simply count up. The triangles keep their
    // order, which is why bodyIndexCount still marks where the body ends.
    for (uint32_t i = 0; i < data.indices.size(); ++i) data.indices[i] = i;
    Mesh m;
    m.bodyCount = data.bodyIndexCount;
    m.totalCount = static_cast<uint32_t>(data.indices.size());
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ebo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vec3)), vertices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), nullptr);
    // Location 6, since 1 to 5 belong to the instance attributes set up below.
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), reinterpret_cast<void*>(sizeof(Vec3)));
    // The index buffer binding is stored in the vertex array, so this has to happen while m.vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // Each attribute pointer remembers the array buffer bound when it is set. Without this switch
    // the instance attributes would read from the mesh's own vertices.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    for (int i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 16)));
        // Advances once per instance instead of once per vertex. The divisor stays in the vertex
        // array, so BindInstances only has to move the pointers.
        glVertexAttribDivisor(1 + i, 1);
    }
    glBindVertexArray(0);
    // References into a std::map survive later insertions, so a caller may keep this one while
    // other meshes are made.
    return m_meshes.emplace(id, m).first->second;
}

// Joins the lists in the container's order and records each start as an instance index, not a byte
// offset: lists of 3, 0 and 5 start at 0, 3 and 3. Each call replaces both the buffer's contents
// and m_batchStart, so the previous set can no longer be drawn.
void GlRenderer::UploadInstances(const Batches& batches) {
    m_batchStart.clear();
    size_t total = 0;
    for (const auto& [key, list] : batches) total += list.size();
    std::vector<Instance> all;
    all.reserve(total);
    for (const auto& [key, list] : batches) {
        m_batchStart[key] = all.size();
        all.insert(all.end(), list.begin(), list.end());
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(Instance)), all.data(),
                 GL_STREAM_DRAW);
}

// OpenGL 3.3 has no base instance for a draw call, so the start is built into the pointers. For
// first = 10 the second attribute begins at 10 * sizeof(Instance) + 16 bytes. Leaves the mesh's
// vertex array bound for the draw that follows.
void GlRenderer::BindInstances(const Mesh& mesh, size_t first) {
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    for (int i = 0; i < 5; ++i)
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(first * sizeof(Instance) +
                                                                             static_cast<size_t>(i) * 16)));
}

void GlRenderer::DrawInstances(const Mesh& mesh, size_t firstInstance, uint32_t firstIndex, uint32_t count,
                               size_t instances) {
    // With an index buffer bound, OpenGL takes this pointer argument as a byte offset into it:
    // index 36 is byte 144.
    const auto* indices = reinterpret_cast<void*>(static_cast<uintptr_t>(firstIndex * sizeof(uint32_t)));
    BindInstances(mesh, firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, indices,
                            static_cast<GLsizei>(instances));
    ++m_stats.drawCalls;
    // 36 indices drawn for 10 instances count as 12 * 10 = 120 triangles.
    m_stats.triangles += static_cast<int64_t>(count / 3) * static_cast<int64_t>(instances);
}

// Needs m_meshProgram in use, the meshes made by GlMesh and these same batches uploaded last; the
// at() lookups throw if a mesh or batch is missing. Shadow batches are passed over in both passes,
// as Draw gives them their own program.
void GlRenderer::DrawBatches(const Batches& batches, bool seeThrough) {
    // Matches no batch at the start, so the first one drawn sets the uniform; after that it is set
    // only when the mode changes.
    int mode = -1;
    // Opaque: rounded shapes (racers, trees, logs) before boxes (floors, steps): what stands in front goes
    // first, so the floors behind it are not shaded for nothing. See-through: the other way round, the large
    // boxes (water, step outlines) under the rounded shapes that stand in front of them (a fading crown over
    // the water), since blending needs what is behind drawn first.
    std::vector<const Batches::value_type*> order;
    order.reserve(batches.size());
    for (const auto& batch : batches) order.push_back(&batch);
    if (!seeThrough) std::reverse(order.begin(), order.end());
    for (const auto* batch : order) {
        const auto& [key, list] = *batch;
        if (list.empty() || (key.mode == BatchKey::kSeeThrough) != seeThrough ||
            key.mode == BatchKey::kShadow)
            continue;
        const Mesh& mesh = m_meshes.at(key.mesh);
        // The index list holds the body first and the ends after it. With bodyCount 72 and
        // totalCount 120, the ends are the 48 indices from 72 on, and any slot other than these
        // two draws all 120.
        uint32_t first = key.slot == BatchKey::kEnds ? mesh.bodyCount : 0;
        uint32_t count = key.slot == BatchKey::kBody   ? mesh.bodyCount
                         : key.slot == BatchKey::kEnds ? mesh.totalCount - mesh.bodyCount
                                                       : mesh.totalCount;
        // A mesh without ends has totalCount equal to bodyCount, which leaves nothing for the ends
        // slot.
        if (count == 0) continue;
        if (key.mode != mode) glUniform1i(m_mesh.mode, mode = key.mode);
        DrawInstances(mesh, m_batchStart.at(key), first, count, list.size());
    }
}

// Everything that decides the picture is worked out before the framebuffer is touched, so that an
// unchanged frame can return early. In that case the stats stay at zero.
bool GlRenderer::Draw(const Scene& scene, int width, int height, float alpha, const StickOverlay& stick) {
    m_stats = {};
    // Nothing moved between the captures: any alpha shows the same, and 1 gives the captured values exactly
    // (a blend of equal values can stray by a rounding), so that a still frame is found still.
    if (m_skipStill && m_frame.capturesAlike()) alpha = 1;
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    // Clearing depth obeys the depth mask, so writes have to be on before the clear further down.
    glDepthMask(GL_TRUE);
    m_frame.Build(scene, width, height, alpha);
    const Camera* camera = m_frame.camera();
    Color clear = camera ? camera->backgroundColor : Color{0.2f, 0.22f, 0.28f, 1};
    const Batches& batches = m_frame.batches();
    const Material* backdrop = m_frame.backdrop();
    const glm::mat4& viewProj = m_frame.viewProj();
    const Vec3& eye = m_frame.eye();
    const Vec3 &viewForward = m_frame.viewForward(), &viewRight = m_frame.viewRight();
    const float pixelsPerUnit = m_frame.pixelsPerUnit();
    // All meshes are made up front: DrawBatches only looks them up, and making one in the middle
    // of a pass would disturb the bound vertex array.
    for (const auto& [key, list] : batches) GlMesh(key.mesh);
    for (const ModelStage& stage : m_frame.modelStages())
        for (const auto& [key, list] : stage.batches) GlMesh(key.mesh);

    // The backdrop goes behind everything, drawn after the opaque meshes so that only the pixels they left
    // uncovered are shaded.
    auto drawBackdrop = [&] {
        if (!backdrop) return;
        // The opaque pass leaves culling on.
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glUseProgram(m_gradientProgram);
        glUniform3fv(glGetUniformLocation(m_gradientProgram, "uTop"), 1, glm::value_ptr(m_frame.sky()));
        glUniform3fv(glGetUniformLocation(m_gradientProgram, "uMid"), 1,
                     glm::value_ptr(Rgb(backdrop->GetColor("_ColorMid"))));
        glUniform3fv(glGetUniformLocation(m_gradientProgram, "uBot"), 1, glm::value_ptr(m_frame.ground()));
        glBindVertexArray(m_emptyVao);
        // Twelve vertices make the four triangles added to the stats below.
        glDrawArrays(GL_TRIANGLES, 0, 12);
        ++m_stats.drawCalls;
        m_stats.triangles += 4;
        glDepthMask(GL_TRUE);
    };
    std::vector<float> verts;  // the world text's quads
    if (camera) {
        // World text: every name tag and pop-up from the one atlas, in one call. Each keeps a readable size
        // on screen, no taller than a tap target; a name tag gives way where it would cover the followed
        // racer or a nearer tag; a dark outline keeps the ink readable over any backdrop.
        struct Placed {
            const WorldText* text;
            TextAtlas::Entry entry;
            Pose pose;
            float lineH, ink;
        };
        std::vector<Placed> placed;
        // Pixels per canvas unit, from the first canvas or, without one, from a 960-unit-high
        // screen. At 1920 pixels high that fallback is 2, so text is held between 40 and 80
        // pixels.
        const float unit = m_frame.canvases().empty()
                               ? static_cast<float>(height) / 960.0f
                               : m_frame.canvases().front()->ScaleFactor(static_cast<float>(width),
                                                                         static_cast<float>(height));
        for (WorldText* w : m_frame.worldTexts()) {
            if (!w->enabled() || w->text.empty()) continue;
            const TextAtlas::Entry* e = m_text->Get(w->text);
            if (!e) continue;
            const GameObject& o = w->gameObject();
            Pose pose = m_frame.PoseOf(o);
            // Text right at the camera would cover the screen: it fades out over the last few units.
            const float fade = std::clamp((glm::length(pose.position - eye) - 2.5f) / 3.0f, 0.0f, 1.0f);
            // At 2.5 units or closer nothing is left to draw; at 4 units the share is (4 - 2.5) /
            // 3 = 0.5, and from 5.5 units on the ink is whole.
            if (fade <= 0) continue;
            float lineH = w->size * pose.scale.y;
            const float depth = glm::dot(pose.position - eye, viewForward);
            if (depth > 0.01f && pixelsPerUnit > 0)
                lineH *= clutter::TagScale(lineH * pixelsPerUnit / depth, clutter::kTagMinUnits * unit,
                                           clutter::kTagMaxUnits * unit);
            placed.push_back({w, *e, pose, lineH, fade});
        }
        {
            auto toScreen = [&](Vec3 p) {
                const glm::vec4 c = viewProj * glm::vec4(p, 1);
                // Behind the camera w is not positive and dividing by it would mirror the point
                // onto the screen, so such a point is sent far outside instead.
                if (c.w <= 1e-4f) return Vec2(-1e9f);
                return Vec2((c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width),
                            (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(height));
            };
            // Without an active focus the box has no size and lies far off screen, where it
            // overlaps no visible tag.
            clutter::Box focusBox{-1e9f, -1e9f, -1e9f, -1e9f};
            if (const GameObject* focus = m_frame.focus().Get(); focus && focus->activeInHierarchy()) {
                const Vec3 feet = m_frame.PoseOf(*focus).position;
                // Starts inside out, so the first corner sets all four sides and the later ones
                // can only widen it.
                focusBox = {1e9f, 1e9f, -1e9f, -1e9f};
                // Four corners of an upright rectangle around the focus, 0.8 wide across the view
                // and 1.7 tall from its position.
                for (float sx : {-0.4f, 0.4f})
                    for (float sy : {0.0f, 1.7f}) {
                        const Vec2 q = toScreen(feet + viewRight * sx + Vec3(0, sy, 0));
                        focusBox = {std::min(focusBox.x0, q.x), std::min(focusBox.y0, q.y),
                                    std::max(focusBox.x1, q.x), std::max(focusBox.y1, q.y)};
                    }
            }
            std::vector<clutter::Tag> tags;
            // Maps a tag back to its entry in placed, as texts that do not give way are skipped.
            // If only entries 1 and 2 are tags, keep[0] belongs to placed[1].
            std::vector<size_t> tagOf;
            for (size_t i = 0; i < placed.size(); ++i) {
                const Placed& t = placed[i];
                const float depth = glm::dot(t.pose.position - eye, viewForward);
                if (!t.text->givesWay || depth <= 0.01f) continue;
                const Vec2 c = toScreen(t.pose.position);
                const float hpx = t.lineH * pixelsPerUnit / depth;
                const float wpx =
                    hpx * static_cast<float>(t.entry.width) / static_cast<float>(std::max(t.entry.height, 1));
                tags.push_back({{c.x - wpx / 2, c.y - hpx / 2, c.x + wpx / 2, c.y + hpx / 2}, depth});
                tagOf.push_back(i);
            }
            const std::vector<float> keep = clutter::GiveWay(tags, focusBox);
            // Multiplied, so both reasons to fade add up: a tag at half ink near the camera that
            // also gives way ends at 0.5 * 0.2 = 0.1.
            for (size_t k = 0; k < tagOf.size(); ++k) placed[tagOf[k]].ink *= keep[k];
        }
        for (const Placed& t : placed) {
            const TextAtlas::Entry& entry = t.entry;
            const float lineH = t.lineH;
            float lineW =
                lineH * static_cast<float>(entry.width) / static_cast<float>(std::max(entry.height, 1));
            Vec3 right = t.pose.rotation * math::Right() * lineW, up = t.pose.rotation * math::Up() * lineH;
            // The lower left corner of a quad centred on the position; right and up span its full
            // width and height.
            Vec3 origin = t.pose.position - right * 0.5f - up * 0.5f;
            int col = static_cast<int>(t.text->alignment) % 3;
            if (col == 0) origin += right * 0.5f;
            if (col == 2) origin -= right * 0.5f;
            auto quad = [&](Vec3 o0, Color c) {
                auto vert = [&](Vec3 p, float tu, float tv) {
                    verts.insert(verts.end(), {p.x, p.y, p.z, tu, tv, c.r, c.g, c.b, c.a});
                };
                Vec3 p00 = o0, p10 = o0 + right, p11 = o0 + right + up, p01 = o0 + up;
                // The larger v goes with the lower edge and v0 with the upper one; swapping them
                // would turn the text upside down.
                vert(p00, entry.u0, entry.v1);
                vert(p10, entry.u1, entry.v1);
                vert(p11, entry.u1, entry.v0);
                vert(p00, entry.u0, entry.v1);
                vert(p11, entry.u1, entry.v0);
                vert(p01, entry.u0, entry.v0);
            };
            Color ink = t.text->color;
            // Set before the outline is made, because the outline's alpha is 0.6 of this one and
            // has to fade along with the text.
            ink.a *= t.ink;
            const Vec3 across = t.pose.rotation * math::Right() * (lineH * 0.035f),
                       upward = t.pose.rotation * math::Up() * (lineH * 0.035f);
            // Eight dark copies, each shifted by about 3.5% of the line height; the diagonals use
            // 0.7 so that they reach about as far as the straight ones. The coloured quad comes
            // last because the text is drawn without a depth test and later quads cover earlier
            // ones.
            for (const Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1), Vec2(0.7f, 0.7f),
                                 Vec2(-0.7f, 0.7f), Vec2(0.7f, -0.7f), Vec2(-0.7f, -0.7f)})
                quad(origin + across * d.x + upward * d.y, Color{0, 0, 0, 0.6f * ink.a});
            quad(origin, ink);
        }
    }
    // Built before the comparison below, which includes its vertices and runs.
    m_ui.Build(m_frame.canvases(), width, height, stick, *m_text);
    // A frame the same as the one on screen need not be drawn again.
    if (m_skipStill && m_frame.modelStages().empty()) {
        std::vector<unsigned char> frame;
        auto add = [&frame](const void* data, size_t size) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            frame.insert(frame.end(), bytes, bytes + size);
        };
        const int size[3] = {width, height, camera ? 1 : 0};
        add(size, sizeof size);
        add(&clear, sizeof clear);
        if (backdrop) {
            add(glm::value_ptr(m_frame.sky()), sizeof(Vec3));
            add(glm::value_ptr(m_frame.ground()), sizeof(Vec3));
            const Color mid = backdrop->GetColor("_ColorMid");
            add(&mid, sizeof mid);
        }
        add(glm::value_ptr(viewProj), sizeof(float) * 16);
        for (const auto& [key, list] : batches) {
            // The count goes in ahead of the instances so that the bytes also tell where one batch
            // ends and the next begins.
            const size_t count = list.size();
            add(&key, sizeof key);
            add(&count, sizeof count);
            add(list.data(), count * sizeof(Instance));
        }
        add(verts.data(), verts.size() * sizeof(float));
        add(m_ui.vertices().data(), m_ui.vertices().size() * sizeof(UiPass::Vertex));
        for (const UiPass::Run& run : m_ui.runs()) {
            add(&run.first, sizeof run.first);
            add(&run.icons, sizeof run.icons);
        }
        // The atlas may have started over and put other text where the same coordinates point.
        const uint64_t generation = m_text->generation();
        add(&generation, sizeof generation);
        if (m_drawnOnce && frame == m_lastFrame) return false;
        m_lastFrame = std::move(frame);
    }
    m_drawnOnce = true;
    // The backdrop covers every pixel the course leaves, so only depth needs clearing then.
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(backdrop ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (camera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(m_meshProgram);
        glUniformMatrix4fv(m_mesh.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        Vec3 sun = glm::normalize(Vec3(-0.45f, 0.85f, -0.35f));
        glUniform3fv(m_mesh.sunDir, 1, glm::value_ptr(sun));
        glUniform3f(m_mesh.sunColor, 1.0f, 0.95f, 0.85f);
        // Softens the backdrop's colours before they light the meshes: a sky channel of 0.4
        // becomes 0.7, halfway to white, and a ground channel of 0.2 becomes 0.2 * 0.6 + 0.6 * 0.4
        // = 0.36.
        Vec3 sky = glm::mix(m_frame.sky(), Vec3(1), 0.5f),
             ground = glm::mix(m_frame.ground(), Vec3(0.6f), 0.4f);
        glUniform3fv(m_mesh.sky, 1, glm::value_ptr(sky));
        glUniform3fv(m_mesh.ground, 1, glm::value_ptr(ground));
        // One upload serves the opaque, shadow and see-through passes, so nothing may upload other
        // instances until all three are done.
        UploadInstances(batches);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        DrawBatches(batches, false);
        drawBackdrop();

        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // From here on shapes are tested against the opaque depth but do not write their own, so
        // one blended surface cannot cut out another drawn after it.
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pulls the shadows slightly towards the viewer in depth, so that they do not flicker
        // against the floor they lie on.
        glPolygonOffset(-1, -1);
        glUseProgram(m_shadowProgram);
        glUniformMatrix4fv(m_shadowViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        for (const auto& [key, list] : batches) {
            if (key.mode != BatchKey::kShadow || list.empty()) continue;
            const Mesh& mesh = m_meshes.at(key.mesh);
            DrawInstances(mesh, m_batchStart.at(key), 0, mesh.bodyCount, list.size());
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        // drawBackdrop turns culling off when there is a backdrop.
        glEnable(GL_CULL_FACE);
        // Uniforms belong to their program, so the camera and light set for the opaque pass still
        // hold.
        glUseProgram(m_meshProgram);
        DrawBatches(batches, true);
        glDisable(GL_CULL_FACE);

        if (!verts.empty()) {
            // World text shows through whatever stands in front of it.
            glDisable(GL_DEPTH_TEST);
            glUseProgram(m_textProgram);
            glUniformMatrix4fv(glGetUniformLocation(m_textProgram, "uViewProj"), 1, GL_FALSE,
                               glm::value_ptr(viewProj));
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, m_text->texture());
            glUniform1i(glGetUniformLocation(m_textProgram, "uText"), 0);
            glBindVertexArray(m_textVao);
            glBindBuffer(GL_ARRAY_BUFFER, m_textVbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
                         GL_STREAM_DRAW);
            // Nine floats make a vertex and 27 a triangle. One text is nine quads, 486 floats,
            // which gives 54 vertices and 18 triangles.
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 9));
            ++m_stats.drawCalls;
            m_stats.triangles += static_cast<int64_t>(verts.size() / 27);
        }
        glDepthMask(GL_TRUE);
    } else {
        drawBackdrop();
    }
    m_ui.Draw(width, height, *m_text, m_stats);
    // Has to come last: it lies over the interface, and its own uploads replace the course's
    // instances and m_batchStart.
    DrawModelViews(width, height);
    glBindVertexArray(0);
    return true;
}

// Sets up its own camera, light and instances without building a snapshot, and fills in the stats
// itself since it does not go through DrawInstances.
void GlRenderer::DrawReferenceCubes(int count, int width, int height) {
    m_stats = {};
    glViewport(0, 0, width, height);
    glClearColor(0.5f, 0.6f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    int id = 0;
    m_frame.MeshFor(MeshKind::Box, 0, id);
    Mesh& mesh = GlMesh(id);
    std::vector<Instance> cubes;
    // The side of the smallest square grid that holds them all: 10 cubes give 4, filled as rows of
    // 4, 4 and 2.
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        const int row = i / side;
        Vec3 at(static_cast<float>(i % side) - static_cast<float>(side) / 2.0f, 0, static_cast<float>(row));
        // Spreads the grid positions 1.6 units apart and leaves the cubes at their own size.
        glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), at * 1.6f), Vec3(1));
        cubes.push_back(Instance::Of(m, Color{0.9f, 0.5f, 0.2f, 1}));
    }
    // Height, setback and target all grow with the side, so the grid is seen from a similar angle
    // whatever the count.
    glm::mat4 view = glm::lookAt(Vec3(0, static_cast<float>(side) * 0.9f, -static_cast<float>(side) * 0.4f),
                                 Vec3(0, 0, static_cast<float>(side) * 0.7f), Vec3(0, 1, 0));
    glm::mat4 proj = glm::perspective(glm::radians(60.0f),
                                      static_cast<float>(width) / static_cast<float>(height), 0.3f, 1000.0f);
    glm::mat4 vp = proj * view;
    glUseProgram(m_meshProgram);
    glUniformMatrix4fv(glGetUniformLocation(m_meshProgram, "uViewProj"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniform1i(glGetUniformLocation(m_meshProgram, "uMode"), 0);
    glUniform3f(glGetUniformLocation(m_meshProgram, "uSunDir"), -0.45f, 0.8f, -0.4f);
    glUniform3f(glGetUniformLocation(m_meshProgram, "uSunColor"), 1, 0.95f, 0.85f);
    glUniform3f(glGetUniformLocation(m_meshProgram, "uSky"), 0.8f, 0.85f, 0.95f);
    glUniform3f(glGetUniformLocation(m_meshProgram, "uGround"), 0.5f, 0.45f, 0.4f);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cubes.size() * sizeof(Instance)), cubes.data(),
                 GL_STREAM_DRAW);
    // The cubes are the buffer's only contents, so they start at instance 0 and m_batchStart is
    // not needed.
    BindInstances(mesh, 0);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.bodyCount), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(cubes.size()));
    glBindVertexArray(0);
    m_stats.drawCalls = 1;
    m_stats.triangles = static_cast<int64_t>(mesh.bodyCount / 3) * count;
}

}  // namespace platform
