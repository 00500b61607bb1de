// The GL ES 3 renderer: one frame of a scene through one camera, drawn in named phases
// (RenderFrame lists them), and the UI's draw list over it.
// Sections, in order:
//   shaders          the lit, skinned, quad and UI programs
//   GPU records      vertex layouts, uploaded meshes and textures, programs
//   culling, groups  the frustum, instanced groups and quad items
//   uploads, state   Impl: mesh and texture uploads, program state, the static batch
//   renderer         start-up, viewport, render scale, read-back
//   the frame        RenderFrame and its phases: gather, upload, opaque, skinned, quads, transparent
//   UI               DrawUI
#include "engine/render/renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "engine/core/content_cache.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/lighting.h"
#include "engine/render/particles.h"
#include "engine/render/render_lists.h"
#include "engine/render/renderers.h"

namespace {

// ---- shaders --------------------------------------------------------------------------
// Written once in GLSL ES 3.00; the version line is picked for the context at start-up.

const char* kLitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 aBoneIdx;
layout(location = 5) in vec4 aBoneW;
layout(location = 6) in vec4 iM0;
layout(location = 7) in vec4 iM1;
layout(location = 8) in vec4 iM2;
layout(location = 9) in vec4 iM3;
layout(location = 10) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform vec3 uCamPos;
uniform float uUnlit;
#ifdef SKINNED
layout(std140) uniform Bones { mat4 uBones[128]; };
uniform vec4 uTint;
#endif
out vec3 vEye;
out vec4 vColor;
out vec2 vUV;
void main() {
#ifdef SKINNED
    vec4 w4 = aBoneW;
    float sum = w4.x + w4.y + w4.z + w4.w;
    w4 = sum > 0.0 ? w4 / sum : vec4(1.0, 0.0, 0.0, 0.0);
    mat4 m = uBones[int(aBoneIdx.x)] * w4.x + uBones[int(aBoneIdx.y)] * w4.y +
             uBones[int(aBoneIdx.z)] * w4.z + uBones[int(aBoneIdx.w)] * w4.w;
    vec4 tint = uTint;
#else
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec4 tint = iColor;
#endif
    vec4 world = m * vec4(aPos, 1.0);
    // Inverse-transpose for rotation and axis scales, without a per-vertex inverse.
    vec3 s2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    // Lit per vertex: the meshes are flat-shaded, so a face's corners share its normal and
    // the light is the same as per pixel at a fraction of the fragment work. The colour goes
    // out already lit (a face's light is one value, so the product interpolates exactly).
    vec3 n = normalize(mat3(m) * (aNormal / max(s2, vec3(1e-8))));
    float ndl = max(dot(n, -uLightDir), 0.0);
    vec3 light = mix(uGround, uSky, n.y * 0.5 + 0.5) + uLightColor * ndl;
    vEye = world.xyz - uCamPos;
    vColor = aColor * tint;
    vColor.rgb *= mix(light, vec3(1.0), uUnlit);
    vUV = aUV;
    gl_Position = uViewProj * world;
}
)";

// Fog stays per pixel (from the interpolated eye vector): across a long ground triangle the
// distance is far from linear. Untextured materials get the variant without the fetch, and
// draws that lie wholly nearer than where the fog starts the one without fog (NEAR): the same
// colours for less work a pixel.
const char* kLitFS = R"(
in vec3 vEye;
in vec4 vColor;
in vec2 vUV;
uniform vec3 uFogColor;
uniform vec3 uFog;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
#ifdef TEXTURED
    vec4 c = vColor * texture(uTex, vUV);
#else
    vec4 c = vColor;
#endif
#ifdef NEAR
    oColor = c;
#else
    float d = length(vEye);
    float f = uFog.z * clamp((d - uFog.x) * uFog.y, 0.0, 1.0);
    oColor = vec4(mix(c.rgb, uFogColor, f), c.a);
#endif
}
)";

// Quads (blob shadows, sprites, lines, particles): their fragment inputs are the fogged lit
// program's, a vec3 and a vec4 (a software driver such as llvmpipe builds triangle setup code
// for each layout the first time it draws with it, 5-8 ms, and the first frame draws shadows).
// The vec3 carries the texture coordinates and the fog's ramp, (distance - start) / length,
// worked out per corner and clamped per pixel: the quads are small, so the distance across
// one is as good as linear.
const char* kUnlitVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform mat4 uViewProj;
uniform vec3 uCamPos;
uniform vec3 uFog;
out vec3 vEye;
out vec4 vColor;
void main() {
    vColor = aColor;
    vEye = vec3(aUV, (length(aPos - uCamPos) - uFog.x) * uFog.y);
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kUnlitFS = R"(
in vec3 vEye;
in vec4 vColor;
uniform sampler2D uTex;
uniform vec3 uFogColor;
uniform vec3 uFog;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTex, vEye.xy);
    float f = uFog.z * clamp(vEye.z, 0.0, 1.0);
    oColor = vec4(mix(c.rgb, uFogColor, f), c.a);
}
)";

// The UI's fragment inputs are the fogged untextured lit program's, component for component (a
// software driver such as llvmpipe builds its triangle setup code for each layout of the
// fragment shader's inputs, 5-6 ms each the first time it draws with it, and the first frame
// draws the UI right after the scene): a vec3 and a vec4, all read. vEye carries the texture
// coordinates and the x position, the last read multiplied by uZero, which is never set (a
// linked program's uniforms start at 0), so the colours are exactly the texture's times the
// vertex colour. The x position, unlike a constant or a copy of another output, is one the
// linker can neither fold nor merge away.
const char* kUiVS = R"(
layout(location = 0) in vec2 aPos;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
uniform vec2 uScreen;
out vec3 vEye;
out vec4 vColor;
void main() {
    vColor = aColor;
    vEye = vec3(aUV, aPos.x);
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFS = R"(
in vec3 vEye;
in vec4 vColor;
uniform sampler2D uTex;
uniform float uZero;
out vec4 oColor;
void main() {
    vec4 c = vColor * texture(uTex, vEye.xy);
    oColor = vec4(c.rgb + vEye.z * uZero, c.a);
}
)";

// Plain-colour UI (panels, bars: commands without a texture), the same colours as sampling
// the white texture: a software driver's texel fetch is most of a UI pixel's cost. Its inputs
// are the textured UI's, so the lit program's too (vEye read, times uZero: 0).
const char* kUiPlainFS = R"(
in vec3 vEye;
in vec4 vColor;
uniform float uZero;
out vec4 oColor;
void main() { oColor = vec4(vColor.rgb + vEye * uZero, vColor.a); }
)";

// ---- GPU records --------------------------------------------------------------------
// Interleaved mesh vertex: everything a lit or skinned draw reads.
struct GVert {
    float pos[3];
    float nrm[3];
    uint8_t color[4];
    float uv[2];
    uint8_t bone[4];
    uint8_t weight[4];
};
static_assert(sizeof(GVert) == 44, "packed vertex");

struct Instance {
    float m[16];
    float color[4];
};

struct QVert {
    float pos[3];
    float uv[2];
    uint8_t color[4];
};

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    uint32_t version = 0;
    size_t vertexCount = 0, indexCount = 0;
    std::weak_ptr<Mesh> owner;
    uint64_t lastUsed = 0;
};

struct GpuTexture {
    GLuint tex = 0;
    uint64_t serial = 0;  // of the image it was uploaded from
    uint32_t version = 0;
    int w = 0, h = 0;
    uint64_t lastUsed = 0;
    bool sole = false;  // the image's pixels were let go: this is the only copy
};

struct Program {
    GLuint id = 0;
    GLint viewProj = -1, lightDir = -1, lightColor = -1, sky = -1, ground = -1, camPos = -1, fogColor = -1, fog = -1,
          unlit = -1, tex = -1, tint = -1, screen = -1;
    uint64_t uniformsFrame = 0;  // the frame whose values it holds
    // Linked when first used (id 0 until then): the header of its sources, and the header
    // without its own defines to fall back on should it not link.
    std::string deferred, fallback;
};

GLuint Compile(GLenum type, const std::string& src, std::string& err) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        err = std::string("shader compile failed: ") + log;
        for (char& c : err)
            if (c == '\n') c = ' ';
        glDeleteShader(s);
        return 0;
    }
    return s;
}

bool Locate(Program& p);

// Programs kept as the driver's own binaries in the user's cache folder (`driver`: the
// driver's description, on a quick start with a cache folder; else nullptr): the same driver
// loads them without compiling, where Mesa builds its GLSL built-in library (5-7 ms) on a
// process's first compile even when its own shader cache knows the sources. Keyed by the
// driver's description and the sources; a binary the driver refuses (another version) is
// compiled again and kept anew.
bool Link(Program& p, const std::string& header, const char* vs, const char* fs, std::string& err,
          const std::string* driver = nullptr) {
    const std::string vsText = header + vs, fsText = header + fs;
    uint64_t key = 0;
    std::string name;
    if (driver && !ContentCache::folder().empty()) {
        key = ContentCache::Hash(vsText.data(), vsText.size(), ContentCache::Hash(driver->data(), driver->size()));
        key = ContentCache::Hash(fsText.data(), fsText.size(), key);
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)key);
        name = hex;
        std::string bytes;
        if (ContentCache::Read("programs", name, key, bytes) && bytes.size() > sizeof(GLenum)) {
            GLenum format = 0;
            std::memcpy(&format, bytes.data(), sizeof format);
            p.id = glCreateProgram();
            glProgramBinary(p.id, format, bytes.data() + sizeof format, (GLsizei)(bytes.size() - sizeof format));
            GLint ok = 0;
            glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
            if (ok) return Locate(p);
            glDeleteProgram(p.id);
            p.id = 0;
            while (glGetError() != GL_NO_ERROR) {
            }
        }
    }
    GLuint v = Compile(GL_VERTEX_SHADER, vsText, err);
    if (!v) return false;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fsText, err);
    if (!f) return false;
    p.id = glCreateProgram();
    if (key) glProgramParameteri(p.id, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {0};
        glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
        err = std::string("shader link failed: ") + log;
        return false;
    }
    GLint length = 0;
    if (key) glGetProgramiv(p.id, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length > 0) {
        std::string bytes(sizeof(GLenum) + (size_t)length, '\0');
        GLenum format = 0;
        GLsizei got = 0;
        glGetProgramBinary(p.id, length, &got, &format, &bytes[sizeof format]);
        if (got > 0) {
            std::memcpy(&bytes[0], &format, sizeof format);
            bytes.resize(sizeof format + (size_t)got);
            ContentCache::Write("programs", name, key, bytes);
        }
    }
    return Locate(p);
}

// A linked program's uniforms and its bones' block.
bool Locate(Program& p) {
    auto u = [&](const char* n) { return glGetUniformLocation(p.id, n); };
    p.viewProj = u("uViewProj");
    p.lightDir = u("uLightDir");
    p.lightColor = u("uLightColor");
    p.sky = u("uSky");
    p.ground = u("uGround");
    p.camPos = u("uCamPos");
    p.fogColor = u("uFogColor");
    p.fog = u("uFog");
    p.unlit = u("uUnlit");
    p.tex = u("uTex");
    p.tint = u("uTint");
    p.screen = u("uScreen");
    GLuint block = glGetUniformBlockIndex(p.id, "Bones");
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(p.id, block, 0);
    return true;
}

void SetColor4(uint8_t out[4], const Color& c) {
    Color32 k = Color32::From(c);
    out[0] = k.r;
    out[1] = k.g;
    out[2] = k.b;
    out[3] = k.a;
}

// ---- culling, groups ----------------------------------------------------------------
// Frustum planes (a, b, c, d) from a view-projection matrix; inside when a*x+b*y+c*z+d >= 0.
struct Frustum {
    float p[6][4];
    explicit Frustum(const Matrix4x4& m) {
        for (int i = 0; i < 3; ++i) {
            for (int s = 0; s < 2; ++s) {
                float* q = p[i * 2 + s];
                float sign = s == 0 ? 1.0f : -1.0f;
                for (int c = 0; c < 4; ++c) q[c] = m.at(3, c) + sign * m.at(i, c);
                float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
                if (len > 0)
                    for (int c = 0; c < 4; ++c) q[c] /= len;
            }
        }
    }
    bool Sphere(const Vector3& c, float r) const {
        for (const auto& q : p)
            if (q[0] * c.x + q[1] * c.y + q[2] * c.z + q[3] < -r) return false;
        return true;
    }
    // An axis-aligned box: out when its corner farthest along a plane's normal is behind it.
    bool Box(const Vector3& lo, const Vector3& hi) const {
        for (const auto& q : p)
            if (q[0] * (q[0] > 0 ? hi.x : lo.x) + q[1] * (q[1] > 0 ? hi.y : lo.y) + q[2] * (q[2] > 0 ? hi.z : lo.z) +
                    q[3] <
                0)
                return false;
        return true;
    }
};

