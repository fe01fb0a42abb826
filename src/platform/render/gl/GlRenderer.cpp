#include "platform/render/gl/GlRenderer.h"

#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/CharacterBody.h"
#include "platform/render/Camera.h"
#include "platform/render/GhostOf.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ScreenClutter.h"
#include "platform/render/gl/MeshGen.h"
#include "platform/render/gl/TextAtlas.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/DropShadow.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModelView.h"
#include "platform/ui/Panel.h"
#include "platform/ui/UIRect.h"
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

// What every instanced mesh program reads: the mesh's corner, and per instance its model matrix and colour.
const char* kInstanceInputs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aM0;
layout(location = 2) in vec4 aM1;
layout(location = 3) in vec4 aM2;
layout(location = 4) in vec4 aM3;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProj;
)";

const char* kMeshVertex = R"(
layout(location = 6) in vec3 aNormal;
uniform int uMode;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
flat out vec4 vColor;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    // Normals go through the inverse transpose of rotation times scale: the rotation of n / scale^2.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
    vec3 c = aColor.rgb;
    if (uMode == 0 || uMode == 2) {
        float sun = max(dot(n, uSunDir), 0.0);
        vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
        c = c * (ambient * 0.55 + uSunColor * sun * 0.7);
    }
    vColor = vec4(c, aColor.a);
    gl_Position = uViewProj * (m * vec4(aPos, 1.0));
}
)";

// Faces are lit once per face (every vertex of a triangle carries the face's normal), so a pixel only
// takes its face's colour: nothing is interpolated and nothing is decided per pixel.
const char* kMeshFragment = R"(#version 330 core
precision highp float;
flat in vec4 vColor;
out vec4 oColor;
void main() {
    oColor = vColor;
}
)";

// The soft round shadows: a flat disc whose edge fades out, in its own program so that the plain meshes
// carry neither its varying nor its test.
const char* kShadowVertex = R"(
out vec2 vLocal;
flat out vec4 vColor;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vColor = aColor;
    vLocal = aPos.xz;
    gl_Position = uViewProj * (m * vec4(aPos, 1.0));
}
)";

const char* kShadowFragment = R"(#version 330 core
precision highp float;
in vec2 vLocal;
flat in vec4 vColor;
out vec4 oColor;
void main() {
    float d = length(vLocal) * 2.0;
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.25, 1.0, d)));
}
)";

