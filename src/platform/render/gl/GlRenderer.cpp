#include "platform/render/gl/GlRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/CharacterBody.h"
#include "platform/render/Camera.h"
#include "platform/render/GhostOf.h"
#include "platform/render/Material.h"
#include "platform/render/MeshGen.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/OcclusionFade.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/gl/Shaders.h"
#include "platform/render/gl/TextAtlas.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/WorldText.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace platform {
namespace {

constexpr int kWholeMesh = 2;  // the batch slot of body and ends drawn together in one colour

uint64_t KeyOf(const GameObject& o) { return (uint64_t(o.SlotIndex()) << 32) | o.Generation(); }

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

GlRenderer::Instance MakeInstance(const glm::mat4& m, const Color& c) {
    GlRenderer::Instance i;
    std::memcpy(i.model, glm::value_ptr(m), sizeof i.model);
    i.color[0] = c.r, i.color[1] = c.g, i.color[2] = c.b, i.color[3] = c.a;
    return i;
}

glm::mat4 Matrix(const GlRenderer::Pose& p, const Vec3& size) {
    glm::mat4 m = glm::translate(glm::mat4(1), p.position) * glm::mat4_cast(p.rotation);
    return glm::scale(m, p.scale * size);
}

/// Below a racer (an object moved by a character body) but not the racer's own body.
bool Carried(const GameObject& o) {
    for (Transform* p = o.transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<CharacterBody>()) return p != o.transform().parent();
    return false;
}

/// The six planes of a view-projection's clip volume, for keeping what cannot show out of the draw calls.
class Frustum {
public:
    explicit Frustum(const glm::mat4& viewProj) {
        const glm::mat4 t = glm::transpose(viewProj);
        for (size_t i = 0; i < 3; ++i) {
            const auto row = static_cast<glm::mat4::length_type>(i);
            m_planes[2 * i] = t[3] + t[row];
            m_planes[2 * i + 1] = t[3] - t[row];
        }
        for (glm::vec4& p : m_planes) {
            const float len = glm::length(Vec3(p));
            if (len > 0) p /= len;
        }
    }
    /// False only when the sphere lies wholly outside one of the planes.
    bool Sees(const Vec3& centre, float radius) const {
        for (const glm::vec4& p : m_planes)
            if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
        return true;
    }

private:
    glm::vec4 m_planes[6];
};

/// A small hash to scatter particles the same way every time a play is drawn.
float Hash01(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return static_cast<float>(x & 0xFFFFFF) / float(0xFFFFFF);
}

int ModeOf(const Material& m) {
    if (m.shader == "Unlit") return 1;
    if (m.shader == "Transparent") return 2;
    return 0;
}

}  // namespace

GlRenderer::GlRenderer() = default;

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

bool GlRenderer::Init(std::string& error) {
    m_meshProgram = LinkProgram((std::string(shaders::kInstanceInputs) + shaders::kMeshVertex).c_str(),
                                shaders::kMeshFragment, error);
    if (!m_meshProgram) return false;
    m_shadowProgram = LinkProgram((std::string(shaders::kInstanceInputs) + shaders::kShadowVertex).c_str(),
                                  shaders::kShadowFragment, error);
    if (!m_shadowProgram) return false;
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
    glGenVertexArrays(1, &m_emptyVao);

    glGenVertexArrays(1, &m_textVao);
    glGenBuffers(1, &m_textVbo);
    glBindVertexArray(m_textVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_textVbo);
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

GlRenderer::Mesh& GlRenderer::MeshFor(int kind, float capRatio, int& id) {
    id = kind * 100 +
         (kind == static_cast<int>(MeshKind::Capsule) ? static_cast<int>(std::lround(capRatio * 50)) : 0);
    auto it = m_meshes.find(id);
    if (it != m_meshes.end()) return it->second;
    MeshData data = GenerateMesh(static_cast<MeshKind>(kind), capRatio);
    // Each triangle gets its own three vertices with the face's outward normal: flat shading. The shapes are
    // convex around their centre, so outward is away from it; a plane faces +y.
    std::vector<Vec3> vertices;
    vertices.reserve(data.indices.size() * 2);
    for (size_t t = 0; t + 2 < data.indices.size(); t += 3) {
        Vec3 a = data.positions[data.indices[t]], b = data.positions[data.indices[t + 1]],
             c = data.positions[data.indices[t + 2]];
        Vec3 n = glm::cross(b - a, c - a);
        float len = glm::length(n);
        n = len > 0 ? n / len : Vec3(0, 1, 0);
        float side = glm::dot(n, (a + b + c) / 3.0f);
        if (std::fabs(side) < 1e-4f)
            n = Vec3(0, 1, 0);
        else if (side < 0)
            n = -n;
        for (const Vec3& p : {a, b, c}) vertices.insert(vertices.end(), {p, n});
    }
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
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(Vec3), reinterpret_cast<void*>(sizeof(Vec3)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ebo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    for (int i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 16)));
        glVertexAttribDivisor(1 + i, 1);
    }
    glBindVertexArray(0);
    return m_meshes.emplace(id, m).first->second;
}