// Whether the fog reaches a draw whose points lie at most `farthest` from the camera (with a
// little slack: the distance a pixel sees is interpolated, not exact).
bool FogReaches(const RenderEnvironment& env, float farthest) {
    return env.fog && farthest + 0.05f > env.fogStartDistance;
}

Image2D RadialTexture(int size, float power, bool dark) {
    Image2D img(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float dx = ((float)x + 0.5f) / (float)size * 2 - 1, dy = ((float)y + 0.5f) / (float)size * 2 - 1;
            float r2 = dx * dx + dy * dy;
            float a = r2 >= 1 ? 0.0f : std::pow(1 - r2, power);
            uint8_t* p = img.at(x, y);
            p[0] = p[1] = p[2] = dark ? 0 : 255;
            p[3] = (uint8_t)std::lround(a * 255);
        }
    return img;
}

// Instanced mesh draws are grouped by what a draw call can share.
struct GroupKey {
    const Mesh* mesh;
    int sub;
    const Image2D* tex;
    bool unlit;
    bool transparent;
    bool operator==(const GroupKey& o) const {
        return mesh == o.mesh && sub == o.sub && tex == o.tex && unlit == o.unlit && transparent == o.transparent;
    }
};
struct KeyHash {
    size_t operator()(const GroupKey& k) const {
        return std::hash<const void*>()(k.mesh) ^ (std::hash<const void*>()(k.tex) << 1) ^ ((size_t)k.sub << 3) ^
               ((size_t)k.unlit << 7) ^ ((size_t)k.transparent << 8);
    }
};
struct Group {
    std::shared_ptr<Mesh> mesh;
    std::vector<Instance> items;
    float depth = 0;        // of the farthest instance: transparent groups sort by it
    float nearest = 1e30f;  // of the nearest: opaque groups draw near to far
    float reach = 0;        // the farthest distance from the camera any instance reaches
};
// A component's camera-facing quads: one index range, one texture.
struct QuadItem {
    float depth;
    const Image2D* tex;
    uint32_t first, count;
};

Renderer* g_current = nullptr;
Renderer::UISource& UISourceSlot() {
    static Renderer::UISource s;
    return s;
}

}  // namespace

// ---- uploads, state -----------------------------------------------------------------
struct Renderer::Impl {
    bool ready = false;
    int width = 1, height = 1;
    int x0 = 0, y0 = 0;
    // The 3D scene at a fraction of the resolution: drawn into `target`, then stretched over
    // the column as a textured quad (a blit into a multisampled WebGL canvas is not allowed)
    // before the UI is drawn at full resolution.
    float renderScale = 1;
    GLuint target = 0, targetColor = 0, targetDepth = 0;
    int targetW = 0, targetH = 0;
    bool scaled = false;  // this frame draws into `target`
    bool BindTarget();
    void ResolveTarget();
    uint64_t frame = 0;
    Stats stats;
    std::string description;
    // The lit programs come in two variants: [0] untextured, [1] with the texture fetch; and
    // the untextured one for draws the fog does not reach, instanced and skinned.
    Program lit[2], skinned[2], unlit, ui, uiPlain, litNear, skinnedNear;
    // What a quick start left (Renderer::FinishStart): the fog-free programs' links, then their
    // warm-up draws.
    enum class Later { Nothing, Warm, LinkSkinned, Link } later = Later::Nothing;
    std::string nearHeader, skinnedNearHeader;
    // A quick start keeps its programs as the driver's binaries (Link): the driver's description.
    const std::string* keep = nullptr;
    // The program for untextured draws that the fog does not reach: the fogged one draws
    // them in the same colours (its fog share is zero there) until litNear is linked and the
    // driver has its code (a frame never waits for it).
    Program& FogFree() { return litNear.id && later == Later::Nothing ? litNear : lit[0]; }
    Program& SkinnedFogFree() { return skinnedNear.id && later == Later::Nothing ? skinnedNear : skinned[0]; }
    // A triangle over the viewport drawn with each of `programs` in the opaque mesh states
    // (skinned ones without instances), or `blended` as the transparent pass draws.
    void WarmMeshes(std::initializer_list<Program*> programs, bool blended);
    const Program* current = nullptr;
    std::unordered_map<const Mesh*, GpuMesh> meshes;
    std::unordered_map<const Image2D*, GpuTexture> textures;
    Image2D white{1, 1}, dot, blob;
    GLuint instanceVbo = 0, boneUbo = 0;
    GLuint dynVao = 0, dynVbo = 0, dynIbo = 0;
    GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
    std::vector<Instance> instanceData;
    std::vector<QVert> qverts;
    bool releasesPixels = false;
    std::vector<uint32_t> qindices;

    // The merged static level geometry of the scene it was built for.
    std::shared_ptr<Mesh> staticBatch;
    const Scene* staticScene = nullptr;
    uint32_t staticVersion = 0;
    // Who is in the batch, with their mesh version and a hash of where they stood.
    std::vector<std::pair<ObjectId, uint64_t>> staticMembers, memberScratch;
    // The batch in parts (one per member's sub-mesh): its index range and world box, so that a
    // frame draws only the parts in view, near to far, each with the fog it needs.
    struct StaticPart {
        uint32_t first, count;
        Vector3 lo, hi;
        // A closed box (all six faces drawn, facing out) hides what lies wholly behind it: its
        // centre, axes and half sizes.
        bool solid = false;
        Vector3 centre, axis[3], half;
        // A tile of a big box's face (the box is split so that what of it is hidden or out of
        // view is left out): the face's plane, its outward normal and offset.
        bool tile = false;
        Vector3 normal;
        float offset = 0;
        uint32_t tiles = 0;  // of a tiled box: how many of the parts after it are its tiles
    };
    std::vector<StaticPart> staticParts;
    std::vector<uint32_t> staticIndices;  // the batch's indices, part by part
    // A scene's static batch as built by Renderer::PrepareStatic away from the GL thread, for
    // the frame that next draws that scene: the batch with its vertices in the GPU's layout.
    struct StaticBuild {
        const Scene* scene = nullptr;
        uint32_t version = 0;
        std::vector<std::pair<ObjectId, uint64_t>> members;
        std::shared_ptr<Mesh> batch;
        std::vector<StaticPart> parts;
        std::vector<uint32_t> indices;
        std::vector<GVert> vertices;
    };
    static std::mutex preparedMutex;
    static std::unique_ptr<StaticBuild> prepared;
    std::vector<GVert> preparedVertices;  // the batch's, until its upload
    static void StaticMembers(const RenderLists& lists, std::vector<std::pair<ObjectId, uint64_t>>& members);
    static void BuildStatic(const RenderLists& lists, StaticBuild& out);
    struct PartInView {
        bool fogged;
        float key;
        uint32_t part;
        bool operator<(const PartInView& o) const { return fogged != o.fogged ? o.fogged : key < o.key; }
    };
    std::vector<PartInView> partsInView;
    // This frame's solid parts in view that may hide others, nearest first: with the cone from
    // the camera around the box's bounding sphere (its axis, and the cosine of its half angle).
    struct Occluder {
        float distance2;
        uint32_t part;
        Vector3 towards;
        float coneCos;
        Vector3 camera;  // the camera in the box's frame
        bool operator<(const Occluder& o) const { return distance2 < o.distance2; }
    };
    std::vector<Occluder> occluders;
    bool Hidden(uint32_t part) const;
    // What the occluders cover of the screen, in cells of about 16 pixels: for each cell the
    // farthest any point of the nearest occluder covering all of it lies (its view depth), and
    // for each cell corner one occluder's depth there (scratch).
    struct Coverage {
        int gx = 0, gy = 0;
        float mx = 0, my = 0;  // two pixels, in device coordinates
        std::vector<float> cell, corner;
    } coverage;
    void BuildCoverage();
    bool Covered(const Vector3& lo, const Vector3& hi) const;
    void PrepareOcclusion();
    static bool TileBox(const Mesh& m, const Matrix4x4& w, const Color& tint, Mesh& batch,
                        std::vector<StaticPart>& parts);
    static void SolidBox(const Mesh& m, const Matrix4x4& w, const Mesh& batch, size_t firstIndex, StaticPart& part);
    std::vector<uint32_t> frameIndices;  // this frame's, near to far
    void DrawStatic();

    // Per-frame lighting values.
    Vector3 camPos, camRight, camUp, camFwd, lightDir{0, -1, 0};
    float nearClip = 0.3f;
    Color lightColor;
    RenderEnvironment env;
    Matrix4x4 viewProj;

    // The frame being drawn: groups in first-seen order, their slices of the instance buffer,
    // the quads and the skinned renderers left for the transparent pass.
    std::unordered_map<GroupKey, Group, KeyHash> groups;
    std::vector<GroupKey> order;
    std::vector<std::pair<GroupKey, size_t>> opaque, transparent;
    std::vector<QuadItem> shadowItems, quadItems;
    std::vector<SkinnedMeshRenderer*> skinnedTransparent;
    std::vector<Matrix4x4> boneMats;
    std::vector<std::pair<Vector3, float>> boneSpheres;  // a skinned renderer's bone origins and reach
    // How far a mesh's vertices lie from the bones that move them (by mesh, with its version;
    // the owner tells a mesh from a later one at the same address).
    struct Reach {
        std::weak_ptr<const Mesh> owner;
        uint32_t version = 0;
        float reach = 0;
    };
    std::unordered_map<const Mesh*, Reach> boneReach;
    float BoneReach(const std::shared_ptr<Mesh>& mesh);
    Frustum frustum{Matrix4x4{}};  // this frame's view

    // The phases of a frame, in order.
    RenderLists* BeginFrame(Scene& scene, Camera* camera);
    void GatherFrameValues(const Camera& camera, const RenderLists& lists);
    void GatherMeshes(const RenderLists& lists, const Scene& scene);
    void UploadInstances();
    void BeginOpaque();
    void DrawOpaque();
    void DrawSkinned(const std::vector<SkinnedMeshRenderer*>& list, bool transparentPass);
    void GatherQuads(const RenderLists& lists);
    void DrawTransparent();
    void EndFrame();

    void DrawGroup(const GroupKey& k, size_t first);
    void Quad(const Vector3& c, const Vector3& ax, const Vector3& ay, const Color& col, float u0, float v0, float u1,
              float v1);
    void DrawQuadItems(const std::vector<QuadItem>& list);
    // `ready`: the mesh's vertices already in the GPU's layout (taken), else they are made here.
    GpuMesh& Upload(const std::shared_ptr<Mesh>& mesh, std::vector<GVert>* ready = nullptr);
    static std::vector<GVert> GpuVertices(const Mesh& m);
    GLuint Texture(const Image2D* img);
    // Makes `p` current, with this frame's values set the first time it is used in the frame.
    void Use(Program& p);
    void BindInstanceAttribs(size_t firstInstance);
    // Streams `bytes` into `buffer` at `target`. The storage keeps its size and is made again
    // only to grow: a driver handed new storage every frame (a new size, or none to orphan)
    // allocates it every frame (for a software driver, fresh pages each time).
    void Stream(GLenum target, GLuint buffer, const void* data, size_t bytes);
    std::unordered_map<GLuint, size_t> streamCapacity;
    void RebuildStaticBatch(const RenderLists& lists, const Scene& scene);
    void Collect();
};

std::vector<GVert> Renderer::Impl::GpuVertices(const Mesh& m) {
    std::vector<GVert> v(m.vertices.size());
    const bool hasN = m.normals.size() == m.vertices.size(), hasC = m.colors.size() == m.vertices.size(),
               hasT = m.uv.size() == m.vertices.size(),
               hasB = m.boneIndices.size() == m.vertices.size() && m.boneWeights.size() == m.vertices.size();
    for (size_t i = 0; i < v.size(); ++i) {
        GVert& o = v[i];
        o.pos[0] = m.vertices[i].x;
        o.pos[1] = m.vertices[i].y;
        o.pos[2] = m.vertices[i].z;
        Vector3 n = hasN ? m.normals[i] : Vector3::up();
        o.nrm[0] = n.x;
        o.nrm[1] = n.y;
        o.nrm[2] = n.z;
        Color32 c = hasC ? m.colors[i] : Color32{};
        o.color[0] = c.r;
        o.color[1] = c.g;
        o.color[2] = c.b;
        o.color[3] = c.a;
        o.uv[0] = hasT ? m.uv[i].x : 0;
        o.uv[1] = hasT ? m.uv[i].y : 0;
        for (int k = 0; k < 4; ++k) {
            o.bone[k] = hasB ? m.boneIndices[i][(size_t)k] : 0;
            float w = hasB ? m.boneWeights[i][(size_t)k] : (k == 0 ? 1.0f : 0.0f);
            o.weight[k] = (uint8_t)std::lround(Mathf::Clamp01(w) * 255);
        }
    }
    return v;
}