const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec4 aPosUv;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec4 aShape;
layout(location = 3) in vec4 aLocal;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vLocal;
void main() {
    vUv = aPosUv.zw;
    vColor = aColor;
    vShape = aShape;
    vLocal = aLocal;
    gl_Position = vec4(aPosUv.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Shapes are signed distances in pixels, so edges stay smooth at every window size. A software rasteriser
// runs every branch of a shader for every pixel, so the shader comes twice: with ICONS 0 it knows only the
// plain shapes (panels, text, circles, coins, rings, frames) and no partial fill, which is what most of the
// screen is; with ICONS 1 it draws everything.
const char* kUiFragment = R"(
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vLocal;
uniform sampler2D uText;
out vec4 oColor;
float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Box(vec2 p, vec2 b) {
    vec2 q = abs(p) - b;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0);
}
#if ICONS
float Segment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h) - r;
}
// An arc of a ring around c opening towards +x, `spread` radians either side.
float Arc(vec2 p, vec2 c, float r, float w, float spread) {
    vec2 d = p - c;
    float ring = abs(length(d) - r) - w;
    return max(ring, (abs(atan(d.y, d.x)) - spread) * r);
}
// The icon shapes in units of the shorter half side (the box is -1..1 there).
float Icon(int kind, vec2 q) {
    if (kind == 6) {  // gear: a toothed wheel with a hole
        float a = atan(q.y, q.x);
        float r = 0.72 + 0.18 * smoothstep(-0.2, 0.2, sin(a * 8.0));
        return max(length(q) - r, 0.32 - length(q));
    }
    if (kind == 7)  // cross
        return min(Segment(q, vec2(-0.6, -0.6), vec2(0.6, 0.6), 0.16),
                   Segment(q, vec2(-0.6, 0.6), vec2(0.6, -0.6), 0.16));
    if (kind == 9) {  // cart: basket, handle, two wheels
        float h = clamp((q.y + 0.2) / 0.65, 0.0, 1.0);
        float basket = max(abs(q.x - 0.1) - mix(0.45, 0.65, h), abs(q.y - 0.12) - 0.32);
        float handle = Segment(q, vec2(-0.85, 0.62), vec2(-0.55, 0.44), 0.08);
        float wheels = min(length(q - vec2(-0.25, -0.55)) - 0.15, length(q - vec2(0.45, -0.55)) - 0.15);
        return min(min(basket, handle), wheels);
    }
    if (kind == 10 || kind == 11) {  // speaker, with sound waves or struck out
        float body = Box(q - vec2(-0.55, 0.0), vec2(0.17, 0.22));
        float t = clamp((q.x + 0.38) / 0.45, 0.0, 1.0);
        float cone = max(abs(q.y) - mix(0.22, 0.6, t), max(-0.38 - q.x, q.x - 0.07));
        float d = min(body, cone);
        if (kind == 10)
            return min(d, min(Arc(q, vec2(0.0), 0.38, 0.07, 0.8), Arc(q, vec2(0.0), 0.68, 0.07, 0.8)));
        return min(d, min(Segment(q, vec2(0.3, -0.3), vec2(0.8, 0.3), 0.09),
                          Segment(q, vec2(0.3, 0.3), vec2(0.8, -0.3), 0.09)));
    }
    if (kind == 12) {  // axe: a handle and a half-round blade
        float handle = Segment(q, vec2(-0.45, -0.85), vec2(0.3, 0.8), 0.09);
        vec2 c = vec2(0.12, 0.42);
        vec2 n = vec2(0.9, -0.43);
        float blade = max(length(q - c) - 0.55, -dot(q - c, n));
        return min(handle, blade);
    }
    return length(q) - 1.0;
}
float Star(vec2 p, float outer) {
    float k = 6.2831853 / 5.0;
    float a = atan(p.x, p.y);
    a = mod(a + k * 0.5, k) - k * 0.5;
    vec2 q = vec2(sin(abs(a)), cos(a)) * length(p);
    vec2 A = vec2(0.0, outer);
    vec2 B = vec2(sin(k * 0.5), cos(k * 0.5)) * outer * 0.45;
    vec2 n = normalize(vec2(A.y - B.y, B.x - A.x));
    return dot(q - A, n);
}
#endif
void main() {
    int kind = int(vShape.x + 0.5);
    vec2 half_ = vShape.yz;
    vec2 p = vLocal.xy;
    float fill = vLocal.z;
#if ICONS
    int method = int(vLocal.w + 0.5);
    if (fill < 1.0) {
        float t = method == 0 ? (p.x + half_.x) / (2.0 * half_.x)
                : method == 1 ? (p.y + half_.y) / (2.0 * half_.y)
                : fract(atan(p.x, p.y) / 6.2831853 + 1.0);
        if (t > fill) discard;
    }
#endif
    vec4 c = vColor;
    float d = 0.0;
    if (kind == 1) {
        c *= texture(uText, vUv);
    } else if (kind == 0) {
        d = RoundBox(p, half_, vShape.w);
    } else if (kind == 2) {
        d = length(p) - min(half_.x, half_.y);
#if ICONS
    } else if (kind == 3) {
        d = Star(p, min(half_.x, half_.y));
#endif
    } else if (kind == 4) {  // a gold coin with a darker rim, tinted by the colour
        float r = min(half_.x, half_.y);
        d = length(p) - r;
        c.rgb *= length(p) < r * 0.72 ? vec3(1.0, 0.8, 0.15) : vec3(0.85, 0.6, 0.1);
    } else if (kind == 5) {
        float r = min(half_.x, half_.y);
        d = abs(length(p) - r * 0.9) - r * 0.1;
    } else if (kind == 8) {
        d = abs(RoundBox(p, half_, vShape.w)) - max(2.0, min(half_.x, half_.y) * 0.08);
    }
#if ICONS
    else {
        float r = min(half_.x, half_.y);
        d = Icon(kind, p / r) * r;
    }
#endif
    if (kind != 1) c.a *= clamp(0.5 - d, 0.0, 1.0);
    if (c.a <= 0.002) discard;
    oColor = c;
}
)";