void GlRenderer::Gather(const Scene& scene) {
    m_meshRenderers.clear();
    m_particles.clear();
    m_worldTexts.clear();
    m_canvases.clear();
    m_camera = nullptr;
    Camera* firstCamera = nullptr;
    std::vector<const GameObject*> ghostsHidden;
    for (Component* c : scene.FindObjectsOfType<Component>()) {
        const std::type_info& type = typeid(*c);
        if (type == typeid(GhostOf)) {
            const GameObject* target = static_cast<GhostOf*>(c)->target.Get();
            if (target && target->activeInHierarchy()) ghostsHidden.push_back(&c->gameObject());
        } else if (type == typeid(MeshRenderer))
            m_meshRenderers.push_back(static_cast<MeshRenderer*>(c));
        else if (type == typeid(ParticleSystem))
            m_particles.push_back(static_cast<ParticleSystem*>(c));
        else if (type == typeid(WorldText))
            m_worldTexts.push_back(static_cast<WorldText*>(c));
        else if (type == typeid(Canvas))
            m_canvases.push_back(static_cast<Canvas*>(c));
        else if (type == typeid(Camera) && c->enabled()) {
            // As Camera::Main: the first tagged "MainCamera", else the first.
            auto* cam = static_cast<Camera*>(c);
            if (!firstCamera) firstCamera = cam;
            if (!m_camera && cam->gameObject().CompareTag(Camera::kMainCameraTag)) m_camera = cam;
        }
    }
    if (!m_camera) m_camera = firstCamera;
    // An outline whose object stands is not drawn.
    if (!ghostsHidden.empty()) {
        std::sort(ghostsHidden.begin(), ghostsHidden.end());
        std::erase_if(m_meshRenderers, [&](const MeshRenderer* r) {
            return std::binary_search(ghostsHidden.begin(), ghostsHidden.end(), &r->gameObject());
        });
    }
}

void GlRenderer::Capture(const Scene& scene) {
    std::swap(m_previous, m_current);
    m_current.clear();
    Gather(scene);
    auto keep = [&](const GameObject& o) {
        const Transform& t = o.transform();
        m_current[KeyOf(o)] = Pose{t.position(), t.rotation(), t.lossyScale()};
    };
    for (MeshRenderer* m : m_meshRenderers) keep(m->gameObject());
    for (WorldText* w : m_worldTexts) keep(w->gameObject());
    for (ParticleSystem* p : m_particles) keep(p->gameObject());
    if (m_camera) keep(m_camera->gameObject());
}

GlRenderer::Pose GlRenderer::PoseOf(const void* object, uint64_t key, float alpha) const {
    const auto& o = *static_cast<const GameObject*>(object);
    auto cur = m_current.find(key);
    if (cur == m_current.end()) {
        const Transform& t = o.transform();
        return Pose{t.position(), t.rotation(), t.lossyScale()};
    }
    auto prev = m_previous.find(key);
    if (prev == m_previous.end()) return cur->second;
    const Pose& a = prev->second;
    const Pose& b = cur->second;
    // A jump (a respawn, a reload) is shown as it is, not swept across the course.
    if (glm::length(b.position - a.position) > 3.0f) return b;
    return Pose{glm::mix(a.position, b.position, alpha), glm::slerp(a.rotation, b.rotation, alpha),
                glm::mix(a.scale, b.scale, alpha)};
}