GpuMesh& Renderer::Impl::Upload(const std::shared_ptr<Mesh>& mesh, std::vector<GVert>* ready) {
    GpuMesh& g = meshes[mesh.get()];
    g.lastUsed = frame;
    if (g.vao && g.version == mesh->version && !g.owner.expired() && g.owner.lock() == mesh) return g;
    g.owner = mesh;
    g.version = mesh->version;
    const Mesh& m = *mesh;
    std::vector<GVert> v = ready && ready->size() == m.vertices.size() ? std::move(*ready) : GpuVertices(m);
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(v.size() * sizeof(GVert)), v.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(m.indices.size() * 4), m.indices.data(), GL_STATIC_DRAW);
    const GLsizei st = sizeof(GVert);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st, (void*)offsetof(GVert, pos));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, st, (void*)offsetof(GVert, nrm));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, st, (void*)offsetof(GVert, color));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, st, (void*)offsetof(GVert, uv));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_UNSIGNED_BYTE, GL_FALSE, st, (void*)offsetof(GVert, bone));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_UNSIGNED_BYTE, GL_TRUE, st, (void*)offsetof(GVert, weight));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (int k = 0; k < 5; ++k) {
        glEnableVertexAttribArray((GLuint)(6 + k));
        glVertexAttribDivisor((GLuint)(6 + k), 1);
    }
    glBindVertexArray(0);
    g.vertexCount = v.size();
    g.indexCount = m.indices.size();
    return g;
}

void Renderer::Impl::Stream(GLenum target, GLuint buffer, const void* data, size_t bytes) {
    glBindBuffer(target, buffer);
    size_t& capacity = streamCapacity[buffer];
    if (bytes > capacity) {
        capacity = std::max(bytes + bytes / 2, (size_t)4096);
        glBufferData(target, (GLsizeiptr)capacity, nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(target, 0, (GLsizeiptr)bytes, data);
}

void Renderer::Impl::BindInstanceAttribs(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei st = sizeof(Instance);
    const size_t base = first * sizeof(Instance);
    for (int k = 0; k < 4; ++k)
        glVertexAttribPointer((GLuint)(6 + k), 4, GL_FLOAT, GL_FALSE, st, (void*)(base + (size_t)k * 16));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, st, (void*)(base + offsetof(Instance, color)));
}

GLuint Renderer::Impl::Texture(const Image2D* img) {
    if (!img || img->width <= 0 || img->height <= 0) img = &white;
    const auto upToDate = [](const GpuTexture& t, const Image2D& i) {
        return t.tex && t.serial == i.serial.value && t.version == i.version && t.w == i.width && t.h == i.height;
    };
    // An image whose pixels were let go after its upload (keepPixels) has only its texture.
    auto found = textures.find(img);
    if ((found == textures.end() || !upToDate(found->second, *img)) &&
        img->rgba.size() < (size_t)img->width * img->height * 4)
        img = &white;
    GpuTexture& t = textures[img];
    t.lastUsed = frame;
    if (upToDate(t, *img)) return t.tex;
    if (!t.tex) glGenTextures(1, &t.tex);
    glBindTexture(GL_TEXTURE_2D, t.tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    t.serial = img->serial.value;
    t.version = img->version;
    t.w = img->width;
    t.h = img->height;
    if (releasesPixels && !img->keepPixels) {
        // The driver has its copy: megabytes for the UI atlas.
        Image2D& owned = const_cast<Image2D&>(*img);
        std::vector<uint8_t>().swap(owned.rgba);
        t.sole = true;
    }
    return t.tex;
}

void Renderer::Impl::Use(Program& p) {
    if (!p.id && !p.deferred.empty()) {
        std::string err;
        if (!Link(p, p.deferred, kLitVS, kLitFS, err, keep)) {
            // Drawn without its texture rather than not at all.
            Log::Error("renderer: " + err + "; textured materials are drawn without their texture");
            if (p.id) glDeleteProgram(p.id);
            p.id = 0;
            Link(p, p.fallback, kLitVS, kLitFS, err, keep);
        }
        p.deferred.clear();
    }
    if (current != &p) {
        glUseProgram(p.id);
        current = &p;
    }
    if (p.uniformsFrame == frame) return;
    p.uniformsFrame = frame;
    glUniformMatrix4fv(p.viewProj, 1, GL_FALSE, viewProj.m);
    glUniform3f(p.lightDir, lightDir.x, lightDir.y, lightDir.z);
    glUniform3f(p.lightColor, lightColor.r, lightColor.g, lightColor.b);
    glUniform3f(p.sky, env.ambientSkyColor.r, env.ambientSkyColor.g, env.ambientSkyColor.b);
    glUniform3f(p.ground, env.ambientGroundColor.r, env.ambientGroundColor.g, env.ambientGroundColor.b);
    glUniform3f(p.camPos, camPos.x, camPos.y, camPos.z);
    glUniform3f(p.fogColor, env.fogColor.r, env.fogColor.g, env.fogColor.b);
    // Fog: where it starts, one over its length, and whether it is on.
    glUniform3f(p.fog, env.fogStartDistance, 1.0f / std::max(env.fogEndDistance - env.fogStartDistance, 0.001f),
                env.fog ? 1.0f : 0.0f);
    glUniform1f(p.unlit, 0.0f);
    glUniform1i(p.tex, 0);
}

// Static renderers never move, so their triangles are baked in world space (material colour
// folded into the vertex colours) and drawn with a single call.
std::mutex Renderer::Impl::preparedMutex;
std::unique_ptr<Renderer::Impl::StaticBuild> Renderer::Impl::prepared;

// Who is in the batch, with their mesh version and a hash of where they stood.
void Renderer::Impl::StaticMembers(const RenderLists& lists, std::vector<std::pair<ObjectId, uint64_t>>& members) {
    members.clear();
    // Eight bytes at a time: this runs every frame over every static renderer.
    auto mix = [](uint64_t h, const void* data, size_t bytes) {
        for (size_t i = 0; i + 8 <= bytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, (const char*)data + i, 8);
            h = (h ^ word) * 1099511628211ull;
            h ^= h >> 29;
        }
        return h;
    };
    static_assert(sizeof(Matrix4x4::m) % 8 == 0 && sizeof(Color) % 8 == 0, "hashed in words");
    for (MeshRenderer* r : lists.meshes)
        if (r->isStatic && r->mesh) {
            // Static objects should not move, but one that does is baked again where it went.
            const Matrix4x4& w = r->transform()->localToWorldMatrix();
            uint64_t h = mix(1469598103934665603ull ^ r->mesh->version, w.m, sizeof w.m);
            for (const Material& m : r->materials) h = mix(h, &m.color, sizeof m.color);
            members.push_back({r->id(), h});
        }
}

void Renderer::Impl::RebuildStaticBatch(const RenderLists& lists, const Scene& scene) {
    std::vector<std::pair<ObjectId, uint64_t>>& members = memberScratch;
    StaticMembers(lists, members);
    if (staticBatch && staticScene == &scene && staticVersion == lists.staticVersion && members == staticMembers)
        return;
    staticScene = &scene;
    staticVersion = lists.staticVersion;
    staticMembers.swap(members);
    // Built already for this scene as it stands (PrepareStatic), or built here.
    std::unique_ptr<StaticBuild> built;
    {
        std::lock_guard<std::mutex> lock(preparedMutex);
        built = std::move(prepared);
    }
    if (!built || built->scene != &scene || built->version != staticVersion || built->members != staticMembers) {
        built = std::make_unique<StaticBuild>();
        BuildStatic(lists, *built);
    }
    staticBatch = std::move(built->batch);
    staticParts = std::move(built->parts);
    staticIndices = std::move(built->indices);
    preparedVertices = std::move(built->vertices);
}

void Renderer::Impl::BuildStatic(const RenderLists& lists, StaticBuild& out) {
    auto batch = std::make_shared<Mesh>();
    batch->name = "StaticBatch";
    std::vector<StaticPart>& staticParts = out.parts;
    staticParts.clear();
    // What the last Append added is a part, with the box of its vertices.
    auto endPart = [&](size_t firstVertex, size_t firstIndex, const Mesh* whole, const Matrix4x4& w) {
        if (batch->indices.size() == firstIndex) return;
        StaticPart part;
        part.first = (uint32_t)firstIndex;
        part.count = (uint32_t)(batch->indices.size() - firstIndex);
        part.lo = Vector3{1e30f, 1e30f, 1e30f};
        part.hi = Vector3{-1e30f, -1e30f, -1e30f};
        for (size_t v = firstVertex; v < batch->vertices.size(); ++v) {
            part.lo = Vector3::Min(part.lo, batch->vertices[v]);
            part.hi = Vector3::Max(part.hi, batch->vertices[v]);
        }
        if (whole) SolidBox(*whole, w, *batch, firstIndex, part);
        staticParts.push_back(part);
    };
    for (MeshRenderer* r : lists.meshes) {
        if (!r->isStatic || !r->mesh || !r->isActiveAndEnabled()) continue;
        const Mesh& m = *r->mesh;
        const Matrix4x4& w = r->transform()->localToWorldMatrix();
        for (int s = 0; s < m.subMeshCount(); ++s) {
            Color tint = (size_t)s < r->materials.size() ? r->materials[(size_t)s].color : Color::white();
            const size_t firstVertex = batch->vertices.size(), firstIndex = batch->indices.size();
            if (m.subMeshCount() == 1) {
                batch->Append(m, w, &tint);
                endPart(firstVertex, firstIndex, &m, w);
                // A big solid box goes in as tiles; the box itself stays as an occluder.
                if (!staticParts.empty() && staticParts.back().solid) {
                    const size_t box = staticParts.size() - 1;
                    batch->vertices.resize(firstVertex);
                    batch->normals.resize(std::min(batch->normals.size(), firstVertex));
                    batch->colors.resize(std::min(batch->colors.size(), firstVertex));
                    batch->uv.resize(std::min(batch->uv.size(), firstVertex));
                    batch->indices.resize(firstIndex);
                    if (TileBox(m, w, tint, *batch, staticParts)) {
                        staticParts[box].count = 0;
                        staticParts[box].tiles = (uint32_t)(staticParts.size() - box - 1);
                    } else {
                        batch->Append(m, w, &tint);
                    }
                }
                continue;
            }
            // The sub-mesh's own vertices only (not a copy of the whole mesh per sub-mesh).
            Mesh part;
            const Mesh::SubMesh sm = m.subMesh(s);
            const bool allNormals = m.normals.size() >= m.vertices.size();
            std::vector<uint32_t> remap(m.vertices.size(), UINT32_MAX);
            for (uint32_t k = sm.firstIndex; k < sm.firstIndex + sm.indexCount; ++k) {
                const uint32_t v = m.indices[k];
                if (remap[v] == UINT32_MAX) {
                    remap[v] = (uint32_t)part.vertices.size();
                    part.vertices.push_back(m.vertices[v]);
                    if (allNormals) part.normals.push_back(m.normals[v]);
                    if (!m.colors.empty()) part.colors.push_back(v < m.colors.size() ? m.colors[v] : Color32{});
                }
                part.indices.push_back(remap[v]);
            }
            batch->Append(part, w, &tint);
            endPart(firstVertex, firstIndex, nullptr, w);
        }
    }
    out.indices = batch->indices;
    out.batch = batch->vertices.empty() ? nullptr : batch;
}

// Whether a part is a closed box: twelve triangles with their corners on the corners of the
// mesh's bounds, two to each face covering it, facing out as the engine's own box does, under a
// transform without shear. If so, the part gets the box in world space.
void Renderer::Impl::SolidBox(const Mesh& m, const Matrix4x4& w, const Mesh& batch, size_t firstIndex,
                              StaticPart& part) {
    if (m.indices.size() != 36 || m.vertices.size() < 8) return;
    Vector3 lo = m.vertices[0], hi = m.vertices[0];
    for (const Vector3& v : m.vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    const float size[3] = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    if (std::min({size[0], size[1], size[2]}) <= 1e-4f) return;
    // The face a triangle lies on: axis * 2 + (0 at the low side, 1 at the high one), or -1.
    auto at = [&](const Vector3& v, int axis, float bound) {
        const float c[3] = {v.x, v.y, v.z}, b[3] = {lo.x, lo.y, lo.z};
        return std::fabs(c[axis] - (bound > 0 ? b[axis] + size[axis] : b[axis])) <= 1e-5f * size[axis];
    };
    float area[6] = {0, 0, 0, 0, 0, 0};
    int triangles[6] = {0, 0, 0, 0, 0, 0};
    for (size_t t = 0; t < 36; t += 3) {
        const Vector3 &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]],
                      &c = m.vertices[m.indices[t + 2]];
        for (const Vector3* v : {&a, &b, &c})
            for (int axis = 0; axis < 3; ++axis)
                if (!at(*v, axis, 0) && !at(*v, axis, 1)) return;
        int face = -1;
        for (int f = 0; f < 6 && face < 0; ++f)
            if (at(a, f / 2, (float)(f % 2)) && at(b, f / 2, (float)(f % 2)) && at(c, f / 2, (float)(f % 2))) face = f;
        if (face < 0) return;
        area[face] += Vector3::Cross(b - a, c - a).magnitude() * 0.5f;
        ++triangles[face];
    }
    for (int f = 0; f < 6; ++f) {
        const float want = size[(f / 2 + 1) % 3] * size[(f / 2 + 2) % 3];
        if (triangles[f] != 2 || std::fabs(area[f] - want) > 1e-3f * want) return;
    }
    Vector3 col[3], axis[3];
    float len[3];
    for (int c = 0; c < 3; ++c) {
        col[c] = {w.m[c * 4], w.m[c * 4 + 1], w.m[c * 4 + 2]};
        len[c] = col[c].magnitude();
        if (len[c] <= 1e-6f) return;
        axis[c] = col[c] / len[c];
    }
    for (int c = 0; c < 3; ++c)
        if (std::fabs(Vector3::Dot(axis[c], axis[(c + 1) % 3])) > 1e-4f) return;
    const Vector3 centre = w.MultiplyPoint3x4((lo + hi) * 0.5f);
    // Facing out as the engine's box does (a mirroring transform turns its faces inside).
    static const float outward = [] {
        const std::shared_ptr<Mesh> box = Primitives::Box();
        const Vector3 &a = box->vertices[box->indices[0]], &b = box->vertices[box->indices[1]],
                      &c = box->vertices[box->indices[2]];
        return Vector3::Dot(Vector3::Cross(b - a, c - a), a) > 0 ? 1.0f : -1.0f;
    }();
    for (size_t t = firstIndex; t < firstIndex + 36; t += 3) {
        const Vector3 &a = batch.vertices[batch.indices[t]], &b = batch.vertices[batch.indices[t + 1]],
                      &c = batch.vertices[batch.indices[t + 2]];
        if (Vector3::Dot(Vector3::Cross(b - a, c - a), a - centre) * outward <= 0) return;
    }
    part.solid = true;
    part.centre = centre;
    for (int c = 0; c < 3; ++c) part.axis[c] = axis[c];
    part.half = Vector3{size[0] * len[0], size[1] * len[1], size[2] * len[2]} * 0.5f;
}