const char* kTextVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kTextFragment = R"(#version 330 core
precision highp float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uText;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uText, vUv);
    if (c.a <= 0.002) discard;
    oColor = c;
}
)";

// Drawn as two bands covering the screen, the upper from the middle colour to the top one, the lower from
// the bottom colour to the middle one: the colours are blended between the band's edges, so no pixel
// decides anything.
const char* kGradientVertex = R"(#version 330 core
uniform vec3 uTop;
uniform vec3 uMid;
uniform vec3 uBot;
out vec3 vColor;
void main() {
    int band = gl_VertexID / 6, corner = gl_VertexID % 6;
    float x = (corner == 1 || corner == 2 || corner == 4) ? 1.0 : -1.0;
    bool upper = corner == 2 || corner == 4 || corner == 5;
    float y = float(band) + (upper ? 0.0 : -1.0);
    vColor = band == 1 ? (upper ? uTop : uMid) : (upper ? uMid : uBot);
    gl_Position = vec4(x, y, 1.0, 1.0);
}
)";

const char* kGradientFragment = R"(#version 330 core
precision highp float;
in vec3 vColor;
out vec4 oColor;
void main() {
    oColor = vec4(vColor, 1.0);
}
)";

unsigned Compile(unsigned type, const char* source, std::string& error) {
    unsigned s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

unsigned Link(const char* vertex, const char* fragment, std::string& error) {
    unsigned v = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!v) return 0;
    unsigned f = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!f) return 0;
    unsigned p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        return 0;
    }
    return p;
}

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

/// Whether the segment from `a` to `b` passes through the box the matrix makes of the unit cube around the
/// origin (translation, rotation and a scale on each axis).
bool SegmentHitsBox(const Vec3& a, const Vec3& b, const Vec3& centre, const Quat& rotation,
                    const Vec3& extent) {
    const Quat back = glm::conjugate(rotation);
    const Vec3 p = back * (a - centre) / extent, q = back * (b - centre) / extent;
    const Vec3 d = q - p;
    float enter = 0, leave = 1;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-6f) {
            if (std::fabs(p[i]) > 0.5f) return false;
            continue;
        }
        float t0 = (-0.5f - p[i]) / d[i], t1 = (0.5f - p[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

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

/// Shape kinds the plain UI shader draws; every other kind, and any partial fill, needs the icon shader.
bool PlainShape(float kind, float fill) {
    const int k = static_cast<int>(kind);
    return fill >= 1 && (k == 0 || k == 1 || k == 2 || k == 4 || k == 5 || k == 8);
}

struct UiBuilder {
    /// A stretch of quads drawn by one of the two UI shaders, in the order they were added.
    struct Run {
        size_t first;
        bool icons;
    };
    std::vector<GlRenderer::UiVertex>& out;
    std::vector<Run> runs;

    void Quad(const PixelRect& r, Color c, float kind, float radius, float fill = 1, float method = 0,
              float u0 = 0, float v0 = 0, float u1 = 0, float v1 = 0) {
        float hw = r.width / 2, hh = r.height / 2;
        if (!(hw > 0 && hh > 0) || c.a <= 0) return;
        const bool icons = !PlainShape(kind, fill);
        if (runs.empty() || runs.back().icons != icons) runs.push_back({out.size(), icons});
        float cx = r.x + hw, cy = r.y + hh;
        // One pixel of margin for the smoothed edge.
        float mx = kind == 1 ? 0 : 1, my = mx;
        auto v = [&](float sx, float sy, float u, float vv) {
            out.push_back({cx + sx * (hw + mx), cy + sy * (hh + my), u, vv, c.r, c.g, c.b, c.a, kind, hw, hh,
                           radius, sx * (hw + mx), sy * (hh + my), fill, method});
        };
        v(-1, -1, u0, v1);
        v(1, -1, u1, v1);
        v(1, 1, u1, v0);
        v(-1, -1, u0, v1);
        v(1, 1, u1, v0);
        v(-1, 1, u0, v0);
    }
};

}  // namespace

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    for (auto& [id, m] : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ebo);
    }
    unsigned buffers[] = {m_instanceVbo, m_uiVbo, m_textVbo};
    glDeleteBuffers(3, buffers);
    unsigned arrays[] = {m_uiVao, m_textVao};
    glDeleteVertexArrays(2, arrays);
    for (unsigned p :
         {m_meshProgram, m_shadowProgram, m_uiProgram, m_uiIconProgram, m_textProgram, m_gradientProgram})
        if (p) glDeleteProgram(p);
}

