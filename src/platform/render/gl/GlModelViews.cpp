// Model views: each stage of the frame (the turning axe in the shop's preview) drawn in its box with its own
// camera and light, over everything else.
#include "platform/render/gl/GlRenderer.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

namespace platform {

void GlRenderer::DrawModelViews(int width, int height) {
    for (const ModelStage& stage : m_frame.modelStages()) {
        const int x = stage.x, y = stage.y, w = stage.width, h = stage.height;
        // The box only: its own depth, nothing drawn outside it.
        glViewport(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, w, h);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glUseProgram(m_meshProgram);
        glUniformMatrix4fv(m_mesh.viewProj, 1, GL_FALSE, glm::value_ptr(stage.viewProj));
        const Vec3 sun = glm::normalize(Vec3(-0.45f, 0.85f, 0.6f));  // from the front left of the viewer
        glUniform3fv(m_mesh.sunDir, 1, glm::value_ptr(sun));
        // Brighter than the course: a shop's spot light on a pale box.
        glUniform3f(m_mesh.sunColor, 1.3f, 1.24f, 1.1f);
        glUniform3f(m_mesh.sky, 1.25f, 1.25f, 1.25f);
        glUniform3f(m_mesh.ground, 0.9f, 0.85f, 0.8f);
        UploadInstances(stage.batches);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        DrawBatches(stage.batches, false);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawBatches(stage.batches, true);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_SCISSOR_TEST);
        glViewport(0, 0, width, height);
    }
}

}  // namespace platform