// A solid box bigger than a tile in world space, added to the batch as tiles of its faces, one
// part each (the box's part, already made, is left as an occluder). Every face is split on the
// same lines along each axis, so neighbouring faces share their edges' vertices (no cracks),
// and each tile keeps its face's normal, colour and winding: the same surface, drawn in pieces.
// False (nothing added) when the box is small or its faces are not plain.
bool Renderer::Impl::TileBox(const Mesh& m, const Matrix4x4& w, const Color& tint, Mesh& batch,
                             std::vector<StaticPart>& staticParts) {
    constexpr float kTile = 10;
    Vector3 lo = m.vertices[0], hi = m.vertices[0];
    for (const Vector3& v : m.vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    int n[3];
    bool big = false;
    for (int c = 0; c < 3; ++c) {
        const Vector3 col{w.m[c * 4], w.m[c * 4 + 1], w.m[c * 4 + 2]};
        const float size = (h[c] - l[c]) * col.magnitude();
        n[c] = std::clamp((int)std::ceil(size / kTile), 1, 64);
        big |= n[c] > 1;
    }
    if (!big || m.normals.size() < m.vertices.size()) return false;
    const Vector3 centre = staticParts.back().centre;
    // The split lines along an axis; the ends are the box's own bounds exactly.
    auto at = [&](int axis, int i) {
        return i == 0 ? l[axis] : i == n[axis] ? h[axis] : l[axis] + (h[axis] - l[axis]) * (float)i / (float)n[axis];
    };
    // Each face (its two triangles share a plane at a bound): its normal, colour and winding.
    struct Face {
        int axis = -1;
        bool high = false;
        Vector3 normal, winding;
        Color32 color;
    };
    std::vector<Face> faces;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 6) {
        const uint32_t i0 = m.indices[t];
        const Vector3 &a = m.vertices[i0], &b = m.vertices[m.indices[t + 1]], &c = m.vertices[m.indices[t + 2]];
        Face f;
        const float pa[3] = {a.x, a.y, a.z}, pb[3] = {b.x, b.y, b.z}, pc[3] = {c.x, c.y, c.z};
        for (int axis = 0; axis < 3 && f.axis < 0; ++axis)
            if (pa[axis] == pb[axis] && pa[axis] == pc[axis] && (pa[axis] == l[axis] || pa[axis] == h[axis])) {
                f.axis = axis;
                f.high = pa[axis] == h[axis];
            }
        if (f.axis < 0) return false;
        f.normal = m.normals[i0];
        f.winding = Vector3::Cross(b - a, c - a);
        f.color = i0 < m.colors.size() ? m.colors[i0] : Color32{};
        // Both triangles of the face on the same plane, with the same normal and colour.
        for (size_t k = t; k < t + 6; ++k) {
            const uint32_t v = m.indices[k];
            const float p[3] = {m.vertices[v].x, m.vertices[v].y, m.vertices[v].z};
            const Color32 c2 = v < m.colors.size() ? m.colors[v] : Color32{};
            if (p[f.axis] != pa[f.axis] || !(m.normals[v] == f.normal) || c2.r != f.color.r || c2.g != f.color.g ||
                c2.b != f.color.b || c2.a != f.color.a)
                return false;
        }
        faces.push_back(f);
    }
    if (faces.size() != 6) return false;
    Mesh tile;
    tile.vertices.resize(4);
    tile.normals.resize(4);
    if (!m.colors.empty()) tile.colors.resize(4);
    for (const Face& f : faces) {
        const int u = (f.axis + 1) % 3, v = (f.axis + 2) % 3;
        const float fixed = f.high ? h[f.axis] : l[f.axis];
        for (Vector3& nn : tile.normals) nn = f.normal;
        for (Color32& c : tile.colors) c = f.color;
        for (int j = 0; j < n[v]; ++j)
            for (int i = 0; i < n[u]; ++i) {
                for (int k = 0; k < 4; ++k) {
                    float p[3];
                    p[f.axis] = fixed;
                    p[u] = at(u, i + (k == 1 || k == 2 ? 1 : 0));
                    p[v] = at(v, j + (k >= 2 ? 1 : 0));
                    tile.vertices[(size_t)k] = {p[0], p[1], p[2]};
                }
                const Vector3* q = tile.vertices.data();
                const bool same = Vector3::Dot(Vector3::Cross(q[1] - q[0], q[2] - q[0]), f.winding) > 0;
                tile.indices = same ? std::vector<uint32_t>{0, 1, 2, 0, 2, 3} : std::vector<uint32_t>{0, 2, 1, 0, 3, 2};
                const size_t firstVertex = batch.vertices.size(), firstIndex = batch.indices.size();
                batch.Append(tile, w, &tint);
                StaticPart part;
                part.first = (uint32_t)firstIndex;
                part.count = 6;
                part.lo = part.hi = batch.vertices[firstVertex];
                for (size_t k = firstVertex + 1; k < batch.vertices.size(); ++k) {
                    part.lo = Vector3::Min(part.lo, batch.vertices[k]);
                    part.hi = Vector3::Max(part.hi, batch.vertices[k]);
                }
                // Facing out of the box: the side the camera must be on to see the tile.
                const Vector3 &a = batch.vertices[batch.indices[firstIndex]],
                              &b = batch.vertices[batch.indices[firstIndex + 1]],
                              &c = batch.vertices[batch.indices[firstIndex + 2]];
                Vector3 out = Vector3::Cross(b - a, c - a).normalized();
                if (Vector3::Dot(out, a - centre) < 0) out = out * -1.0f;
                part.tile = true;
                part.normal = out;
                part.offset = Vector3::Dot(out, a);
                staticParts.push_back(part);
            }
    }
    return true;
}

namespace {
// Where the segment from `from` (given in the box's frame) to `to` enters a box (centre, axes,
// half sizes), as a fraction of the way; negative when it misses the box.
float SegmentEntersBox(const Vector3& from, const Vector3& to, const Vector3& centre, const Vector3 (&axis)[3],
                       const Vector3& half) {
    const float h[3] = {half.x, half.y, half.z}, f[3] = {from.x, from.y, from.z};
    const Vector3 rel = to - centre;
    float t0 = 0, t1 = 1;
    for (int i = 0; i < 3; ++i) {
        const float a = f[i], b = Vector3::Dot(rel, axis[i]), d = b - a;
        if (std::fabs(d) < 1e-9f) {
            if (std::fabs(a) > h[i]) return -1;
            continue;
        }
        float ta = (-h[i] - a) / d, tb = (h[i] - a) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 >= t1) return -1;
    }
    return t0;
}
}  // namespace

// A part is hidden when one solid box in front of it covers it from the camera: the sight line
// to every corner of its bounds passes through the box's inside, and each corner lies well
// behind where its sight line enters the box. Both carry over from the corners to all of the
// part: what of the view a convex box takes up is convex, and so is the depth where the sight
// lines enter it (in device coordinates, where the box and the part's bounds stay convex), so a
// margin of depth at the corners is a margin everywhere between them. The margin asked for is
// what half a metre comes to at the part's farthest corner, in the depth buffer's own measure.
bool Renderer::Impl::Hidden(uint32_t index) const {
    constexpr float kInside = 0.01f, kClear = 0.5f;
    const StaticPart& part = staticParts[index];
    Vector3 corners[8];
    float depth[8], farthest = 0;
    for (int c = 0; c < 8; ++c) {
        corners[c] = {(c & 1) ? part.hi.x : part.lo.x, (c & 2) ? part.hi.y : part.lo.y,
                      (c & 4) ? part.hi.z : part.lo.z};
        depth[c] = viewProj.at(3, 0) * corners[c].x + viewProj.at(3, 1) * corners[c].y +
                   viewProj.at(3, 2) * corners[c].z + viewProj.at(3, 3);
        if (depth[c] <= nearClip) return false;
        farthest = std::max(farthest, depth[c]);
    }
    if (farthest <= kClear * 2) return false;
    // Device depth goes as 1 / view depth: the corner at view depth w, entered at a fraction t
    // of the way, lies (1 / t - 1) / w behind (in units of the projection's scale).
    const float need = kClear / (farthest * (farthest - kClear));
    // A part whose centre lies outside a box's cone is not behind the box.
    const Vector3 seen = ((part.lo + part.hi) * 0.5f - camPos).normalized();
    for (const Occluder& occluder : occluders) {
        const uint32_t o = occluder.part;
        if (o == index || Vector3::Dot(seen, occluder.towards) < occluder.coneCos) continue;
        const StaticPart& box = staticParts[o];
        const Vector3 shrunk = box.half - Vector3::one() * kInside;
        bool covered = true;
        for (int c = 0; c < 8 && covered; ++c) {
            const float t = SegmentEntersBox(occluder.camera, corners[c], box.centre, box.axis, shrunk);
            covered = t > 0 && (1 / t - 1) / depth[c] >= need;
        }
        if (covered) return true;
    }
    return false;
}