bool GlRenderer::Init(std::string& error) {
    m_meshProgram = Link((std::string(kInstanceInputs) + kMeshVertex).c_str(), kMeshFragment, error);
    if (!m_meshProgram) return false;
    m_shadowProgram = Link((std::string(kInstanceInputs) + kShadowVertex).c_str(), kShadowFragment, error);
    if (!m_shadowProgram) return false;
    m_mesh = {
        glGetUniformLocation(m_meshProgram, "uViewProj"), glGetUniformLocation(m_meshProgram, "uMode"),
        glGetUniformLocation(m_meshProgram, "uSunDir"),   glGetUniformLocation(m_meshProgram, "uSunColor"),
        glGetUniformLocation(m_meshProgram, "uSky"),      glGetUniformLocation(m_meshProgram, "uGround")};
    m_shadowViewProj = glGetUniformLocation(m_shadowProgram, "uViewProj");
    const std::string plainUi = std::string("#version 330 core\n#define ICONS 0\n") + kUiFragment;
    const std::string iconUi = std::string("#version 330 core\n#define ICONS 1\n") + kUiFragment;
    m_uiProgram = Link(kUiVertex, plainUi.c_str(), error);
    if (!m_uiProgram) return false;
    m_uiIconProgram = Link(kUiVertex, iconUi.c_str(), error);
    if (!m_uiIconProgram) return false;
    m_textProgram = Link(kTextVertex, kTextFragment, error);
    if (!m_textProgram) return false;
    m_gradientProgram = Link(kGradientVertex, kGradientFragment, error);
    if (!m_gradientProgram) return false;
    glGenBuffers(1, &m_instanceVbo);
    glGenVertexArrays(1, &m_emptyVao);

    glGenVertexArrays(1, &m_uiVao);
    glGenBuffers(1, &m_uiVbo);
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    for (int i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(i);
        glVertexAttribPointer(i, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                              reinterpret_cast<void*>(static_cast<uintptr_t>(i * 16)));
    }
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
    m_modelViews.clear();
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
        std::sort(ghostsHidden.begin(), ghostsHidden.end());
        std::erase_if(m_meshRenderers, [&](const MeshRenderer* r) {
            return std::binary_search(ghostsHidden.begin(), ghostsHidden.end(), &r->gameObject());
        });
    }
    GatherModelViews();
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
    for (const auto& list : m_modelMeshes)
        for (MeshRenderer* m : list) keep(m->gameObject());
    for (WorldText* w : m_worldTexts) keep(w->gameObject());
    for (ParticleSystem* p : m_particles) keep(p->gameObject());
    if (m_camera) keep(m_camera->gameObject());
    m_capturesAlike = m_previous.size() == m_current.size() &&
                      std::all_of(m_current.begin(), m_current.end(), [&](const auto& entry) {
                          const auto prev = m_previous.find(entry.first);
                          return prev != m_previous.end() && prev->second.position == entry.second.position &&
                                 prev->second.rotation == entry.second.rotation &&
                                 prev->second.scale == entry.second.scale;
                      });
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

namespace {
constexpr float kFadeSeconds = 8.0f / 60;        // of drawn time, from solid to faded all the way
constexpr float kFadedAlpha = 0.22f;             // what is left of a box faded all the way
constexpr float kOccluderSide = 0.8f;            // a box whose longest side is shorter never hides a racer
constexpr float kFocusHeights[] = {0.5f, 1.1f};  // above the focus's feet: its body and its head
}  // namespace

