// Model views: a few meshes of the scene drawn in a box of the screens with their own camera, over
// everything else (the turning axe in the shop's preview).
#include "platform/core/GameObject.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/render/gl/MeshGen.h"
#include "platform/ui/ModelView.h"
#include "platform/ui/UIRect.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

uint64_t KeyOf(const GameObject& o) { return (uint64_t(o.SlotIndex()) << 32) | o.Generation(); }

bool Under(const GameObject& o, const GameObject& root) {
    for (const Transform* t = &o.transform(); t; t = t->parent())
        if (&t->gameObject() == &root) return true;
    return false;
}

}  // namespace

void GlRenderer::GatherModelViews() {
    std::erase_if(m_modelViews, [](const ModelView* v) {
        return !v->enabled() || !v->model || !v->gameObject().GetComponent<UIRect>();
    });
    m_modelMeshes.assign(m_modelViews.size(), {});
    if (m_modelViews.empty()) return;
    std::erase_if(m_meshRenderers, [&](MeshRenderer* r) {
        for (size_t i = 0; i < m_modelViews.size(); ++i)
            if (Under(r->gameObject(), *m_modelViews[i]->model.Get())) {
                m_modelMeshes[i].push_back(r);
                return true;
            }
        return false;
    });
}

void GlRenderer::DrawModelViews(int width, int height, float alpha) {
    for (size_t i = 0; i < m_modelViews.size(); ++i) {
        const ModelView& view = *m_modelViews[i];
        if (m_modelMeshes[i].empty()) continue;
        const PixelRect box = view.gameObject().GetComponent<UIRect>()->ScreenRect(
            static_cast<float>(width), static_cast<float>(height));
        const int x = static_cast<int>(std::floor(box.x)), y = static_cast<int>(std::floor(box.y));
        const int w = static_cast<int>(std::ceil(box.x + box.width)) - x;
        const int h = static_cast<int>(std::ceil(box.y + box.height)) - y;
        if (w <= 0 || h <= 0) continue;

        const GameObject& model = *view.model.Get();
        const Vec3 at = PoseOf(&model, KeyOf(model), alpha).position;
        const glm::mat4 viewMatrix = glm::lookAt(at + view.eye, at + view.lookAt, Vec3(0, 1, 0));
        const float fov = std::clamp(view.fieldOfView, 1.0f, 170.0f);
        const glm::mat4 viewProj =
            glm::perspective(glm::radians(fov), static_cast<float>(w) / static_cast<float>(h), 0.05f,
                             200.0f) *
            viewMatrix;

        std::map<BatchKey, std::vector<Instance>> batches;
        for (MeshRenderer* r : m_modelMeshes[i]) {
            if (!r->enabled()) continue;
            const auto& slots = r->sharedMaterials();
            if (slots.empty() || !slots[0]) continue;
            const GameObject& o = r->gameObject();
            const Pose pose = PoseOf(&o, KeyOf(o), alpha);
            int id = 0;
            Mesh& mesh = MeshFor(static_cast<int>(r->mesh), CapsuleRatio(r->size * pose.scale), id);
            glm::mat4 m = glm::translate(glm::mat4(1), pose.position) * glm::mat4_cast(pose.rotation);
            m = glm::scale(m, pose.scale * r->size);
            const bool ends = mesh.totalCount > mesh.bodyCount;
            const bool oneLook = !ends || slots.size() < 2 || !slots[1] || slots[1] == slots[0];
            for (int slot = 0; slot < (oneLook ? 1 : 2); ++slot) {
                const Material& material =
                    slot < static_cast<int>(slots.size()) && slots[slot] ? *slots[slot] : *slots[0];
                const Color c = material.color();
                if (c.a <= 0.01f) continue;
                Instance instance;
                std::memcpy(instance.model, glm::value_ptr(m), sizeof instance.model);
                instance.color[0] = c.r, instance.color[1] = c.g, instance.color[2] = c.b,
                instance.color[3] = c.a;
                const int mode = material.shader == "Unlit" ? 1 : material.shader == "Transparent" ? 2 : 0;
                batches[{id, oneLook ? 2 : slot, mode}].push_back(instance);
            }
        }
        if (batches.empty()) continue;

        // The box only: its own depth, nothing drawn outside it.
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glUseProgram(m_meshProgram);
        glUniformMatrix4fv(m_mesh.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        const Vec3 sun = glm::normalize(Vec3(-0.45f, 0.85f, 0.6f));  // from the front left of the viewer
        glUniform3fv(m_mesh.sunDir, 1, glm::value_ptr(sun));
        // Brighter than the course: a shop's spot light on a pale box.
        glUniform3f(m_mesh.sunColor, 1.3f, 1.24f, 1.1f);
        glUniform3f(m_mesh.sky, 1.25f, 1.25f, 1.25f);
        glUniform3f(m_mesh.ground, 0.9f, 0.85f, 0.8f);
        UploadInstances(batches);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        DrawBatches(batches, false);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawBatches(batches, true);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, width, height);
    }
}

}  // namespace platform
