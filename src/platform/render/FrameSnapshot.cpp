/*
 * Turns a scene into batches of mesh instances, with poses blended between the last two captures.
 * Capture records the world poses of what is drawn; Build gathers the components anew, sets up the
 * camera from its blended pose and then fills the batches. The order inside Build matters:
 * occlusion, culling and the particle size limit need the eye and view set first, and the
 * occlusion step must run before the meshes that read its fades. Batches are keyed by mesh, part
 * and mode, and a generated mesh is kept for later use under its id.
 */
#include "platform/render/FrameSnapshot.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Carrier.h"
#include "platform/render/GhostOf.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ScreenClutter.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ModelView.h"
#include "platform/ui/WorldText.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

namespace platform {
namespace {

// Slot in the high half, generation in the low one, so objects that held the same slot under
// different generations do not share a pose or a fade. Slot 5, generation 2 gives 0x500000002.
uint64_t KeyOf(const GameObject& o) { return (uint64_t(o.SlotIndex()) << 32) | o.Generation(); }

// Read from right to left: the mesh is scaled on its own axes, then turned, then moved.
glm::mat4 Matrix(const Pose& p, const Vec3& size) {
    glm::mat4 m = glm::translate(glm::mat4(1), p.position) * glm::mat4_cast(p.rotation);
    return glm::scale(m, p.scale * size);
}

/// Below a part of a carrier, not one of its own parts.
bool Carried(const GameObject& o) {
    // The walk stops at the nearest carrier above and asks whether that is the direct parent. In
    // racer > body > log, the log meets the racer at the second step and is carried; the body
    // meets it at the first and is not.
    for (Transform* p = o.transform().parent(); p; p = p->parent())
        if (p->gameObject().GetComponent<Carrier>()) return p != o.transform().parent();
    return false;
}

/// The six planes of a view-projection's clip volume, for keeping what cannot show out of the draw calls.
class Frustum {
public:
    // A point is inside when x, y and z each lie between -w and w in clip space, so each plane is
    // the fourth row of the matrix plus or minus one of the first three. glm indexes columns,
    // hence the transpose.
    explicit Frustum(const glm::mat4& viewProj) {
        const glm::mat4 t = glm::transpose(viewProj);
        for (size_t i = 0; i < 3; ++i) {
            const auto row = static_cast<glm::mat4::length_type>(i);
            m_planes[2 * i] = t[3] + t[row];
            m_planes[2 * i + 1] = t[3] - t[row];
        }
        for (glm::vec4& p : m_planes) {
            // Unit normals turn the dot product in Sees into a distance in world units that can be
            // compared with a radius.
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
    // The low 24 bits fit a float exactly, so the result runs from 0 to 1 with both ends possible.
    return static_cast<float>(x & 0xFFFFFF) / float(0xFFFFFF);
}

int ModeOf(const Material& m) {
    if (m.shader == "Unlit") return BatchKey::kUnlit;
    if (m.shader == "Transparent") return BatchKey::kSeeThrough;
    return BatchKey::kLit;
}

Vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace

Instance Instance::Of(const glm::mat4& model, const Color& color) {
    Instance i;
    std::memcpy(i.model, glm::value_ptr(model), sizeof i.model);
    i.color[0] = color.r, i.color[1] = color.g, i.color[2] = color.b, i.color[3] = color.a;
    return i;
}

int FrameSnapshot::MeshId(MeshKind kind, float capRatio) {
    // Ratios are rounded to steps of 1/50, so capsules of nearly the same proportions share a
    // mesh: 0.5 adds 25. Kinds lie 100 apart, so a ratio of 1.99 or more would run into the ids of
    // the next kind.
    return static_cast<int>(kind) * 100 +
           (kind == MeshKind::Capsule ? static_cast<int>(std::lround(capRatio * 50)) : 0);
}

const MeshData& FrameSnapshot::MeshFor(MeshKind kind, float capRatio, int& id) {
    id = MeshId(kind, capRatio);
    auto it = m_meshes.find(id);
    if (it != m_meshes.end()) return it->second;
    return m_meshes.emplace(id, GenerateMesh(kind, capRatio)).first->second;
}

void FrameSnapshot::Gather(const Scene& scene) {
    m_meshRenderers.clear();
    m_particles.clear();
    m_worldTexts.clear();
    m_canvases.clear();
    m_modelViews.clear();
    m_camera = nullptr;
    Camera* firstCamera = nullptr;
    std::vector<const GameObject*> ghostsHidden;
    for (Component* c : scene.FindObjectsOfType<Component>()) {
        // The exact type is compared, so a component of a class derived from one of these lands in
        // no list.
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
        else if (type == typeid(ModelView))
            m_modelViews.push_back(static_cast<ModelView*>(c));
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
        // Sorted addresses allow the binary search below for each renderer.
        std::sort(ghostsHidden.begin(), ghostsHidden.end());
        std::erase_if(m_meshRenderers, [&](const MeshRenderer* r) {
            return std::binary_search(ghostsHidden.begin(), ghostsHidden.end(), &r->gameObject());
        });
    }
    GatherModelViews();
}

void FrameSnapshot::Capture(const Scene& scene) {
    // The swap makes the last poses the previous ones, and the older map is then cleared and
    // refilled. Clearing before the swap would lose the poses to blend from.
    std::swap(m_previous, m_current);
    m_current.clear();
    Gather(scene);
    auto keep = [&](const GameObject& o) {
        const Transform& t = o.transform();
        m_current[KeyOf(o)] = Pose{t.position(), t.rotation(), t.lossyScale()};
    };
    for (MeshRenderer* m : m_meshRenderers) keep(m->gameObject());
    for (const auto& list : m_modelMeshes)
        for (MeshRenderer* m : list) keep(m->gameObject());
    for (WorldText* w : m_worldTexts) keep(w->gameObject());
    for (ParticleSystem* p : m_particles) keep(p->gameObject());
    if (m_camera) keep(m_camera->gameObject());
    // Equal sizes and each current key found among the previous ones mean the same set of objects.
    // Poses are compared exactly, so the slightest movement counts as a difference.
    m_capturesAlike = m_previous.size() == m_current.size() &&
                      std::all_of(m_current.begin(), m_current.end(), [&](const auto& entry) {
                          const auto prev = m_previous.find(entry.first);
                          return prev != m_previous.end() && prev->second.position == entry.second.position &&
                                 prev->second.rotation == entry.second.rotation &&
                                 prev->second.scale == entry.second.scale;
                      });
}

Pose FrameSnapshot::PoseOf(const GameObject& o) const {
    const uint64_t key = KeyOf(o);
    const float alpha = m_alpha;
    auto cur = m_current.find(key);
    // An object that was not captured, such as one created since, is shown where it stands now.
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
    // The picture trails the last capture: going from x = 1 to x = 2, alpha 0.25 shows 1.25. A
    // move from 10 to 14 is over the limit above and shows 14 at once.
    return Pose{glm::mix(a.position, b.position, alpha), glm::slerp(a.rotation, b.rotation, alpha),
                glm::mix(a.scale, b.scale, alpha)};
}

void FrameSnapshot::Build(const Scene& scene, int width, int height, float alpha) {
    m_alpha = std::clamp(alpha, 0.0f, 1.0f);
    m_batches.clear();
    m_backdrop = nullptr;
    // The lists hold raw pointers and components may have come or gone since the capture, so they
    // are not reused from it.
    Gather(scene);
    const Camera* camera = m_camera;
    m_viewProj = glm::mat4(1);
    m_eye = Vec3(0);
    m_viewForward = Vec3(0, 0, 1), m_viewRight = Vec3(1, 0, 0), m_viewUp = Vec3(0, 1, 0);
    m_pixelsPerUnit = 0;  // screen pixels a world unit spans at depth 1
    m_height = static_cast<float>(height);
    m_time = scene.time();
    if (camera) {
        m_camera->viewAspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
        const GameObject& co = camera->gameObject();
        Pose cp = PoseOf(co);
        // The view of the blended pose, built the way the camera builds its own.
        Vec3 r = cp.rotation * math::Right(), u = cp.rotation * math::Up(), f = cp.rotation * math::Forward();
        // glm indexes the column first, so these lines fill rows with right, up and minus forward.
        // The view looks down -z: a point 5 units ahead of the eye gets z = -5.
        glm::mat4 view(1);
        view[0][0] = r.x, view[1][0] = r.y, view[2][0] = r.z;
        view[0][1] = u.x, view[1][1] = u.y, view[2][1] = u.z;
        view[0][2] = -f.x, view[1][2] = -f.y, view[2][2] = -f.z;
        // Moves the eye to the origin of view space. The third term has no minus because its row
        // already holds the negated forward.
        view[3][0] = -glm::dot(r, cp.position);
        view[3][1] = -glm::dot(u, cp.position);
        view[3][2] = glm::dot(f, cp.position);
        const glm::mat4 proj =
            camera->ProjectionMatrix(static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
        m_viewProj = proj * view;
        m_eye = cp.position;
        m_viewForward = f, m_viewRight = r, m_viewUp = u;
        // proj[1][1] is the cotangent of half the vertical field of view, and clip space is 2
        // high, hence the half. For 60 degrees and 960 pixels: 1.732 * 480, about 831.
        m_pixelsPerUnit = proj[1][1] * static_cast<float>(height) * 0.5f;
    }
    if (camera) StepOcclusion();
    AddMeshes();
    AddParticles();
    AddModelStages(width, height);
    // With no gradient material found, the former sky and ground colours stay.
    if (m_backdrop) {
        m_sky = Rgb(m_backdrop->GetColor("_ColorTop"));
        m_ground = Rgb(m_backdrop->GetColor("_ColorBot"));
    }
}

void FrameSnapshot::StepOcclusion() {
    std::vector<uint64_t> hiding;
    const GameObject* focus = m_focus.Get();
    if (focus && focus->activeInHierarchy()) {
        const Pose at = PoseOf(*focus);
        for (MeshRenderer* r : m_meshRenderers) {
            // AddMeshes applies this fade to lit boxes, so other shapes and modes are not tested.
            if (!r->enabled() || r->mesh != MeshKind::Box) continue;
            const auto& slots = r->sharedMaterials();
            if (slots.empty() || !slots[0] || ModeOf(*slots[0]) != BatchKey::kLit) continue;
            const GameObject& o = r->gameObject();
            // The walk starts at the object itself, so neither the focus nor anything hanging
            // below it counts as hiding it.
            bool onFocus = false;
            for (const Transform* t = &o.transform(); t && !onFocus; t = t->parent())
                onFocus = &t->gameObject() == focus;
            if (onFocus) continue;
            const Pose pose = PoseOf(o);
            const OcclusionFade::Box box{KeyOf(o), pose.position, pose.rotation,
                                         glm::abs(r->size * pose.scale)};
            if (OcclusionFade::Hides(m_eye, at.position, box)) hiding.push_back(box.key);
        }
    }
    // Runs even with an empty list, so that the fade also learns when nothing hides the focus any
    // more.
    m_fade.Step(hiding, m_frameSeconds);
}

void FrameSnapshot::AddMeshes() {
    const Frustum frustum(m_viewProj);
    for (MeshRenderer* r : m_meshRenderers) {
        if (!r->enabled()) continue;
        const auto& slots = r->sharedMaterials();
        if (slots.empty() || !slots[0]) continue;
        // Taken before the culling, so the backdrop gives its colours wherever its object stands.
        // Gradient renderers add no mesh and no shadow here.
        if (slots[0]->shader == "Gradient") {
            if (!m_backdrop) m_backdrop = slots[0].get();
            continue;
        }
        const GameObject& o = r->gameObject();
        Pose pose = PoseOf(o);
        // Half the diagonal of this extent is the culling radius, which holds for any rotation: an
        // extent of 2, 1, 2 has diagonal 3 and radius 1.5. A culled mesh loses its shadow too.
        const Vec3 extent = r->size * pose.scale;
        // What lies wholly outside the view costs vertex work and draws nothing.
        if (!frustum.Sees(pose.position, 0.5f * glm::length(extent))) continue;
        int id = 0;
        const float ratio = CapsuleRatio(extent);
        const MeshData& mesh = MeshFor(r->mesh, ratio, id);
        glm::mat4 model = Matrix(pose, r->size);
        const float faded = r->mesh == MeshKind::Box ? m_fade.Faded(KeyOf(o)) : 0.0f;
        const float gone = clutter::FadeShare(r->fadeSince, m_time, clutter::kFellFadeSeconds);
        if (gone >= 1) continue;
        // Ends painted like the body (one material, or the same in both slots) go in the body's draw.
        const bool ends = mesh.indices.size() > mesh.bodyIndexCount;
        const bool oneLook = ends && (slots.size() < 2 || !slots[1] || slots[1] == slots[0]);
        // Slot 0 is the body and slot 1 the ends. Ends with a look of their own take a second
        // instance with the same matrix.
        for (int slot = 0; slot < 2; ++slot) {
            if (slot == 1 && (!ends || oneLook)) break;
            const Material* m =
                slot < static_cast<int>(slots.size()) && slots[slot] ? slots[slot].get() : slots[0].get();
            Color c = m->color();
            // Goes on to the next slot, since an invisible body can still have visible ends.
            if (c.a <= 0.01f) continue;
            int mode = ModeOf(*m);
            // The factor runs from 1 at no fade to kFadedAlpha at full fade. The mode has to
            // change with it, which moves the instance to another batch.
            if (faded > 0 && mode == BatchKey::kLit) {
                // A solid between the camera and the racer is drawn see-through, after what it hid.
                c.a *= 1 - (1 - OcclusionFade::kFadedAlpha) * faded;
                mode = BatchKey::kSeeThrough;
            }
            if (gone > 0) {
                // Comes on top of the occlusion fade: alpha 0.8 with a quarter gone leaves 0.6.
                // Unlit materials keep their mode.
                c.a *= 1 - gone;
                if (mode == BatchKey::kLit) mode = BatchKey::kSeeThrough;
            }
            m_batches[{id, oneLook ? BatchKey::kWhole : slot, mode}].push_back(Instance::Of(model, c));
        }
        // A soft round shadow on the ground under what casts one. What a carrier carries lies in its shadow
        // already.
        if (r->castsShadow && !Carried(o)) {
            float radius = std::max(extent.x, extent.z) * (r->mesh == MeshKind::Capsule ? 1.3f : 1.1f);
            // The ground is not looked up but taken to be at the bottom of the object: centre at 1
            // and height 2 give 0.03. That small lift keeps the shadow from fighting the ground
            // for depth.
            float groundY = pose.position.y - 0.5f * extent.y + 0.03f;
            // For a plain tilt these parts are the sine of half the angle, so 0.3 is about 35
            // degrees. A lying object has half its thickness below the centre and its length along
            // the ground.
            if (std::fabs(pose.rotation.x) > 0.3f || std::fabs(pose.rotation.z) > 0.3f)  // lying down
                groundY = pose.position.y - 0.5f * std::min(extent.x, extent.z) + 0.03f,
                radius = std::max(radius, extent.y);
            int planeId = 0;
            // Called for the id and to have the mesh generated; the data itself is not needed
            // here.
            MeshFor(MeshKind::Plane, 0, planeId);
            glm::mat4 s =
                glm::scale(glm::translate(glm::mat4(1), Vec3(pose.position.x, groundY, pose.position.z)),
                           Vec3(radius * 2, 1, radius * 2));
            m_batches[{planeId, BatchKey::kBody, BatchKey::kShadow}].push_back(
                Instance::Of(s, Color{0.05f, 0.05f, 0.12f, 0.38f * (1 - gone)}));
        }
    }
}

void FrameSnapshot::AddParticles() {
    // Particles: drawn from each play's clock, so the same play always shows the same burst.
    int cubeId = 0;
    MeshFor(MeshKind::Box, 0, cubeId);
    for (ParticleSystem* p : m_particles) {
        if (!p->IsAlive() || !p->enabled()) continue;
        const GameObject& o = p->gameObject();
        Pose pose = PoseOf(o);
        float t = p->time();
        float life = std::max(p->startLifetime, 0.05f);
        // Births stop at the end of emission, while ages below still run on t, so the last
        // particles live out their time.
        float emitting = std::min(t, p->emissionEnd());
        int count =
            std::min(240, p->burstCount + static_cast<int>(std::max(0.0f, p->emissionRate) * emitting));
        // Slot and play count vary the burst between objects and plays; within one play the seed
        // stays the same from frame to frame.
        uint32_t seed = o.SlotIndex() * 7919u + static_cast<uint32_t>(p->playCount()) * 104729u;
        for (int i = 0; i < count; ++i) {
            // The index alone gives the birth time: the burst at 0, then one per 1 / rate. With a
            // burst of 10 and a rate of 20, particle 14 is born at 0.2 seconds.
            float born = i < p->burstCount
                             ? 0
                             : static_cast<float>(i - p->burstCount) / std::max(p->emissionRate, 0.001f);
            float age = t - born;
            if (age < 0 || age > life) continue;
            // Three hashes are drawn per particle, so steps of 3 keep neighbours from sharing a
            // value.
            uint32_t h = seed + static_cast<uint32_t>(i) * 3u;
            float a = Hash01(h) * 6.2831853f, up = 0.35f + 0.65f * Hash01(h + 1),
                  sp = 0.5f + 0.5f * Hash01(h + 2);
            // up lies between 0.35 and 1, so each particle starts upwards, and the sideways part
            // shrinks from 0.79 to 0.4 as it grows.
            Vec3 dir = glm::normalize(Vec3(std::cos(a) * (1 - up * 0.6f), up, std::sin(a) * (1 - up * 0.6f)));
            // Worked out from the age alone, with no stored state: a straight flight less a fall
            // of 3 * age², which is 0.75 units after half a second.
            Vec3 at = pose.position + dir * (p->startSpeed * sp * age) + Vec3(0, -3.0f * age * age, 0);
            float size = p->startSize * (1 - 0.7f * age / life);
            // Depth is measured along the view direction, not as straight distance from the eye,
            // to match the pixels per unit at depth 1.
            size = std::min(
                size, clutter::ChipSizeLimit(glm::dot(at - m_eye, m_viewForward), m_pixelsPerUnit, m_height));
            if (size <= 0) continue;
            glm::mat4 m = glm::translate(glm::mat4(1), at) *
                          glm::rotate(glm::mat4(1), a + age * 6, glm::normalize(Vec3(1, up, 0.3f)));
            m = glm::scale(m, Vec3(size));
            m_batches[{cubeId, BatchKey::kBody, BatchKey::kUnlit}].push_back(Instance::Of(m, p->color));
        }
    }
}

}  // namespace platform