void GlRenderer::StepOcclusion(const Vec3& eye, float alpha) {
    std::unordered_map<uint64_t, float> hiding;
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
            const Vec3 extent = glm::abs(r->size * pose.scale);
            if (std::max({extent.x, extent.y, extent.z}) < kOccluderSide) continue;
            for (float h : kFocusHeights) {
                // Stopping short of the racer keeps the ground it stands on out of the test.
                const Vec3 target = at.position + Vec3(0, h, 0);
                if (SegmentHitsBox(eye, glm::mix(eye, target, 0.92f), pose.position, pose.rotation, extent)) {
                    hiding[KeyOf(o)] = 1;
                    break;
                }
            }
        }
    }
    for (const auto& [key, one] : hiding) m_fade.try_emplace(key, 0.0f);
    for (auto& [key, fade] : m_fade) fade = FadeAfter(fade, hiding.count(key) > 0, m_frameSeconds);
    std::erase_if(m_fade, [](const auto& entry) { return entry.second <= 0; });
}

float GlRenderer::FadeAfter(float fade, bool hiding, float seconds) {
    const float step = std::max(0.0f, seconds) / kFadeSeconds;
    return hiding ? std::min(1.0f, fade + step) : std::max(0.0f, fade - step);
}

float GlRenderer::Faded(uint64_t key) const {
    auto it = m_fade.find(key);
    if (it == m_fade.end()) return 0;
    const float t = it->second;
    return t * t * (3 - 2 * t);  // eased in and out
}

