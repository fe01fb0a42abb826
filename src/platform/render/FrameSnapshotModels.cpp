// Model views: a few meshes of the scene drawn in a box of the screens with their own camera, over
// everything else (the turning axe in the shop's preview).
#include "platform/core/GameObject.h"
#include "platform/render/FrameSnapshot.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/ModelView.h"
#include "platform/ui/UIRect.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Climbs the parent chain starting at the object's own transform, so the root counts as under
// itself.
bool Under(const GameObject& o, const GameObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

}  // namespace

// Needs the renderer and model view lists already gathered. Afterwards `m_modelMeshes[i]` belongs
// to `m_modelViews[i]`, the pairing AddModelStages indexes by.
void FrameSnapshot::GatherModelViews() {
    // The model and UIRect are dereferenced later without another check, so views lacking either
    // must go first. A dropped view claims nothing: its model's meshes stay in the course's list.
    std::erase_if(m_modelViews, [](const ModelView* v) {
        return !v->enabled() || !v->model || !v->gameObject().GetComponent<UIRect>();
    });
    m_modelMeshes.assign(m_modelViews.size(), {});
    if (m_modelViews.empty()) return;
    // The predicate moves a renderer while deciding its removal. With models nested or shared
    // between views, the first matching view takes it and later ones go without.
    std::erase_if(m_meshRenderers, [&](MeshRenderer* r) {
        for (size_t i = 0; i < m_modelViews.size(); ++i)
            if (Under(r->gameObject(), *m_modelViews[i]->model.Get())) {
                m_modelMeshes[i].push_back(r);
                return true;
            }
        return false;
    });
}

void FrameSnapshot::AddModelStages(int width, int height) {
    m_stages.clear();
    for (size_t i = 0; i < m_modelViews.size(); ++i) {
        const ModelView& view = *m_modelViews[i];
        if (m_modelMeshes[i].empty()) continue;
        const PixelRect box = view.gameObject().GetComponent<UIRect>()->ScreenRect(
            static_cast<float>(width), static_cast<float>(height));
        ModelStage stage;
        // Rounds the edges outwards, then takes the size from them, so that partly covered pixels
        // are included: x 10.4 and width 20.3 give pixels 10 to 31, a width of 21.
        stage.x = static_cast<int>(std::floor(box.x));
        stage.y = static_cast<int>(std::floor(box.y));
        stage.width = static_cast<int>(std::ceil(box.x + box.width)) - stage.x;
        stage.height = static_cast<int>(std::ceil(box.y + box.height)) - stage.y;
        // An empty box would also divide by zero in the aspect ratio below.
        if (stage.width <= 0 || stage.height <= 0) continue;

        const GameObject& model = *view.model.Get();
        // The camera's offsets are added to the model's position alone, so it follows the model's
        // moves but not its rotation: a turning model is seen turning.
        const Vec3 at = PoseOf(model).position;
        const glm::mat4 viewMatrix = glm::lookAt(at + view.eye, at + view.lookAt, Vec3(0, 1, 0));
        const float fov = std::clamp(view.fieldOfView, 1.0f, 170.0f);
        stage.viewProj = glm::perspective(glm::radians(fov),
                                          static_cast<float>(stage.width) / static_cast<float>(stage.height),
                                          0.05f, 200.0f) *
                         viewMatrix;

        for (MeshRenderer* r : m_modelMeshes[i]) {
            if (!r->enabled()) continue;
            const auto& slots = r->sharedMaterials();
            if (slots.empty() || !slots[0]) continue;
            const GameObject& o = r->gameObject();
            const Pose pose = PoseOf(o);
            int id = 0;
            // The ratio comes from the scaled size, so that caps stay round after stretching: 1 by
            // 2 by 1 gives 0.25, a cap radius of 0.5 at height 2.
            const MeshData& mesh = MeshFor(r->mesh, CapsuleRatio(r->size * pose.scale), id);
            glm::mat4 m = glm::translate(glm::mat4(1), pose.position) * glm::mat4_cast(pose.rotation);
            m = glm::scale(m, pose.scale * r->size);
            const bool ends = mesh.indices.size() > mesh.bodyIndexCount;
            // One instance covers both index ranges when slot 1 is absent, null or the same
            // material object. Otherwise the loop's 0 and 1 serve directly as kBody and kEnds.
            const bool oneLook = !ends || slots.size() < 2 || !slots[1] || slots[1] == slots[0];
            for (int slot = 0; slot < (oneLook ? 1 : 2); ++slot) {
                const Material& material =
                    slot < static_cast<int>(slots.size()) && slots[slot] ? *slots[slot] : *slots[0];
                const Color c = material.color();
                if (c.a <= 0.01f) continue;
                const int mode = material.shader == "Unlit"         ? BatchKey::kUnlit
                                 : material.shader == "Transparent" ? BatchKey::kSeeThrough
                                                                    : BatchKey::kLit;
                stage.batches[{id, oneLook ? BatchKey::kWhole : slot, mode}].push_back(Instance::Of(m, c));
            }
        }
        if (!stage.batches.empty()) m_stages.push_back(std::move(stage));
    }
}

}  // namespace platform