// The screen cells the occluders cover, each with the farthest view depth of its nearest
// covering occluder. Through every corner of a cell goes one sight ray; an occluder covers the
// cell when all four rays meet it (what of the view a convex box takes up is convex), and the
// depth where a ray enters it is convex over the cell in device coordinates (the box stays
// convex under the projection, the camera being outside it), so its largest value at the four
// corners bounds the whole cell.
void Renderer::Impl::BuildCoverage() {
    Coverage& cv = coverage;
    const int w = scaled ? targetW : width, h = scaled ? targetH : height;
    cv.gx = std::clamp(w / 16, 4, 160);
    cv.gy = std::clamp(h / 16, 4, 160);
    cv.mx = 4.0f / (float)std::max(w, 1);
    cv.my = 4.0f / (float)std::max(h, 1);
    const int vx = cv.gx + 1;
    cv.cell.assign((size_t)cv.gx * cv.gy, INFINITY);
    cv.corner.resize((size_t)vx * (cv.gy + 1));
    if (occluders.empty()) return;
    // The sight ray through a point of the screen, scaled to one unit of view depth: affine in
    // the point's device coordinates.
    const Matrix4x4 inverse = viewProj.inverse();
    auto ray = [&](float x, float y) {
        const Vector3 d = inverse.MultiplyPoint({x, y, 0}) - camPos;
        return d / (viewProj.at(3, 0) * d.x + viewProj.at(3, 1) * d.y + viewProj.at(3, 2) * d.z);
    };
    const Vector3 r0 = ray(0, 0), rx = ray(1, 0) - r0, ry = ray(0, 1) - r0;
    constexpr float kInside = 0.01f;
    for (const Occluder& o : occluders) {
        const StaticPart& box = staticParts[o.part];
        // The corners of the cells its projection reaches (all of them when it reaches behind
        // the camera).
        int i0 = 0, i1 = cv.gx, j0 = 0, j1 = cv.gy;
        {
            float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
            bool behind = false;
            for (int c = 0; c < 8 && !behind; ++c) {
                const Vector3 p = box.centre + box.axis[0] * ((c & 1) ? box.half.x : -box.half.x) +
                                  box.axis[1] * ((c & 2) ? box.half.y : -box.half.y) +
                                  box.axis[2] * ((c & 4) ? box.half.z : -box.half.z);
                const Vector4 q = viewProj * Vector4{p, 1};
                if (q.w <= nearClip) {
                    behind = true;
                    break;
                }
                x0 = std::min(x0, q.x / q.w);
                x1 = std::max(x1, q.x / q.w);
                y0 = std::min(y0, q.y / q.w);
                y1 = std::max(y1, q.y / q.w);
            }
            if (!behind) {
                i0 = std::clamp((int)std::ceil((x0 + 1) * 0.5f * (float)cv.gx), 0, cv.gx);
                i1 = std::clamp((int)std::floor((x1 + 1) * 0.5f * (float)cv.gx), 0, cv.gx);
                j0 = std::clamp((int)std::ceil((y0 + 1) * 0.5f * (float)cv.gy), 0, cv.gy);
                j1 = std::clamp((int)std::floor((y1 + 1) * 0.5f * (float)cv.gy), 0, cv.gy);
                if (i1 <= i0 || j1 <= j0) continue;  // no whole cell inside
            }
        }
        // The rays in the box's frame, from the camera there.
        const Vector3 b0{Vector3::Dot(r0, box.axis[0]), Vector3::Dot(r0, box.axis[1]), Vector3::Dot(r0, box.axis[2])},
            bx{Vector3::Dot(rx, box.axis[0]), Vector3::Dot(rx, box.axis[1]), Vector3::Dot(rx, box.axis[2])},
            by{Vector3::Dot(ry, box.axis[0]), Vector3::Dot(ry, box.axis[1]), Vector3::Dot(ry, box.axis[2])};
        const float half[3] = {box.half.x - kInside, box.half.y - kInside, box.half.z - kInside},
                    from[3] = {o.camera.x, o.camera.y, o.camera.z};
        for (int j = j0; j <= j1; ++j) {
            const float y = (float)j / (float)cv.gy * 2 - 1;
            for (int i = i0; i <= i1; ++i) {
                const float x = (float)i / (float)cv.gx * 2 - 1;
                const Vector3 d = b0 + bx * x + by * y;
                const float dd[3] = {d.x, d.y, d.z};
                float t0 = 0, t1 = INFINITY;
                for (int a = 0; a < 3 && t0 <= t1; ++a) {
                    if (std::fabs(dd[a]) < 1e-12f) {
                        if (std::fabs(from[a]) > half[a]) t0 = INFINITY;
                        continue;
                    }
                    float ta = (-half[a] - from[a]) / dd[a], tb = (half[a] - from[a]) / dd[a];
                    if (ta > tb) std::swap(ta, tb);
                    t0 = std::max(t0, ta);
                    t1 = std::min(t1, tb);
                }
                // Entered in front of the near plane with room to spare, or not at all.
                cv.corner[(size_t)j * vx + i] = t0 <= t1 && t0 >= nearClip * 1.5f ? t0 : INFINITY;
            }
        }
        for (int j = j0; j < j1; ++j)
            for (int i = i0; i < i1; ++i) {
                const float* c0 = &cv.corner[(size_t)j * vx + i];
                const float far = std::max(std::max(c0[0], c0[1]), std::max(c0[vx], c0[vx + 1]));
                float& cell = cv.cell[(size_t)j * cv.gx + i];
                cell = std::min(cell, far);
            }
    }
}

// Whether every cell a box's screen rectangle (two pixels wider all round) touches is covered
// by an occluder whose farthest point there is still well in front of the box's nearest.
bool Renderer::Impl::Covered(const Vector3& lo, const Vector3& hi) const {
    constexpr float kClear = 0.5f;
    const Coverage& cv = coverage;
    if (cv.gx == 0) return false;
    // The corners in clip space: the centre's image plus or minus the half sizes' (x, y, w).
    const Vector3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
    const float* m = viewProj.m;
    float base[3], ax[3], ay[3], az[3];
    const int rows[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        const int r = rows[k];
        base[k] = m[12 + r] + m[r] * c.x + m[4 + r] * c.y + m[8 + r] * c.z;
        ax[k] = m[r] * e.x;
        ay[k] = m[4 + r] * e.y;
        az[k] = m[8 + r] * e.z;
    }
    const float spanW = std::fabs(ax[2]) + std::fabs(ay[2]) + std::fabs(az[2]);
    const float nearest = base[2] - spanW;
    if (nearest <= nearClip) return false;
    float x0 = 1e30f, x1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
    for (int k = 0; k < 8; ++k) {
        const float sx = (k & 1) ? 1.0f : -1.0f, sy = (k & 2) ? 1.0f : -1.0f, sz = (k & 4) ? 1.0f : -1.0f;
        const float iw = 1 / (base[2] + sx * ax[2] + sy * ay[2] + sz * az[2]);
        const float x = (base[0] + sx * ax[0] + sy * ay[0] + sz * az[0]) * iw,
                    y = (base[1] + sx * ax[1] + sy * ay[1] + sz * az[1]) * iw;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    const int i0 = std::clamp((int)std::floor((x0 - cv.mx + 1) * 0.5f * (float)cv.gx), 0, cv.gx - 1),
              i1 = std::clamp((int)std::floor((x1 + cv.mx + 1) * 0.5f * (float)cv.gx), 0, cv.gx - 1),
              j0 = std::clamp((int)std::floor((y0 - cv.my + 1) * 0.5f * (float)cv.gy), 0, cv.gy - 1),
              j1 = std::clamp((int)std::floor((y1 + cv.my + 1) * 0.5f * (float)cv.gy), 0, cv.gy - 1);
    const float limit = nearest - kClear;
    const float* cells = cv.cell.data();
    // The middle and the corners first: a box in view usually shows there.
    const int mi = (i0 + i1) / 2, mj = (j0 + j1) / 2;
    for (const auto& [i, j] : {std::pair{mi, mj}, {i0, j0}, {i1, j0}, {i0, j1}, {i1, j1}})
        if (!(cells[(size_t)j * cv.gx + i] < limit)) return false;
    for (int j = j0; j <= j1; ++j) {
        const float* row = cells + (size_t)j * cv.gx;
        for (int i = i0; i <= i1; ++i)
            if (!(row[i] < limit)) return false;
    }
    return true;
}

float Renderer::Impl::BoneReach(const std::shared_ptr<Mesh>& mesh) {
    const Mesh& m = *mesh;
    Reach& known = boneReach[&m];
    if (known.version == m.version && known.owner.lock() == mesh) return known.reach;
    known.owner = mesh;
    known.version = m.version;
    float& reach = known.reach;
    reach = 0;
    const bool weighted = m.boneIndices.size() == m.vertices.size() && m.boneWeights.size() == m.vertices.size();
    for (size_t v = 0; v < m.vertices.size(); ++v) {
        // Unweighted vertices (and bones the renderer lacks) follow the root.
        reach = std::max(reach, m.vertices[v].magnitude());
        if (!weighted) continue;
        for (size_t k = 0; k < 4; ++k) {
            const size_t b = m.boneIndices[v][k];
            if (m.boneWeights[v][k] > 0 && b < m.bindposes.size())
                reach = std::max(reach, m.bindposes[b].MultiplyPoint3x4(m.vertices[v]).magnitude());
        }
    }
    return reach;
}

void Renderer::Impl::Collect() {
    // Drop GPU copies of meshes and textures nobody drew for a while.
    if (frame % 120 != 0) return;
    for (auto it = meshes.begin(); it != meshes.end();) {
        if (it->second.owner.expired() || frame - it->second.lastUsed > 600) {
            glDeleteVertexArrays(1, &it->second.vao);
            glDeleteBuffers(1, &it->second.vbo);
            glDeleteBuffers(1, &it->second.ibo);
            streamCapacity.erase(it->second.ibo);  // the static batch's is streamed into
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    std::erase_if(boneReach, [](const auto& e) { return e.second.owner.expired(); });
    for (auto it = textures.begin(); it != textures.end();) {
        // An image without its pixels could not be uploaded again: its texture stays.
        if (it->first != &white && it->first != &dot && it->first != &blob && !it->second.sole &&
            frame - it->second.lastUsed > 600) {
            glDeleteTextures(1, &it->second.tex);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- renderer -----------------------------------------------------------------------
Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() {
    if (g_current == this) g_current = nullptr;
}

void Renderer::SetReleasesPixels(bool releases) { impl_->releasesPixels = releases; }

Renderer* Renderer::current() { return g_current; }
void Renderer::SetCurrent(Renderer* r) { g_current = r; }
void Renderer::SetUISource(UISource source) { UISourceSlot() = std::move(source); }
const Renderer::UISource& Renderer::uiSource() { return UISourceSlot(); }
bool Renderer::ready() const { return impl_->ready; }
int Renderer::width() const { return impl_->width; }
int Renderer::height() const { return impl_->height; }
const Renderer::Stats& Renderer::stats() const { return impl_->stats; }
std::string Renderer::description() const { return impl_->description; }

bool Renderer::Init(std::string& error, bool quickStart) {
    Impl& d = *impl_;
    const char* ver = (const char*)glGetString(GL_VERSION);
    if (!ver) {
        error = "no current GL context";
        return false;
    }
    const char* rend = (const char*)glGetString(GL_RENDERER);
    d.description = std::string(ver) + " (" + (rend ? rend : "?") + ")";
    const bool es = std::strstr(ver, "OpenGL ES") != nullptr;
    const std::string header = std::string(es ? "#version 300 es\n" : "#version 330 core\n") +
                               "precision highp float;\nprecision highp int;\n";
    if (quickStart) d.keep = &d.description;
    if (!Link(d.lit[0], header, kLitVS, kLitFS, error, d.keep)) return false;
    if (!Link(d.skinned[0], header + "#define SKINNED 1\n", kLitVS, kLitFS, error, d.keep)) return false;
    d.nearHeader = header + "#define NEAR 1\n";
    d.skinnedNearHeader = header + "#define SKINNED 1\n#define NEAR 1\n";
    if (quickStart)
        d.later = Impl::Later::Link;
    else if (!Link(d.litNear, d.nearHeader, kLitVS, kLitFS, error) ||
             !Link(d.skinnedNear, d.skinnedNearHeader, kLitVS, kLitFS, error))
        return false;
    // Textured materials are rare (the game's own content has none), and each linked program
    // costs a software driver about a megabyte: those variants are linked when first drawn.
    d.lit[1].deferred = header + "#define TEXTURED 1\n";
    d.lit[1].fallback = header;
    d.skinned[1].deferred = header + "#define TEXTURED 1\n#define SKINNED 1\n";
    d.skinned[1].fallback = header + "#define SKINNED 1\n";
    if (!Link(d.unlit, header, kUnlitVS, kUnlitFS, error, d.keep)) return false;
    if (!Link(d.ui, header, kUiVS, kUiFS, error, d.keep)) return false;
    if (!Link(d.uiPlain, header, kUiVS, kUiPlainFS, error, d.keep)) return false;
    // Nothing more to compile until a textured material shows up (or what a quick start left):
    // the driver may let its compiler's tables go (Mesa: the built-in function library,
    // megabytes on the heap).
    glReleaseShaderCompiler();

    d.white.rgba = {255, 255, 255, 255};
    d.dot = RadialTexture(32, 1.5f, false);
    d.blob = RadialTexture(64, 1.2f, true);

    glGenBuffers(1, &d.instanceVbo);
    glGenBuffers(1, &d.boneUbo);
    glBindBuffer(GL_UNIFORM_BUFFER, d.boneUbo);
    glBufferData(GL_UNIFORM_BUFFER, SkinnedMeshRenderer::kMaxBones * 64, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);

    auto makeDyn = [](GLuint& vao, GLuint& vbo, GLuint& ibo, bool ui) {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        if (ui) {
            const GLsizei st = sizeof(UIVertex);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, st, (void*)offsetof(UIVertex, x));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, st, (void*)offsetof(UIVertex, u));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, st, (void*)offsetof(UIVertex, r));
        } else {
            const GLsizei st = sizeof(QVert);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, st, (void*)offsetof(QVert, pos));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, st, (void*)offsetof(QVert, uv));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, st, (void*)offsetof(QVert, color));
        }
        glBindVertexArray(0);
    };
    makeDyn(d.dynVao, d.dynVbo, d.dynIbo, false);
    makeDyn(d.uiVao, d.uiVbo, d.uiIbo, true);
    GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        error = "GL error " + std::to_string((int)e) + " while setting up the renderer";
        return false;
    }
    d.ready = true;
    return true;
}