bool GlRenderer::Draw(const Scene& scene, int width, int height, float alpha, const StickOverlay& stick) {
    m_stats = {};
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    // Nothing moved between the captures: any alpha shows the same, and 1 gives the captured values exactly
    // (a blend of equal values can stray by a rounding), so that a still frame is found still.
    if (m_skipStill && m_capturesAlike) alpha = 1;
    glViewport(0, 0, width, height);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    Gather(scene);
    Camera* camera = m_camera;
    Color clear = camera ? camera->backgroundColor : Color{0.2f, 0.22f, 0.28f, 1};

    glm::mat4 viewProj(1);
    Vec3 eye(0), viewForward(0, 0, 1), viewRight(1, 0, 0), viewUp(0, 1, 0);
    float pixelsPerUnit = 0;  // screen pixels a world unit spans at depth 1
    if (camera) {
        camera->viewAspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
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
        const glm::mat4 proj =
            camera->ProjectionMatrix(static_cast<float>(width) / static_cast<float>(std::max(height, 1)));
        viewProj = proj * view;
        eye = cp.position;
        viewForward = f, viewRight = r, viewUp = u;
        pixelsPerUnit = proj[1][1] * static_cast<float>(height) * 0.5f;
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
        const float faded = r->mesh == MeshKind::Box ? Faded(KeyOf(o)) : 0.0f;
        const float gone = clutter::FadeShare(r->fadeSince, scene.time(), clutter::kFellFadeSeconds);
        if (gone >= 1) continue;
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
                c.a *= 1 - (1 - kFadedAlpha) * faded;
                mode = 2;
            }
            if (gone > 0) {
                c.a *= 1 - gone;
                if (mode == 0) mode = 2;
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
            batches[{planeId, 0, 3}].push_back(
                MakeInstance(s, Color{0.05f, 0.05f, 0.12f, 0.38f * (1 - gone)}));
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
            size = std::min(size, clutter::ChipSizeLimit(glm::dot(at - eye, viewForward), pixelsPerUnit,
                                                         static_cast<float>(height)));
            if (size <= 0) continue;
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
        const float unit = m_canvases.empty() ? static_cast<float>(height) / 960.0f
                                              : m_canvases.front()->ScaleFactor(static_cast<float>(width),
                                                                                static_cast<float>(height));
        for (WorldText* w : m_worldTexts) {
            if (!w->enabled() || w->text.empty()) continue;
            const TextAtlas::Entry* e = m_text->Get(w->text);
            if (!e) continue;
            const GameObject& o = w->gameObject();
            Pose pose = PoseOf(&o, KeyOf(o), alpha);
            // Text right at the camera would cover the screen: it fades out over the last few units.
            const float fade = std::clamp((glm::length(pose.position - eye) - 2.5f) / 3.0f, 0.0f, 1.0f);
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
                if (c.w <= 1e-4f) return Vec2(-1e9f);
                return Vec2((c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width),
                            (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(height));
            };
            clutter::Box focusBox{-1e9f, -1e9f, -1e9f, -1e9f};
            if (const GameObject* focus = m_focus.Get(); focus && focus->activeInHierarchy()) {
                const Vec3 feet = PoseOf(focus, KeyOf(*focus), alpha).position;
                focusBox = {1e9f, 1e9f, -1e9f, -1e9f};
                for (float sx : {-0.4f, 0.4f})
                    for (float sy : {0.0f, 1.7f}) {
                        const Vec2 q = toScreen(feet + viewRight * sx + Vec3(0, sy, 0));
                        focusBox = {std::min(focusBox.x0, q.x), std::min(focusBox.y0, q.y),
                                    std::max(focusBox.x1, q.x), std::max(focusBox.y1, q.y)};
                    }
            }
            std::vector<clutter::Tag> tags;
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
            for (size_t k = 0; k < tagOf.size(); ++k) placed[tagOf[k]].ink *= keep[k];
        }
        for (const Placed& t : placed) {
            const TextAtlas::Entry& entry = t.entry;
            const float lineH = t.lineH;
            float lineW =
                lineH * static_cast<float>(entry.width) / static_cast<float>(std::max(entry.height, 1));
            Vec3 right = t.pose.rotation * math::Right() * lineW, up = t.pose.rotation * math::Up() * lineH;
            Vec3 origin = t.pose.position - right * 0.5f - up * 0.5f;
            int col = static_cast<int>(t.text->alignment) % 3;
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
            Color ink = t.text->color;
            ink.a *= t.ink;
            const Vec3 across = t.pose.rotation * math::Right() * (lineH * 0.035f),
                       upward = t.pose.rotation * math::Up() * (lineH * 0.035f);
            for (const Vec2 d : {Vec2(1, 0), Vec2(-1, 0), Vec2(0, 1), Vec2(0, -1), Vec2(0.7f, 0.7f),
                                 Vec2(-0.7f, 0.7f), Vec2(0.7f, -0.7f), Vec2(-0.7f, -0.7f)})
                quad(origin + across * d.x + upward * d.y, Color{0, 0, 0, 0.6f * ink.a});
            quad(origin, ink);
        }
    }
    BuildUi(width, height, stick);
    // A frame the same as the one on screen need not be drawn again.
    if (m_skipStill && m_modelViews.empty()) {
        std::vector<unsigned char> frame;
        auto add = [&frame](const void* data, size_t size) {
            const auto* bytes = static_cast<const unsigned char*>(data);
            frame.insert(frame.end(), bytes, bytes + size);
        };
        const int size[3] = {width, height, camera ? 1 : 0};
        add(size, sizeof size);
        add(&clear, sizeof clear);
        if (backdrop) {
            for (const char* name : {"_ColorTop", "_ColorMid", "_ColorBot"}) {
                const Color c = backdrop->GetColor(name);
                add(&c, sizeof c);
            }
        }
        add(glm::value_ptr(viewProj), sizeof(float) * 16);
        for (const auto& [key, list] : batches) {
            const size_t count = list.size();
            add(&key, sizeof key);
            add(&count, sizeof count);
            add(list.data(), count * sizeof(Instance));
        }
        add(verts.data(), verts.size() * sizeof(float));
        add(m_uiVerts.data(), m_uiVerts.size() * sizeof(UiVertex));
        for (const auto& [first, icons] : m_uiRuns) {
            add(&first, sizeof first);
            add(&icons, sizeof icons);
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
    DrawUi(width, height);
    DrawModelViews(width, height, alpha);
    glBindVertexArray(0);
    return true;
}

void GlRenderer::BuildUi(int width, int height, const StickOverlay& stick) {
    std::vector<UiVertex>& verts = m_uiVerts;
    verts.clear();
    UiBuilder ui{verts, {}};
    const float w = static_cast<float>(width), h = static_cast<float>(height);

    std::vector<Canvas*> canvases;
    for (Canvas* c : m_canvases)
        if (c->enabled()) canvases.push_back(c);
    // Only outermost canvases draw; a canvas inside another is drawn with it.
    std::erase_if(canvases, [](Canvas* c) {
        for (Transform* p = c->transform().parent(); p; p = p->parent())
            if (p->gameObject().GetComponent<Canvas>()) return true;
        return false;
    });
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
            if (!o->activeInHierarchy()) continue;
            order.push_back(o);
            const auto& kids = o->transform().children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
        for (const GameObject* o : order) {
            const UIRect* rect = o->GetComponent<UIRect>();
            if (!rect) continue;
            PixelRect r = rect->ScreenRect(w, h);
            const DropShadow* shadow = o->GetComponent<DropShadow>();
            if (shadow && !shadow->enabled()) shadow = nullptr;
            Vec2 off = shadow ? shadow->effectDistance * scale : Vec2(0);
            auto offset = [&](PixelRect p) {
                p.x += off.x, p.y += off.y;
                return p;
            };
            const float radius = std::min(14 * scale, 0.3f * std::min(r.width, r.height));
            if (const Panel* panel = o->GetComponent<Panel>();
                panel && panel->enabled() && panel->backgroundColor) {
                if (shadow) ui.Quad(offset(r), shadow->effectColor, 0, radius);
                ui.Quad(r, *panel->backgroundColor, 0, radius);
            }
            if (const Image* img = o->GetComponent<Image>(); img && img->enabled()) {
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
                } else if (const TextAtlas::Entry* e = m_text->Get(glyph)) {
                    TextAtlas::Entry entry = *e;
                    float gh = r.height, gw = gh * static_cast<float>(entry.width) /
                                              static_cast<float>(std::max(entry.height, 1));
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
                for (size_t i = 0; i <= label->text.size(); ++i)
                    if (i == label->text.size() || label->text[i] == '\n') {
                        lines.push_back(label->text.substr(start, i - start));
                        start = i + 1;
                    }
                float em = label->fontSize * scale;
                float lineH = em * 1.17f;
                float blockH = lineH * static_cast<float>(lines.size());
                int row = static_cast<int>(label->alignment) / 3,
                    col = static_cast<int>(label->alignment) % 3;
                float top = row == 0   ? r.y + r.height
                            : row == 1 ? r.y + (r.height + blockH) / 2
                                       : r.y + blockH;
                for (size_t li = 0; li < lines.size(); ++li) {
                    const TextAtlas::Entry* e = m_text->Get(lines[li]);
                    if (!e) continue;
                    TextAtlas::Entry entry = *e;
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
    if (stick.shown && stick.radius > 0) {
        float rr = stick.radius;
        ui.Quad({stick.base.x - rr, stick.base.y - rr, 2 * rr, 2 * rr}, Color{1, 1, 1, 0.18f}, 2, 0);
        ui.Quad({stick.base.x - rr, stick.base.y - rr, 2 * rr, 2 * rr}, Color{1, 1, 1, 0.6f}, 5, 0);
        float k = rr * 0.45f;
        ui.Quad({stick.knob.x - k, stick.knob.y - k, 2 * k, 2 * k}, Color{1, 1, 1, 0.85f}, 2, 0);
    }
    m_uiRuns.clear();
    for (const UiBuilder::Run& run : ui.runs) m_uiRuns.emplace_back(run.first, run.icons);
}

void GlRenderer::DrawUi(int width, int height) {
    const std::vector<UiVertex>& verts = m_uiVerts;
    if (verts.empty()) return;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_text->texture());
    for (unsigned program : {m_uiProgram, m_uiIconProgram}) {
        glUseProgram(program);
        glUniform2f(glGetUniformLocation(program, "uScreen"), w, h);
        glUniform1i(glGetUniformLocation(program, "uText"), 0);
    }
    glBindVertexArray(m_uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, m_uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(UiVertex)), verts.data(),
                 GL_STREAM_DRAW);
    for (size_t i = 0; i < m_uiRuns.size(); ++i) {
        const size_t end = i + 1 < m_uiRuns.size() ? m_uiRuns[i + 1].first : verts.size();
        glUseProgram(m_uiRuns[i].second ? m_uiIconProgram : m_uiProgram);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(m_uiRuns[i].first),
                     static_cast<GLsizei>(end - m_uiRuns[i].first));
        ++m_stats.drawCalls;
    }
    m_stats.triangles += static_cast<int64_t>(verts.size() / 3);
    glDisable(GL_BLEND);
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