void GlRenderer::UploadInstances(const std::map<BatchKey, std::vector<Instance>>& batches) {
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
    const auto* indices = reinterpret_cast<void*>(static_cast<uintptr_t>(firstIndex * sizeof(uint32_t)));
    BindInstances(mesh, firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT, indices,
                            static_cast<GLsizei>(instances));
    ++m_stats.drawCalls;
    m_stats.triangles += static_cast<int64_t>(count / 3) * static_cast<int64_t>(instances);
}

void GlRenderer::DrawBatches(const std::map<BatchKey, std::vector<Instance>>& batches, bool seeThrough) {
    int mode = -1;
    // Opaque: rounded shapes (racers, trees, logs) before boxes (floors, steps): what stands in front goes
    // first, so the floors behind it are not shaded for nothing. See-through: the other way round, the large
    // boxes (water, step outlines) under the rounded shapes that stand in front of them (a fading crown over
    // the water), since blending needs what is behind drawn first.
    std::vector<const std::pair<const BatchKey, std::vector<Instance>>*> order;
    order.reserve(batches.size());
    for (const auto& batch : batches) order.push_back(&batch);
    if (!seeThrough) std::reverse(order.begin(), order.end());
    for (const auto* batch : order) {
        const auto& [key, list] = *batch;
        if (list.empty() || (key.mode == 2) != seeThrough || key.mode == 3) continue;
        const Mesh& mesh = m_meshes.at(key.mesh);
        uint32_t first = key.slot == 1 ? mesh.bodyCount : 0;
        uint32_t count = key.slot == 0   ? mesh.bodyCount
                         : key.slot == 1 ? mesh.totalCount - mesh.bodyCount
                                         : mesh.totalCount;
        if (count == 0) continue;
        if (key.mode != mode) glUniform1i(m_mesh.mode, mode = key.mode);
        DrawInstances(mesh, m_batchStart.at(key), first, count, list.size());
    }
}

void GlRenderer::StepOcclusion(const Vec3& eye, float alpha) {
    std::vector<uint64_t> hiding;
    const GameObject* focus = m_focus.Get();
    if (focus && focus->activeInHierarchy()) {
        const Pose at = PoseOf(focus, KeyOf(*focus), alpha);
        for (MeshRenderer* r : m_meshRenderers) {
            if (!r->enabled() || r->mesh != MeshKind::Box) continue;
            const auto& slots = r->sharedMaterials();
            if (slots.empty() || !slots[0] || ModeOf(*slots[0]) != 0) continue;
            const GameObject& o = r->gameObject();
            bool onFocus = false;
            for (const Transform* t = &o.transform(); t && !onFocus; t = t->parent())
                onFocus = &t->gameObject() == focus;
            if (onFocus) continue;
            const Pose pose = PoseOf(&o, KeyOf(o), alpha);
            const OcclusionFade::Box box{KeyOf(o), pose.position, pose.rotation,
                                         glm::abs(r->size * pose.scale)};
            if (OcclusionFade::Hides(eye, at.position, box)) hiding.push_back(box.key);
        }
    }
    m_fade.Step(hiding, m_frameSeconds);
}