// A triangle over the whole viewport (1x1 until SetViewport), coloured and lit straight from
// the uniforms' start values (identity view, no fog), drawn with each program in turn: the
// skinned ones as a skinned renderer draws, the others instanced.
void Renderer::Impl::WarmMeshes(std::initializer_list<Program*> programs, bool blended) {
    auto tri = std::make_shared<Mesh>();
    tri->vertices = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
    tri->normals = {Vector3::up(), Vector3::up(), Vector3::up()};
    tri->indices = {0, 1, 2};
    glViewport(x0, y0, width, height);
    instanceData.assign(1, Instance{});
    Matrix4x4 identity;
    std::memcpy(instanceData[0].m, identity.m, sizeof identity.m);
    std::fill(std::begin(instanceData[0].color), std::end(instanceData[0].color), 1.0f);
    Stream(GL_ARRAY_BUFFER, instanceVbo, instanceData.data(), sizeof(Instance));
    glBindBuffer(GL_UNIFORM_BUFFER, boneUbo);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof identity.m, identity.m);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, boneUbo);
    const GpuMesh gm = Upload(tri);
    BeginOpaque();
    if (blended) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
    }
    glBindVertexArray(gm.vao);
    BindInstanceAttribs(0);
    for (Program* p : programs) {
        if (!p->id) continue;
        p->uniformsFrame = ~0ull;  // Use() sets them
        Use(*p);
        if (p == &skinned[0] || p == &skinned[1] || p == &skinnedNear)
            glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        else
            glDrawElementsInstanced(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr, 1);
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDeleteVertexArrays(1, &gm.vao);
    glDeleteBuffers(1, &gm.vbo);
    glDeleteBuffers(1, &gm.ibo);
    meshes.erase(tri.get());
    current = nullptr;
}

void Renderer::WarmUp(const std::function<bool()>& stop) {
    Impl& d = *impl_;
    if (!d.ready) return;
    // First the whole window's buffers, as every frame clears them: the driver's threads touch
    // them while the programs below are drawn with.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    Image2D odd(3, 3);  // sampled like a texture whose sides are not powers of two (the UI atlas)
    std::fill(odd.rgba.begin(), odd.rgba.end(), (uint8_t)255);
    auto quads = [&](const Image2D* tex) {
        const QVert q[3] = {{{-1, -1, 0.5f}, {0, 0}, {255, 255, 255, 255}},
                            {{-1, 3, 0.5f}, {0, 2}, {255, 255, 255, 255}},
                            {{3, -1, 0.5f}, {2, 0}, {255, 255, 255, 255}}};
        const uint32_t idx[3] = {0, 1, 2};
        glViewport(d.x0, d.y0, d.width, d.height);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(d.dynVao);
        d.Stream(GL_ARRAY_BUFFER, d.dynVbo, q, sizeof q);
        d.Stream(GL_ELEMENT_ARRAY_BUFFER, d.dynIbo, idx, sizeof idx);
        d.unlit.uniformsFrame = ~0ull;
        d.Use(d.unlit);
        glBindTexture(GL_TEXTURE_2D, d.Texture(tex));
        glDrawElements(GL_TRIANGLES, 3, GL_UNSIGNED_INT, nullptr);
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    };
    auto ui = [&] {
        UIDrawList list;
        list.vertices = {
            {0, 0, 0, 0, 255, 255, 255, 255}, {0, 3, 0, 2, 255, 255, 255, 255}, {3, 0, 2, 0, 255, 255, 255, 255}};
        list.indices = {0, 1, 2};
        list.commands = {{nullptr, 0, 3}, {&odd, 0, 3}};
        DrawUI(list);
    };
    // What nearly every frame draws first: its opaque meshes, the blob shadows, the UI; then
    // blended meshes and sprites; then what a quick start left. Each step sets the states it
    // draws with; `stop` ends the warm-up early (what was not warmed is built by the frame
    // that first needs it).
    const std::function<void()> steps[] = {
        [&] {
            d.WarmMeshes({&d.skinned[0], &d.skinnedNear, &d.lit[0], &d.litNear}, false); },
        [&] { quads(&d.blob); },
        ui,
        [&] {
            d.WarmMeshes({&d.skinned[0], &d.skinnedNear, &d.lit[0], &d.litNear}, true); },
        [&] { quads(&odd); },
    };
    bool stopped = false;
    for (const auto& step : steps) {
        if ((stopped = stop && stop())) break;
        step();
    }
    while (!stopped && !(stop && stop()) && FinishStart()) {
    }
    glFlush();
    // Nothing of it is kept.
    if (auto t = d.textures.find(&odd); t != d.textures.end()) {
        glDeleteTextures(1, &t->second.tex);
        d.textures.erase(t);
    }
    d.current = nullptr;
    d.stats = Stats{};
}

bool Renderer::FinishStart() {
    Impl& d = *impl_;
    if (!d.ready) return false;
    switch (d.later) {
        case Impl::Later::Link:
        case Impl::Later::LinkSkinned: {
            const bool skinnedStep = d.later == Impl::Later::LinkSkinned;
            Program& p = skinnedStep ? d.skinnedNear : d.litNear;
            std::string err;
            const bool linked = Link(p, skinnedStep ? d.skinnedNearHeader : d.nearHeader, kLitVS, kLitFS, err, d.keep);
            if (!linked) {
                // The fogged program goes on drawing those meshes, in the same colours.
                Log::Error("renderer: " + err + "; a fog-free lit variant is not used");
                if (p.id) glDeleteProgram(p.id);
                p.id = 0;
            }
            d.later = skinnedStep ? Impl::Later::Warm : Impl::Later::LinkSkinned;
            if (skinnedStep) glReleaseShaderCompiler();
            return true;
        }
        case Impl::Later::Warm:
            d.WarmMeshes({&d.litNear, &d.skinnedNear}, false);
            d.WarmMeshes({&d.litNear, &d.skinnedNear}, true);
            d.later = Impl::Later::Nothing;
            return false;
        case Impl::Later::Nothing:
            break;
    }
    return false;
}

void Renderer::PrepareStatic(Scene& scene) {
    const RenderLists* lists = scene.findSystem<RenderLists>();
    if (!lists) return;
    auto built = std::make_unique<Impl::StaticBuild>();
    built->scene = &scene;
    built->version = lists->staticVersion;
    Impl::StaticMembers(*lists, built->members);
    Impl::BuildStatic(*lists, *built);
    if (built->batch) built->vertices = Impl::GpuVertices(*built->batch);
    std::lock_guard<std::mutex> lock(Impl::preparedMutex);
    Impl::prepared = std::move(built);
}

void Renderer::SetViewport(int w, int h) {
    impl_->width = std::max(1, w);
    impl_->height = std::max(1, h);
}

void Renderer::SetViewportOrigin(int x, int y) {
    impl_->x0 = std::max(0, x);
    impl_->y0 = std::max(0, y);
}

void Renderer::Finish() { glFinish(); }
void Renderer::Flush() { glFlush(); }

void Renderer::SetRenderScale(float scale) { impl_->renderScale = std::clamp(scale, 0.25f, 1.0f); }
float Renderer::renderScale() const { return impl_->renderScale; }

