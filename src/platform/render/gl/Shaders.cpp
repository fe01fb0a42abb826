/*
 * Holds the GLSL source of the renderer's programs as strings, and the function that turns a
 * vertex and a fragment source into a GL program. LinkProgram sends each source through Compile
 * and links the results, with one error string passed down so the step that fails leaves its
 * message there. Stages meet by name: each in of a fragment stage needs an out of the same name
 * and type in its vertex stage. Vertex buffers meet the programs by attribute location, and the
 * same location means different things in the mesh, UI and text programs.
 */
#include "platform/render/gl/Shaders.h"

#include <epoxy/gl.h>

namespace platform {
namespace shaders {

// What every instanced mesh program reads: the mesh's corner, and per instance its model matrix and colour.
extern const char* const kInstanceInputs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aM0;
layout(location = 2) in vec4 aM1;
layout(location = 3) in vec4 aM2;
layout(location = 4) in vec4 aM3;
layout(location = 5) in vec4 aColor;
uniform mat4 uViewProj;
)";

// Has no #version line and uses aM0 to aColor undeclared, so it compiles only after
// kInstanceInputs. With a column of length 2, s2 is 4: the normal's component is divided by 4,
// then doubled by the matrix, which leaves the half that an inverse scale asks for. The 1e-8 floor
// keeps a column scaled to zero from dividing by zero. Modes 0 and 2 are lit, and any other uMode
// passes the instance colour through unchanged. A normal pointing straight up takes all its
// ambient from uSky, one pointing down from uGround.
extern const char* const kMeshVertex = R"(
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
extern const char* const kMeshFragment = R"(#version 330 core
precision highp float;
flat in vec4 vColor;
out vec4 oColor;
void main() {
    oColor = vColor;
}
)";

// The soft round shadows: a flat disc whose edge fades out, in its own program so that the plain meshes
// carry neither its varying nor its test.
extern const char* const kShadowVertex = R"(
out vec2 vLocal;
flat out vec4 vColor;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vColor = aColor;
    vLocal = aPos.xz;
    gl_Position = uViewProj * (m * vec4(aPos, 1.0));
}
)";

// vLocal is the corner's x and z before the model matrix, so the fade follows the disc however it
// is scaled. Doubling the length puts d = 1 at a local radius of 0.5, where alpha reaches zero.
// Alpha is full up to radius 0.125 and half at radius 0.3125, where d is 0.625.
extern const char* const kShadowFragment = R"(#version 330 core
precision highp float;
in vec2 vLocal;
flat in vec4 vColor;
out vec4 oColor;
void main() {
    float d = length(vLocal) * 2.0;
    oColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.25, 1.0, d)));
}
)";

// Takes positions in pixels with the origin at the lower left and y upwards: on a screen 800 wide,
// x = 0 maps to -1, 400 to 0 and 800 to 1. aShape carries the kind, half width, half height and
// corner radius, and aLocal the pixel offset from the quad's centre, the fill and the fill method.
// The offset is interpolated, which lets the fragment stage measure distances in pixels.
extern const char* const kUiVertex = R"(#version 330 core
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
extern const char* const kUiFragment = R"(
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

// Not instanced: there is no model matrix, so the vertices must already be placed in the space
// uViewProj starts from. It carries its own #version and must not be put after kInstanceInputs.
extern const char* const kTextVertex = R"(#version 330 core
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

// The texture colour is multiplied by the vertex colour, so white glyphs take the tint exactly and
// coloured ones are shaded by it. Pixels with almost no alpha are discarded, so the empty parts of
// a text quad write neither colour nor depth.
extern const char* const kTextFragment = R"(#version 330 core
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
extern const char* const kGradientVertex = R"(#version 330 core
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

// The matching vertex stage reads no attributes and builds everything from gl_VertexID, so it
// takes a draw of 12 vertices: 0 to 5 are the lower band, y from -1 to 0, and 6 to 11 the upper, y
// from 0 to 1. Vertex 8 is band 1, corner 2, which gives x = 1, y = 1 and uTop. Its z equals w,
// which puts the gradient on the far plane.
extern const char* const kGradientFragment = R"(#version 330 core
precision highp float;
in vec3 vColor;
out vec4 oColor;
void main() {
    oColor = vec4(vColor, 1.0);
}
)";

}  // namespace shaders

namespace {

// Returns the shader's name, or 0 with the driver's log in error; GL never uses 0 as a shader
// name, so callers can test for it. On success error is left as it was.
unsigned Compile(unsigned type, const char* source, std::string& error) {
    unsigned s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    int ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed so that it reads as an empty string if the driver writes nothing; a log that does
        // not fit is cut by GL and still terminated.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("a shader does not compile: ") + log;
        // Comes after the log has been read, since the log goes with the shader.
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// The vertex stage is compiled first, so when both sources are broken, error reports the vertex
// one. The caller owns the program returned and deletes it.
unsigned LinkProgram(const char* vertex, const char* fragment, std::string& error) {
    unsigned v = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!v) return 0;
    unsigned f = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!f) return 0;
    unsigned p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program. The linked program no longer needs them.
    glDeleteShader(v);
    glDeleteShader(f);
    int ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        // Mismatches between two stages that each compile show up here, such as a fragment input
        // whose type differs from the vertex output of that name.
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shaders do not link: ") + log;
        return 0;
    }
    return p;
}

}  // namespace platform