void GlRenderer::Draw(const Scene& scene, int width, int height, float alpha, const StickOverlay& stick) {
    m_stats = {};
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    Gather(scene);
    Camera* camera = m_camera;
    Color clear = camera ? camera->backgroundColor : Color{0.2f, 0.22f, 0.28f, 1};

    glm::mat4 viewProj(1);
    Vec3 eye(0);
    if (camera) {
        const GameObject& co = camera->gameObject();
        Pose cp = PoseOf(&co, KeyOf(co), alpha);
        // The view of the blended pose, built the way the camera builds its own.
        Vec3 r = cp.rotation * math::Right(), u = cp.rotation * math::Up(), f = cp.rotation * math::Forward();
        glm::mat4 view(1);
        view[0][0] = r.x, view[1][0] = r.y, view[2][0] = r.z;
        view[0][1] = u.x, view[1][1] = u.y, view[2][1] = u.z;
        view[0][2] = -f.x, view[1][2] = -f.y, view[2][2] = -f.z;
        view[3][0] = -glm::dot(r, cp.position);
        view[3][1] = -glm::dot(u, cp.position);
        view[3][2] = glm::dot(f, cp.position);
        viewProj =
            camera->ProjectionMatrix(static_cast<float>(width) / static_cast<float>(std::max(height, 1))) *
            view;
        eye = cp.position;
    }
    const Frustum frustum(viewProj);
    if (camera) StepOcclusion(eye, alpha);

    // Gather the shown renderers; the backdrop material paints the whole background.
    std::map<BatchKey, std::vector<Instance>> batches;
    const Material* backdrop = nullptr;
    for (MeshRenderer* r : m_meshRenderers) {
        if (!r->enabled()) continue;
        const auto& slots = r->sharedMaterials();
        if (slots.empty() || !slots[0]) continue;
        if (slots[0]->shader == "Gradient") {
            if (!backdrop) backdrop = slots[0].get();
            continue;
        }
        const GameObject& o = r->gameObject();
        Pose pose = PoseOf(&o, KeyOf(o), alpha);
        const Vec3 extent = r->size * pose.scale;
        // What lies wholly outside the view costs vertex work and draws nothing.
        if (!frustum.Sees(pose.position, 0.5f * glm::length(extent))) continue;
        int id = 0;
        const float ratio = CapsuleRatio(extent);
        Mesh& mesh = MeshFor(static_cast<int>(r->mesh), ratio, id);
        glm::mat4 model = Matrix(pose, r->size);
        const float faded = r->mesh == MeshKind::Box ? m_fade.Faded(KeyOf(o)) : 0.0f;
        // Ends painted like the body (one material, or the same in both slots) go in the body's draw.
        const bool ends = mesh.totalCount > mesh.bodyCount;
        const bool oneLook = ends && (slots.size() < 2 || !slots[1] || slots[1] == slots[0]);
        for (int slot = 0; slot < 2; ++slot) {
            if (slot == 1 && (!ends || oneLook)) break;
            const Material* m =
                slot < static_cast<int>(slots.size()) && slots[slot] ? slots[slot].get() : slots[0].get();
            Color c = m->color();
            if (c.a <= 0.01f) continue;
            int mode = ModeOf(*m);
            if (faded > 0 && mode == 0) {
                // A solid between the camera and the racer is drawn see-through, after what it hid.
                c.a *= 1 - (1 - OcclusionFade::kFadedAlpha) * faded;
                mode = 2;
            }
            batches[{id, oneLook ? kWholeMesh : slot, mode}].push_back(MakeInstance(model, c));
        }
        // A soft round shadow on the ground under racers, trees, logs and coins (the round shapes). What a
        // racer carries lies in its shadow already.
        if ((r->mesh == MeshKind::Capsule || r->mesh == MeshKind::Cylinder) && !Carried(o)) {
            float radius = std::max(extent.x, extent.z) * (r->mesh == MeshKind::Capsule ? 1.3f : 1.1f);
            float groundY = pose.position.y - 0.5f * extent.y + 0.03f;
            if (std::fabs(pose.rotation.x) > 0.3f || std::fabs(pose.rotation.z) > 0.3f)  // lying down
                groundY = pose.position.y - 0.5f * std::min(extent.x, extent.z) + 0.03f,
                radius = std::max(radius, extent.y);
            int planeId = 0;
            MeshFor(static_cast<int>(MeshKind::Plane), 0, planeId);
            glm::mat4 s =
                glm::scale(glm::translate(glm::mat4(1), Vec3(pose.position.x, groundY, pose.position.z)),
                           Vec3(radius * 2, 1, radius * 2));
            batches[{planeId, 0, 3}].push_back(MakeInstance(s, Color{0.05f, 0.05f, 0.12f, 0.38f}));
        }
    }

    // Particles: drawn from each play's clock, so the same play always shows the same burst.
    int cubeId = 0;
    MeshFor(static_cast<int>(MeshKind::Box), 0, cubeId);
    for (ParticleSystem* p : m_particles) {
        if (!p->IsAlive() || !p->enabled()) continue;
        const GameObject& o = p->gameObject();
        Pose pose = PoseOf(&o, KeyOf(o), alpha);
        float t = p->time();
        float life = std::max(p->startLifetime, 0.05f);
        float emitting = std::min(t, p->emissionEnd());
        int count =
            std::min(240, p->burstCount + static_cast<int>(std::max(0.0f, p->emissionRate) * emitting));
        uint32_t seed = o.SlotIndex() * 7919u + static_cast<uint32_t>(p->playCount()) * 104729u;
        for (int i = 0; i < count; ++i) {
            float born = i < p->burstCount
                             ? 0
                             : static_cast<float>(i - p->burstCount) / std::max(p->emissionRate, 0.001f);
            float age = t - born;
            if (age < 0 || age > life) continue;
            uint32_t h = seed + static_cast<uint32_t>(i) * 3u;
            float a = Hash01(h) * 6.2831853f, up = 0.35f + 0.65f * Hash01(h + 1),
                  sp = 0.5f + 0.5f * Hash01(h + 2);
            Vec3 dir = glm::normalize(Vec3(std::cos(a) * (1 - up * 0.6f), up, std::sin(a) * (1 - up * 0.6f)));
            Vec3 at = pose.position + dir * (p->startSpeed * sp * age) + Vec3(0, -3.0f * age * age, 0);
            float size = p->startSize * (1 - 0.7f * age / life);
            glm::mat4 m = glm::translate(glm::mat4(1), at) *
                          glm::rotate(glm::mat4(1), a + age * 6, glm::normalize(Vec3(1, up, 0.3f)));
            m = glm::scale(m, Vec3(size));
            batches[{cubeId, 0, 1}].push_back(MakeInstance(m, p->color));
        }
    }

    // The backdrop goes behind everything, drawn after the opaque meshes so that only the pixels they left
    // uncovered are shaded.
    auto drawBackdrop = [&] {
        if (!backdrop) return;
        glDisable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glUseProgram(m_gradientProgram);
        glUniform3fv(glGetUniformLocation(m_gradientProgram, "uTop"), 1, glm::value_ptr(m_sky));
        glUniform3fv(glGetUniformLocation(m_gradientProgram, "uMid"), 1,
                     glm::value_ptr(Rgb(backdrop->GetColor("_ColorMid"))));
        glUniform3fv(glGetUniformLocation(m_gradientProgram, "uBot"), 1, glm::value_ptr(m_ground));
        glBindVertexArray(m_emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 12);
        ++m_stats.drawCalls;
        m_stats.triangles += 4;
        glDepthMask(GL_TRUE);
    };
    // The backdrop covers every pixel the course leaves, so only depth needs clearing then.
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(backdrop ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (backdrop) {
        m_sky = Rgb(backdrop->GetColor("_ColorTop"));
        m_ground = Rgb(backdrop->GetColor("_ColorBot"));
    }
    if (camera) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(m_meshProgram);
        glUniformMatrix4fv(m_mesh.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        Vec3 sun = glm::normalize(Vec3(-0.45f, 0.85f, -0.35f));
        glUniform3fv(m_mesh.sunDir, 1, glm::value_ptr(sun));
        glUniform3f(m_mesh.sunColor, 1.0f, 0.95f, 0.85f);
        Vec3 sky = glm::mix(m_sky, Vec3(1), 0.5f), ground = glm::mix(m_ground, Vec3(0.6f), 0.4f);
        glUniform3fv(m_mesh.sky, 1, glm::value_ptr(sky));
        glUniform3fv(m_mesh.ground, 1, glm::value_ptr(ground));
        UploadInstances(batches);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        DrawBatches(batches, false);
        drawBackdrop();

        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1, -1);
        glUseProgram(m_shadowProgram);
        glUniformMatrix4fv(m_shadowViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        for (const auto& [key, list] : batches) {
            if (key.mode != 3 || list.empty()) continue;
            const Mesh& mesh = m_meshes.at(key.mesh);
            DrawInstances(mesh, m_batchStart.at(key), 0, mesh.bodyCount, list.size());
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_CULL_FACE);
        glUseProgram(m_meshProgram);
        DrawBatches(batches, true);
        glDisable(GL_CULL_FACE);

        // World text: every name tag and pop-up from the one atlas, in one call.
        std::vector<float> verts;
        for (WorldText* w : m_worldTexts) {
            if (!w->enabled() || w->text.empty()) continue;
            const TextAtlas::Entry* e = m_text->Get(w->text);
            if (!e) continue;
            TextAtlas::Entry entry = *e;
            const GameObject& o = w->gameObject();
            Pose pose = PoseOf(&o, KeyOf(o), alpha);
            float lineH = w->size * pose.scale.y;
            float lineW =
                lineH * static_cast<float>(entry.width) / static_cast<float>(std::max(entry.height, 1));
            Vec3 right = pose.rotation * math::Right() * lineW, up = pose.rotation * math::Up() * lineH;
            Vec3 origin = pose.position - right * 0.5f - up * 0.5f;
            int col = static_cast<int>(w->alignment) % 3;
            if (col == 0) origin += right * 0.5f;
            if (col == 2) origin -= right * 0.5f;
            auto quad = [&](Vec3 o0, Color c) {
                auto vert = [&](Vec3 p, float tu, float tv) {
                    verts.insert(verts.end(), {p.x, p.y, p.z, tu, tv, c.r, c.g, c.b, c.a});
                };
                Vec3 p00 = o0, p10 = o0 + right, p11 = o0 + right + up, p01 = o0 + up;
                vert(p00, entry.u0, entry.v1);
                vert(p10, entry.u1, entry.v1);
                vert(p11, entry.u1, entry.v0);
                vert(p00, entry.u0, entry.v1);
                vert(p11, entry.u1, entry.v0);
                vert(p01, entry.u0, entry.v0);
            };
            Vec3 shadow = (pose.rotation * math::Right()) * (lineH * 0.06f) -
                          (pose.rotation * math::Up()) * (lineH * 0.06f);
            // Text right at the camera would cover the screen: it fades out over the last few units.
            const float fade = std::clamp((glm::length(pose.position - eye) - 2.5f) / 3.0f, 0.0f, 1.0f);
            if (fade <= 0) continue;
            Color ink = w->color;
            ink.a *= fade;
            quad(origin + shadow, Color{0, 0, 0, 0.55f * ink.a});
            quad(origin, ink);
        }
        if (!verts.empty()) {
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
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 9));
            ++m_stats.drawCalls;
            m_stats.triangles += static_cast<int64_t>(verts.size() / 27);
        }
        glDepthMask(GL_TRUE);
    } else {
        drawBackdrop();
    }
    m_ui.Draw(m_canvases, width, height, stick, *m_text, m_stats);
    glBindVertexArray(0);
}

void GlRenderer::DrawReferenceCubes(int count, int width, int height) {
    m_stats = {};
    glViewport(0, 0, width, height);
    glClearColor(0.5f, 0.6f, 0.8f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    int id = 0;
    Mesh& mesh = MeshFor(static_cast<int>(MeshKind::Box), 0, id);
    std::vector<Instance> cubes;
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        const int row = i / side;
        Vec3 at(static_cast<float>(i % side) - static_cast<float>(side) / 2.0f, 0, static_cast<float>(row));
        glm::mat4 m = glm::scale(glm::translate(glm::mat4(1), at * 1.6f), Vec3(1));
        cubes.push_back(MakeInstance(m, Color{0.9f, 0.5f, 0.2f, 1}));
    }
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
    BindInstances(mesh, 0);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.bodyCount), GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(cubes.size()));
    glBindVertexArray(0);
    m_stats.drawCalls = 1;
    m_stats.triangles = static_cast<int64_t>(mesh.bodyCount / 3) * count;
}

}  // namespace platform