Image2D Renderer::ReadPixels() {
    Image2D img(impl_->width, impl_->height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(impl_->x0, impl_->y0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // The back buffer's alpha is whatever blending left there; a screenshot is opaque.
    for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
    return img;
}

// ---- the frame ----------------------------------------------------------------------
void Renderer::RenderFrame(Scene& scene, Camera* camera) {
    Impl& d = *impl_;
    if (!d.ready) return;
    RenderLists* lists = d.BeginFrame(scene, camera);
    if (!lists) return;
    d.GatherFrameValues(*camera, *lists);
    d.GatherMeshes(*lists, scene);
    d.UploadInstances();
    d.BeginOpaque();
    d.PrepareOcclusion();
    d.DrawSkinned(lists->skinned, false);  // the characters are the nearest things in view
    d.DrawOpaque();
    d.GatherQuads(*lists);
    d.DrawTransparent();
    d.EndFrame();
}

// Clears the target; the scene's lists when there is something to draw with this camera.
RenderLists* Renderer::Impl::BeginFrame(Scene& scene, Camera* camera) {
    ++frame;
    stats = Stats{};
    current = nullptr;
    glDisable(GL_SCISSOR_TEST);
    if (x0 > 0 || y0 > 0) {
        // Black bars beside the column; the scene's own clear stays inside it.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, width, height);
    }
    glViewport(x0, y0, width, height);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    scaled = renderScale < 0.999f && BindTarget();
    RenderLists* lists = scene.findSystem<RenderLists>();
    const Color bg = camera && lists ? camera->backgroundColor : Color(0, 0, 0, 1);
    glClearColor(bg.r, bg.g, bg.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!camera || !lists) ResolveTarget();
    return camera ? lists : nullptr;
}

// The reduced-resolution target for this frame's size, bound with its viewport.
bool Renderer::Impl::BindTarget() {
    const int w = std::max(1, (int)std::lround(width * renderScale)),
              h = std::max(1, (int)std::lround(height * renderScale));
    if (!target || w != targetW || h != targetH) {
        if (!target) {
            glGenFramebuffers(1, &target);
            glGenTextures(1, &targetColor);
            glGenRenderbuffers(1, &targetDepth);
        }
        glBindTexture(GL_TEXTURE_2D, targetColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindRenderbuffer(GL_RENDERBUFFER, targetDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targetColor, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targetDepth);
        targetW = w;
        targetH = h;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Once("the reduced-resolution target is not usable; the scene draws at full resolution");
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            renderScale = 1;
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, w, h);
    return true;
}

// Stretches the reduced-resolution frame over the column, filtered.
void Renderer::Impl::ResolveTarget() {
    if (!scaled) return;
    scaled = false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (x0 > 0 || y0 > 0) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x0, y0, width, height);
    }
    glViewport(x0, y0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(ui.id);
    current = &ui;
    glUniform2f(ui.screen, (float)width, (float)height);
    glUniform1i(ui.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, targetColor);
    const float w = (float)width, h = (float)height;
    const UIVertex quad[4] = {{0, 0, 0, 0, 255, 255, 255, 255},
                              {w, 0, 1, 0, 255, 255, 255, 255},
                              {w, h, 1, 1, 255, 255, 255, 255},
                              {0, h, 0, 1, 255, 255, 255, 255}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    glBindVertexArray(uiVao);
    Stream(GL_ARRAY_BUFFER, uiVbo, quad, sizeof quad);
    Stream(GL_ELEMENT_ARRAY_BUFFER, uiIbo, idx, sizeof idx);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    glBindVertexArray(0);
    glEnable(GL_DEPTH_TEST);
}

// The camera, the light and the environment the frame is drawn with.
void Renderer::Impl::GatherFrameValues(const Camera& camera, const RenderLists& lists) {
    const Transform* ct = camera.transform();
    camPos = ct->position();
    Quaternion cr = ct->rotation();
    camRight = cr * Vector3::right();
    camUp = cr * Vector3::up();
    camFwd = cr * Vector3::forward();
    // The camera's own matrices, so that what is drawn is what its rays and screen points say.
    viewProj = camera.viewProjectionMatrix();
    nearClip = camera.nearClipPlane;
    lightDir = Vector3{-0.35f, -1.0f, 0.45f}.normalized();
    lightColor = Color(0.85f, 0.82f, 0.75f);
    for (Light* l : lists.lights)
        if (l->isActiveAndEnabled()) {
            lightDir = l->transform()->forward();
            lightColor = l->color * l->intensity;
            break;
        }
    env = RenderEnvironment{};
    for (RenderSettings* s : lists.settings)
        if (s->isActiveAndEnabled()) {
            env.ambientSkyColor = s->ambientSkyColor;
            env.ambientGroundColor = s->ambientGroundColor;
            env.fog = s->fog;
            env.fogColor = s->fogColor;
            env.fogStartDistance = s->fogStartDistance;
            env.fogEndDistance = s->fogEndDistance;
            break;
        }
}

// Mesh instances by (mesh, sub-mesh, look), after the static batch and the frustum cull.
void Renderer::Impl::GatherMeshes(const RenderLists& lists, const Scene& scene) {
    groups.clear();
    order.clear();
    frustum = Frustum(viewProj);
    RebuildStaticBatch(lists, scene);
    for (MeshRenderer* r : lists.meshes) {
        if (!r->mesh || r->mesh->indices.empty()) continue;
        if (r->isStatic && staticBatch) continue;
        const Matrix4x4& w = r->transform()->localToWorldMatrix();
        const Mesh& m = *r->mesh;
        Vector3 c = w.MultiplyPoint3x4(m.bounds.center);
        Vector3 ex = m.bounds.extents;
        float sx = std::sqrt(w.m[0] * w.m[0] + w.m[1] * w.m[1] + w.m[2] * w.m[2]);
        float sy = std::sqrt(w.m[4] * w.m[4] + w.m[5] * w.m[5] + w.m[6] * w.m[6]);
        float sz = std::sqrt(w.m[8] * w.m[8] + w.m[9] * w.m[9] + w.m[10] * w.m[10]);
        float radius = ex.magnitude() * std::max(sx, std::max(sy, sz));
        if (!frustum.Sphere(c, radius)) {
            ++stats.culled;
            continue;
        }
        for (int s = 0; s < m.subMeshCount(); ++s) {
            Material mat = (size_t)s < r->materials.size() ? r->materials[(size_t)s] : Material{};
            GroupKey k{r->mesh.get(), s, mat.mainTexture.get(), mat.unlit, mat.color.a < 0.999f};
            auto it = groups.find(k);
            if (it == groups.end()) {
                it = groups.emplace(k, Group{r->mesh, {}, 0}).first;
                order.push_back(k);
            }
            Instance in;
            std::memcpy(in.m, w.m, sizeof in.m);
            in.color[0] = mat.color.r;
            in.color[1] = mat.color.g;
            in.color[2] = mat.color.b;
            in.color[3] = mat.color.a;
            it->second.items.push_back(in);
            const float z = Vector3::Dot(c - camPos, camFwd);
            it->second.depth = std::max(it->second.depth, z);
            it->second.nearest = std::min(it->second.nearest, z);
            it->second.reach = std::max(it->second.reach, (c - camPos).magnitude() + radius);
        }
    }
}

// One upload of every instance, opaque groups first, transparent ones back to front.
void Renderer::Impl::UploadInstances() {
    instanceData.clear();
    opaque.clear();
    transparent.clear();
    for (const GroupKey& k : order) (k.transparent ? transparent : opaque).push_back({k, 0});
    std::sort(transparent.begin(), transparent.end(),
              [&](const auto& a, const auto& b) { return groups[a.first].depth > groups[b.first].depth; });
    // Near to far: what is in front fills the depth buffer first, so the hidden pixels
    // behind it are rejected before their shading.
    std::stable_sort(opaque.begin(), opaque.end(),
                     [&](const auto& a, const auto& b) { return groups[a.first].nearest < groups[b.first].nearest; });
    for (auto* list : {&opaque, &transparent})
        for (auto& e : *list) {
            e.second = instanceData.size();
            const auto& items = groups[e.first].items;
            instanceData.insert(instanceData.end(), items.begin(), items.end());
        }
    {
        // Last comes one identity instance: the static batch and the skinned draws use it.
        Instance id;
        Matrix4x4 I;
        std::memcpy(id.m, I.m, sizeof id.m);
        id.color[0] = id.color[1] = id.color[2] = id.color[3] = 1;
        instanceData.push_back(id);
    }
    Stream(GL_ARRAY_BUFFER, instanceVbo, instanceData.data(), instanceData.size() * sizeof(Instance));
}

void Renderer::Impl::DrawGroup(const GroupKey& k, size_t first) {
    Group& g = groups[k];
    GpuMesh& gm = Upload(g.mesh);
    glBindVertexArray(gm.vao);
    BindInstanceAttribs(first);
    Program& p = k.tex ? lit[1] : FogReaches(env, g.reach) ? lit[0] : FogFree();
    Use(p);
    glUniform1f(p.unlit, k.unlit ? 1.0f : 0.0f);
    if (k.tex) glBindTexture(GL_TEXTURE_2D, Texture(k.tex));
    Mesh::SubMesh sm = g.mesh->subMesh(k.sub);
    glDrawElementsInstanced(GL_TRIANGLES, (GLsizei)sm.indexCount, GL_UNSIGNED_INT,
                            (void*)(uintptr_t)(sm.firstIndex * 4u), (GLsizei)g.items.size());
    ++stats.drawCalls;
    stats.instances += (int)g.items.size();
    stats.triangles += (int)(sm.indexCount / 3 * g.items.size());
}

// Depth tested and written, back faces culled, no blending.
void Renderer::Impl::BeginOpaque() {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    glDisable(GL_BLEND);
    glActiveTexture(GL_TEXTURE0);
}

// The opaque instanced groups near to far, then the static batch.
void Renderer::Impl::DrawOpaque() {
    for (auto& e : opaque) DrawGroup(e.first, e.second);
    // The level's merged static geometry (ground, buildings) spans the whole view: last.
    if (staticBatch) DrawStatic();
}

// The solid static boxes in view that can hide what is behind them, and what of the screen
// they cover: for the static parts and the skinned renderers alike.
void Renderer::Impl::PrepareOcclusion() {
    occluders.clear();
    coverage.gx = 0;
    if (!staticBatch) return;
    // The solid boxes in view that can hide others: the camera well outside them (nothing of
    // them cut away by the near plane), the nearest first.
    for (uint32_t i = 0; i < (uint32_t)staticParts.size(); ++i) {
        const StaticPart& part = staticParts[i];
        if (!part.solid || part.half.x <= 0.05f || part.half.y <= 0.05f || part.half.z <= 0.05f ||
            !frustum.Box(part.lo, part.hi))
            continue;
        const Vector3 off = camPos - part.centre;
        const float h[3] = {part.half.x, part.half.y, part.half.z};
        float outside2 = 0;
        for (int a = 0; a < 3; ++a) {
            const float d = std::max(std::fabs(Vector3::Dot(off, part.axis[a])) - h[a], 0.0f);
            outside2 += d * d;
        }
        if (outside2 <= nearClip * nearClip * 16) continue;
        const float distance = off.magnitude(), radius = part.half.magnitude();
        const float coneCos = distance > radius ? std::sqrt(1 - radius * radius / (distance * distance)) : -1.0f;
        occluders.push_back(
            {outside2,
             i,
             off * (-1.0f / std::max(distance, 1e-6f)),
             coneCos,
             {Vector3::Dot(off, part.axis[0]), Vector3::Dot(off, part.axis[1]), Vector3::Dot(off, part.axis[2])}});
    }
    constexpr size_t kOccluders = 64;
    if (occluders.size() > kOccluders) {
        std::partial_sort(occluders.begin(), occluders.begin() + kOccluders, occluders.end());
        occluders.resize(kOccluders);
    } else {
        std::sort(occluders.begin(), occluders.end());
    }
    BuildCoverage();
}

// The static batch's parts in view, near to far: what is in front fills the depth buffer
// first, so the buildings behind it cost a depth test a pixel and no shading. Their indices
// go into the batch's index buffer in that order, one draw for each reach of the fog.
void Renderer::Impl::DrawStatic() {
    GpuMesh& gm = Upload(staticBatch, &preparedVertices);
    std::vector<GVert>().swap(preparedVertices);
    if (!staticBatch->indices.empty()) {
        // The batch is this renderer's own and is built again from its members when they
        // change: once on the GPU its vertices leave the heap (a megabyte in a level).
        staticBatch->ReleaseGeometry();
        streamCapacity[gm.ibo] = gm.indexCount * 4;
    }
    partsInView.clear();
    for (uint32_t i = 0; i < (uint32_t)staticParts.size(); ++i) {
        const StaticPart& part = staticParts[i];
        if (part.count == 0) {
            // A tiled box: its tiles are drawn, unless all of it is out of view or hidden.
            if (!frustum.Box(part.lo, part.hi) || Covered(part.lo, part.hi) || Hidden(i)) i += part.tiles;
            continue;
        }
        // A tile facing away (the camera clearly behind its plane) shows nothing.
        if ((part.tile && Vector3::Dot(part.normal, camPos) - part.offset < -0.01f) || !frustum.Box(part.lo, part.hi) ||
            Covered(part.lo, part.hi) || Hidden(i)) {
            ++stats.culled;
            continue;
        }
        // The box's corner farthest from the camera tells whether the fog reaches the part.
        const Vector3 centre = (part.lo + part.hi) * 0.5f, half = (part.hi - part.lo) * 0.5f;
        const Vector3 off = camPos - centre;
        const Vector3 farthest{centre.x + (off.x > 0 ? -half.x : half.x), centre.y + (off.y > 0 ? -half.y : half.y),
                               centre.z + (off.z > 0 ? -half.z : half.z)};
        // Near to far by the box's centre: a ground slab reaching under the camera goes after
        // the buildings standing on it.
        partsInView.push_back({FogReaches(env, (farthest - camPos).magnitude()), off.sqrMagnitude(), i});
    }
    std::sort(partsInView.begin(), partsInView.end());
    frameIndices.clear();
    for (const PartInView& v : partsInView) {
        const StaticPart& part = staticParts[v.part];
        frameIndices.insert(frameIndices.end(), staticIndices.begin() + part.first,
                            staticIndices.begin() + part.first + part.count);
    }
    if (frameIndices.empty()) return;
    glBindVertexArray(gm.vao);
    Stream(GL_ELEMENT_ARRAY_BUFFER, gm.ibo, frameIndices.data(), frameIndices.size() * 4);
    BindInstanceAttribs(instanceData.size() - 1);
    size_t first = 0;
    // The parts the fog does not reach first, with the shader without it.
    for (size_t i = 0; i < partsInView.size();) {
        const bool fogged = partsInView[i].fogged;
        size_t count = 0;
        for (; i < partsInView.size() && partsInView[i].fogged == fogged; ++i)
            count += staticParts[partsInView[i].part].count;
        Program& p = fogged ? lit[0] : FogFree();
        Use(p);
        glUniform1f(p.unlit, 0.0f);
        glDrawElementsInstanced(GL_TRIANGLES, (GLsizei)count, GL_UNSIGNED_INT, (void*)(uintptr_t)(first * 4), 1);
        first += count;
        ++stats.drawCalls;
        stats.triangles += (int)(count / 3);
    }
}

// Skinned meshes: bone matrices into the uniform block, one draw per sub-mesh of the pass.
// The opaque pass also notes who has transparent sub-meshes for the later pass.
void Renderer::Impl::DrawSkinned(const std::vector<SkinnedMeshRenderer*>& list, bool transparentPass) {
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, boneUbo);
    // False when the renderer is out of view (nothing drawn).
    auto draw = [&](SkinnedMeshRenderer* r) {
        const Mesh& m = *r->sharedMesh;
        const Matrix4x4& rootW = r->transform()->localToWorldMatrix();
        if (m.bindposes.size() > (size_t)SkinnedMeshRenderer::kMaxBones)
            Log::Once("mesh \"" + m.name + "\" has " + std::to_string(m.bindposes.size()) + " bones; only " +
                      std::to_string(SkinnedMeshRenderer::kMaxBones) + " are skinned");
        size_t n = std::min<size_t>(std::max(m.bindposes.size(), (size_t)1), SkinnedMeshRenderer::kMaxBones);
        boneMats.assign(n, rootW);
        // Every skinned vertex is a weighted mean of points within `reach` (scaled) of its
        // bones' origins, so a sphere around those spheres holds the posed mesh.
        const float reach = BoneReach(r->sharedMesh);
        Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        boneSpheres.clear();
        for (size_t i = 0; i < n; ++i) {
            Transform* b = i < r->bones.size() && i < m.bindposes.size() ? r->bones[i].get() : nullptr;
            const Matrix4x4& bw = b ? b->localToWorldMatrix() : rootW;
            if (b) boneMats[i] = bw * m.bindposes[i];
            const Vector3 o{bw.m[12], bw.m[13], bw.m[14]};
            float scale = 0;
            for (int c = 0; c < 3; ++c)
                scale = std::max(scale, std::sqrt(bw.m[c * 4] * bw.m[c * 4] + bw.m[c * 4 + 1] * bw.m[c * 4 + 1] +
                                                  bw.m[c * 4 + 2] * bw.m[c * 4 + 2]));
            boneSpheres.push_back({o, scale * reach});
            lo = Vector3::Min(lo, o);
            hi = Vector3::Max(hi, o);
        }
        const Vector3 centre = (lo + hi) * 0.5f;
        float radius = 0;
        for (const auto& [o, r2] : boneSpheres) radius = std::max(radius, (o - centre).magnitude() + r2);
        if (!frustum.Sphere(centre, radius) ||
            Covered(centre - Vector3::one() * radius, centre + Vector3::one() * radius)) {
            ++stats.culled;
            return false;
        }
        glBindBuffer(GL_UNIFORM_BUFFER, boneUbo);
        glBufferSubData(GL_UNIFORM_BUFFER, 0, (GLsizeiptr)(n * 64), boneMats.data());
        GpuMesh& gm = Upload(r->sharedMesh);
        glBindVertexArray(gm.vao);
        BindInstanceAttribs(instanceData.size() - 1);
        // Wholly nearer than where the fog starts, it needs no fog.
        const bool fogFree = !FogReaches(env, (centre - camPos).magnitude() + radius);
        for (int s = 0; s < m.subMeshCount(); ++s) {
            Material mat = (size_t)s < r->materials.size() ? r->materials[(size_t)s] : Material{};
            if ((mat.color.a < 0.999f) != transparentPass) continue;
            const Image2D* tex = mat.mainTexture.get();
            Program& p = tex ? skinned[1] : fogFree ? SkinnedFogFree() : skinned[0];
            Use(p);
            glUniform4f(p.tint, mat.color.r, mat.color.g, mat.color.b, mat.color.a);
            glUniform1f(p.unlit, mat.unlit ? 1.0f : 0.0f);
            if (tex) glBindTexture(GL_TEXTURE_2D, Texture(tex));
            Mesh::SubMesh sm = m.subMesh(s);
            glDrawElements(GL_TRIANGLES, (GLsizei)sm.indexCount, GL_UNSIGNED_INT,
                           (void*)(uintptr_t)(sm.firstIndex * 4u));
            ++stats.drawCalls;
            stats.triangles += (int)(sm.indexCount / 3);
        }
        return true;
    };
    if (!transparentPass) skinnedTransparent.clear();
    for (SkinnedMeshRenderer* r : list) {
        if (!r->sharedMesh || r->sharedMesh->indices.empty()) continue;
        if (!draw(r) || transparentPass) continue;
        bool anyTransparent = false;
        for (const Material& mt : r->materials) anyTransparent |= mt.color.a < 0.999f;
        if (anyTransparent) skinnedTransparent.push_back(r);
    }
}

void Renderer::Impl::Quad(const Vector3& c, const Vector3& ax, const Vector3& ay, const Color& col, float u0, float v0,
                          float u1, float v1) {
    uint32_t b = (uint32_t)qverts.size();
    QVert q[4];
    const Vector3 p[4] = {c - ax - ay, c + ax - ay, c + ax + ay, c - ax + ay};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    for (int i = 0; i < 4; ++i) {
        q[i].pos[0] = p[i].x;
        q[i].pos[1] = p[i].y;
        q[i].pos[2] = p[i].z;
        q[i].uv[0] = uv[i][0];
        q[i].uv[1] = uv[i][1];
        SetColor4(q[i].color, col);
        qverts.push_back(q[i]);
    }
    qindices.insert(qindices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
}

// Camera-space quads: blob shadows (they lie on the ground), then sprites, lines and
// particles, each component's quads one depth-sorted item.
void Renderer::Impl::GatherQuads(const RenderLists& lists) {
    qverts.clear();
    qindices.clear();
    shadowItems.clear();
    quadItems.clear();
    auto depthOf = [&](const Vector3& p) { return Vector3::Dot(p - camPos, camFwd); };

    for (BlobShadow* s : lists.shadows) {
        Vector3 p = s->transform()->position() + s->offset;
        const float ground = s->GroundBelow(p);
        float h = p.y - ground;
        if (h < -0.5f) continue;
        float k = 1.0f - Mathf::Clamp01(h / std::max(0.01f, s->fadeHeight));
        if (k <= 0) continue;
        float r = s->radius * (0.6f + 0.4f * k);
        uint32_t first = (uint32_t)qindices.size();
        // Lifted a little so the disc wins the depth test against the ground it lies on.
        Quad({p.x, ground + 0.04f, p.z}, {r, 0, 0}, {0, 0, r}, Color(1, 1, 1, s->opacity * k), 0, 0, 1, 1);
        shadowItems.push_back({depthOf(p), &blob, first, 6});
    }
    for (SpriteRenderer* s : lists.sprites) {
        if (!s->sprite) continue;
        const Transform* t = s->transform();
        Vector2 sz = s->worldSize();
        Vector3 sc = t->lossyScale();
        Vector3 ax, ay;
        if (s->billboard) {
            ax = camRight * (sz.x * 0.5f * sc.x);
            ay = camUp * (sz.y * 0.5f * sc.y);
        } else {
            ax = t->right() * (sz.x * 0.5f * sc.x);
            ay = t->up() * (sz.y * 0.5f * sc.y);
        }
        uint32_t first = (uint32_t)qindices.size();
        const Sprite& sp = *s->sprite;
        Quad(t->position(), ax, ay, s->color, sp.u0, sp.v0, sp.u1, sp.v1);
        quadItems.push_back({depthOf(t->position()), sp.texture.get(), first, 6});
    }
    for (LineRenderer* l : lists.lines) {
        Vector3 a = l->WorldPoint(0), b = l->WorldPoint(1);
        Vector3 dir = b - a;
        if (dir.sqrMagnitude() < 1e-12f) continue;
        Vector3 mid = (a + b) * 0.5f;
        Vector3 side = Vector3::Cross(dir, mid - camPos).normalized();
        if (side.sqrMagnitude() < 0.5f) side = camRight;
        uint32_t base = (uint32_t)qverts.size();
        const Vector3 p[4] = {a - side * (l->startWidth * 0.5f), a + side * (l->startWidth * 0.5f),
                              b + side * (l->endWidth * 0.5f), b - side * (l->endWidth * 0.5f)};
        const Color cols[4] = {l->startColor, l->startColor, l->endColor, l->endColor};
        for (int i = 0; i < 4; ++i) {
            QVert q{{p[i].x, p[i].y, p[i].z}, {0, 0}, {0, 0, 0, 0}};
            SetColor4(q.color, cols[i]);
            qverts.push_back(q);
        }
        uint32_t first = (uint32_t)qindices.size();
        qindices.insert(qindices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        quadItems.push_back({depthOf(mid), nullptr, first, 6});
    }
    for (ParticleSystem* ps : lists.particles) {
        if (ps->particles().empty()) continue;
        const Transform* t = ps->transform();
        const Matrix4x4* local = ps->worldSpace ? nullptr : &t->localToWorldMatrix();
        uint32_t first = (uint32_t)qindices.size();
        for (const ParticleSystem::Particle& p : ps->particles()) {
            Vector3 pos = local ? local->MultiplyPoint3x4(p.position) : p.position;
            float size = ps->SizeAt(p) * 0.5f;
            Color col = ps->ColorAt(p);
            if (ps->renderMode == ParticleSystem::RenderMode::Stretched && p.velocity.sqrMagnitude() > 1e-8f) {
                Vector3 v = local ? local->MultiplyVector(p.velocity) : p.velocity;
                Vector3 ax = v.normalized() * (size * ps->lengthScale);
                Vector3 side = Vector3::Cross(v, pos - camPos).normalized() * size;
                Quad(pos, side, ax, col, 0, 0, 1, 1);
            } else {
                Quad(pos, camRight * size, camUp * size, col, 0, 0, 1, 1);
            }
        }
        const Image2D* tex = ps->texture ? ps->texture.get() : &dot;
        quadItems.push_back({depthOf(t->position()), tex, first, (uint32_t)qindices.size() - first});
    }
    // The quad items reorder by depth; their index ranges stay where they were written.
    std::stable_sort(quadItems.begin(), quadItems.end(),
                     [](const QuadItem& a, const QuadItem& b) { return a.depth > b.depth; });
}

void Renderer::Impl::DrawQuadItems(const std::vector<QuadItem>& list) {
    // Runs of the same texture in consecutive index ranges become one call.
    size_t i = 0;
    while (i < list.size()) {
        size_t j = i + 1;
        uint32_t count = list[i].count;
        while (j < list.size() && list[j].tex == list[i].tex &&
               list[j].first == list[j - 1].first + list[j - 1].count) {
            count += list[j].count;
            ++j;
        }
        glBindTexture(GL_TEXTURE_2D, Texture(list[i].tex));
        glDrawElements(GL_TRIANGLES, (GLsizei)count, GL_UNSIGNED_INT, (void*)(uintptr_t)(list[i].first * 4u));
        ++stats.drawCalls;
        stats.triangles += (int)(count / 3);
        i = j;
    }
}

// Blended, without depth writes: shadows, transparent meshes back to front, skinned
// transparent sub-meshes, then the sorted quads.
void Renderer::Impl::DrawTransparent() {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (!qindices.empty()) {
        glBindVertexArray(dynVao);
        Stream(GL_ARRAY_BUFFER, dynVbo, qverts.data(), qverts.size() * sizeof(QVert));
        Stream(GL_ELEMENT_ARRAY_BUFFER, dynIbo, qindices.data(), qindices.size() * 4);
        Use(unlit);
        glBindVertexArray(dynVao);
        DrawQuadItems(shadowItems);
    }
    if (!transparent.empty()) {
        glEnable(GL_CULL_FACE);
        for (auto& e : transparent) DrawGroup(e.first, e.second);
        glDisable(GL_CULL_FACE);
    }
    if (!skinnedTransparent.empty()) DrawSkinned(skinnedTransparent, true);
    if (!quadItems.empty()) {
        Use(unlit);
        glBindVertexArray(dynVao);
        DrawQuadItems(quadItems);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::Impl::EndFrame() {
    glBindVertexArray(0);
    ResolveTarget();
    Collect();
}

// ---- UI -----------------------------------------------------------------------------
void Renderer::DrawUI(const UIDrawList& list) {
    Impl& d = *impl_;
    if (!d.ready || list.indices.empty()) return;
    glViewport(d.x0, d.y0, d.width, d.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(d.uiVao);
    d.Stream(GL_ARRAY_BUFFER, d.uiVbo, list.vertices.data(), list.vertices.size() * sizeof(UIVertex));
    d.Stream(GL_ELEMENT_ARRAY_BUFFER, d.uiIbo, list.indices.data(), list.indices.size() * 4);
    // Each program's screen size once per list: it is made current again between commands.
    bool sized[2] = {false, false};
    for (const UIDrawCmd& c : list.commands) {
        if (c.indexCount == 0) continue;
        const bool plain = c.texture == nullptr;
        Program& p = plain ? d.uiPlain : d.ui;
        if (d.current != &p) {
            glUseProgram(p.id);
            d.current = &p;
        }
        if (!sized[plain]) {
            sized[plain] = true;
            glUniform2f(p.screen, (float)d.width, (float)d.height);
            if (!plain) glUniform1i(p.tex, 0);
        }
        if (!plain) glBindTexture(GL_TEXTURE_2D, d.Texture(c.texture));
        glDrawElements(GL_TRIANGLES, (GLsizei)c.indexCount, GL_UNSIGNED_INT, (void*)(uintptr_t)(c.firstIndex * 4u));
        ++d.stats.drawCalls;
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}
