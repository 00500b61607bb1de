/*
 * Moves models between JSON text, a compact binary form and ModelData, and builds skeletons and
 * simple meshes from code. A load by name goes through LoadModelFile, which takes the binary path
 * through ModelFromFile or the text path through ParseModel. Parents stand before their children
 * in the bone list, and RestMatrices and BuildSkeleton depend on that to finish in a single pass.
 * The MeshBuild shapes reduce to Tri, which appends unshared vertices with a flat normal, so the
 * per-vertex arrays grow in step.
 */
#include "engine/anim/mesh_data.h"

#include <cmath>
#include <cstring>

#include "engine/anim/anim_json.h"
#include "engine/anim/compact.h"
#include "engine/assets/assets.h"
#include "engine/core/gameobject.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"

using nlohmann::json;
using namespace animdata;

// The tag has to match GF_RUN_INSTALL(AnimModelLoader) in install.cpp, which is what runs this
// block. A failed load is logged here because the null result is kept by Assets::get, so later
// requests for the same name return null without reaching the loader or logging again while that
// entry stays.
GF_INSTALL(AnimModelLoader) {
    Assets::SetLoader<ModelData>([](const std::string& name) {
        std::string err;
        auto m = LoadModelFile(name, &err);
        if (!m) Log::Error(err);
        return m;
    });
}

Bounds MeshData::bounds() const {
    Bounds b;
    if (positions.empty()) return b;
    // Starting at the first vertex keeps the box from growing out of a default centre that no
    // vertex touches: vertices at x = 2 and x = 4 should give a centre of 3.
    b.center = positions.front();
    for (auto& p : positions) b.Encapsulate(p);
    return b;
}

// A linear search that returns the first match, or -1. ParseModel uses it to refuse a second bone
// of the same name, so in a parsed skeleton a name picks out one bone.
int SkeletonData::Find(const std::string& name) const {
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].name == name) return (int)i;
    return -1;
}

// Walks from the bone up to its root, putting each parent's name in front. With hips (-1), spine
// (0) and chest (1), Path(2) grows from "chest" to "spine/chest" to "hips/spine/chest". A negative
// index gives an empty string.
std::string SkeletonData::Path(int i) const {
    std::string p;
    for (int b = i; b >= 0; b = bones[(size_t)b].parent)
        p = p.empty() ? bones[(size_t)b].name : bones[(size_t)b].name + "/" + p;
    return p;
}

std::vector<Matrix4x4> SkeletonData::RestMatrices() const {
    std::vector<Matrix4x4> out(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        const BoneData& b = bones[i];
        Matrix4x4 local = Matrix4x4::TRS(b.position, b.rotation, b.scale);
        // The parent's matrix is already final because parents come first in the list. A hips bone
        // at y = 1 with a spine at local y = 0.12 puts the spine at 1.12 in model space, if
        // neither rotates or scales.
        out[i] = b.parent >= 0 ? out[(size_t)b.parent] * local : local;
    }
    return out;
}

// Derived on demand from the rest pose, so a change to a bone's rest values is picked up by the
// next call and there is no second copy to keep in step.
std::vector<Matrix4x4> SkeletonData::BindPoses() const {
    std::vector<Matrix4x4> out = RestMatrices();
    for (auto& m : out) m = m.inverse();
    return out;
}

// The pointer refers into `meshes`: it lasts only while the model lives and the vector is not
// resized. Null when no mesh has the name; with duplicates the first one wins.
const MeshData* ModelData::Mesh(const std::string& n) const {
    for (auto& m : meshes)
        if (m.name == n) return &m;
    return nullptr;
}

// ---- reading and writing --------------------------------------------------------------

namespace {

// Checks only the shape and that the entries are numbers; ranges are left to the caller. An empty
// array passes and gives an empty vector.
std::vector<float> Floats(const json& j, size_t stride, const std::string& what) {
    if (!j.is_array() || j.size() % stride != 0)
        Fail(what + ": expected a flat array of groups of " + std::to_string(stride) + " numbers");
    std::vector<float> out;
    out.reserve(j.size());
    for (auto& v : j) out.push_back(Number(v, what));
    return out;
}

// Keeps five decimals and works in double so the text stays short: the float 0.1f is written as
// 0.1 instead of 0.10000000149011612. A value read back can therefore differ by about 0.000005.
double Round(float v) { return std::round((double)v * 1e5) / 1e5; }

}  // namespace

// Fail leaves through the DataError handler at the end, so a caller gets a whole model or null,
// never a half-filled one. The skeleton is read before the meshes, whatever their order in the
// text, because bone indices are checked against its size.
std::shared_ptr<ModelData> ParseModel(const std::string& text, const std::string& label, std::string* error) {
    try {
        json j = Parse(text);
        OnlyKeys(j, {"name", "skeleton", "meshes"}, "model");
        auto m = std::make_shared<ModelData>();
        if (j.contains("name")) m->name = String(j["name"], "name");
        if (j.contains("skeleton")) {
            const json& sk = j["skeleton"];
            if (!sk.is_array()) Fail("skeleton: expected an array of bones");
            for (size_t i = 0; i < sk.size(); ++i) {
                std::string w = "bone " + std::to_string(i);
                OnlyKeys(sk[i], {"name", "parent", "position", "rotation", "scale"}, w);
                BoneData b;
                if (!sk[i].contains("name")) Fail(w + ": missing \"name\"");
                b.name = String(sk[i]["name"], w + " name");
                // From here on messages name the bone instead of its number, which is easier to
                // find in a long file.
                w = "bone \"" + b.name + "\"";
                if (m->skeleton.Find(b.name) >= 0) Fail(w + ": listed twice");
                if (sk[i].contains("parent")) b.parent = Integer(sk[i]["parent"], w + " parent");
                // Bone 2 may name 0, 1 or -1 (no parent) and nothing else. This rules out cycles,
                // which would keep Path looping, and forward references, which RestMatrices and
                // BuildSkeleton would look up before they exist.
                if (b.parent >= (int)i || b.parent < -1) Fail(w + ": the parent must come before the bone");
                if (sk[i].contains("position")) b.position = Vec3(sk[i]["position"], w + " position");
                if (sk[i].contains("rotation")) b.rotation = Rotation(sk[i]["rotation"], w + " rotation");
                if (sk[i].contains("scale")) b.scale = Vec3(sk[i]["scale"], w + " scale");
                m->skeleton.bones.push_back(b);
            }
        }
        if (j.contains("meshes")) {
            if (!j["meshes"].is_array()) Fail("meshes: expected an array");
            for (size_t mi = 0; mi < j["meshes"].size(); ++mi) {
                const json& mj = j["meshes"][mi];
                std::string w = "mesh " + std::to_string(mi);
                OnlyKeys(mj,
                         {"name", "positions", "normals", "colors", "indices", "boneIndices", "boneWeights", "parts"},
                         w);
                MeshData md;
                if (mj.contains("name")) md.name = String(mj["name"], w + " name");
                if (!md.name.empty()) w = "mesh \"" + md.name + "\"";
                if (!mj.contains("positions") || !mj.contains("indices")) Fail(w + ": needs positions and indices");
                auto p = Floats(mj["positions"], 3, w + " positions");
                // The vertex count that the normals, colours and bone data below must match, since
                // the arrays are parallel and indexed together.
                size_t n = p.size() / 3;
                for (size_t i = 0; i < n; ++i) md.positions.push_back({p[i * 3], p[i * 3 + 1], p[i * 3 + 2]});
                if (mj.contains("normals")) {
                    auto nn = Floats(mj["normals"], 3, w + " normals");
                    if (nn.size() / 3 != n) Fail(w + " normals: one per position");
                    for (size_t i = 0; i < n; ++i) md.normals.push_back({nn[i * 3], nn[i * 3 + 1], nn[i * 3 + 2]});
                }
                if (mj.contains("colors")) {
                    auto c = Floats(mj["colors"], 4, w + " colors");
                    if (c.size() / 4 != n) Fail(w + " colors: one per position");
                    for (size_t i = 0; i < n; ++i) {
                        std::array<uint8_t, 4> rgba{};
                        for (int k = 0; k < 4; ++k) {
                            float v = c[i * 4 + (size_t)k];
                            // Tested before the cast, which would otherwise drop a fraction
                            // silently and is undefined for a float outside the byte's range.
                            if (v < 0 || v > 255 || v != std::floor(v)) Fail(w + " colors: whole numbers 0 to 255");
                            rgba[(size_t)k] = (uint8_t)v;
                        }
                        md.colors.push_back(rgba);
                    }
                }
                auto idx = Floats(mj["indices"], 3, w + " indices");
                for (float v : idx) {
                    // With 4 positions the indices 0 to 3 pass; 4, -1 and 1.5 are refused.
                    if (v < 0 || v >= (float)n || v != std::floor(v))
                        Fail(w + " indices: " + std::to_string((long)v) + " is not a position");
                    md.indices.push_back((uint32_t)v);
                }
                // True when exactly one of the two is present. Neither is fine and leaves the mesh
                // unskinned.
                if (mj.contains("boneIndices") != mj.contains("boneWeights"))
                    Fail(w + ": boneIndices and boneWeights go together");
                if (mj.contains("boneIndices")) {
                    auto bi = Floats(mj["boneIndices"], 4, w + " boneIndices");
                    auto bw = Floats(mj["boneWeights"], 4, w + " boneWeights");
                    if (bi.size() / 4 != n || bw.size() / 4 != n)
                        Fail(w + ": four bone indices and weights per position");
                    for (size_t i = 0; i < n; ++i) {
                        std::array<uint8_t, 4> b{};
                        std::array<float, 4> wt{};
                        float sum = 0;
                        for (size_t k = 0; k < 4; ++k) {
                            float v = bi[i * 4 + k];
                            // A model without a skeleton has no bones, so even index 0 is refused
                            // there.
                            if (v < 0 || v >= (float)m->skeleton.bones.size() || v != std::floor(v))
                                Fail(w + " boneIndices: " + std::to_string((long)v) + " is not a bone");
                            b[k] = (uint8_t)v;
                            wt[k] = bw[i * 4 + k];
                            sum += wt[k];
                        }
                        // The tolerance allows for decimals rounded in the text: three weights of
                        // 0.3333 sum to 0.9999 and pass, three of 0.33 sum to 0.99 and fail.
                        // Weights are stored as written, not rescaled.
                        if (std::fabs(sum - 1) > 1e-3f)
                            Fail(w + " boneWeights: position " + std::to_string(i) + " does not sum to 1");
                        md.boneIndices.push_back(b);
                        md.boneWeights.push_back(wt);
                    }
                }
                if (mj.contains("parts")) {
                    if (!mj["parts"].is_array()) Fail(w + " parts: expected an array");
                    for (auto& pj : mj["parts"]) {
                        OnlyKeys(pj, {"name", "firstIndex", "indexCount"}, w + " part");
                        MeshPart part;
                        // A missing name or number falls back to an empty string or 0, so a part
                        // may leave out any of its keys.
                        part.name = String(pj.value("name", json("")), w + " part name");
                        part.firstIndex = (uint32_t)Integer(pj.value("firstIndex", json(0)), w + " part firstIndex");
                        part.indexCount = (uint32_t)Integer(pj.value("indexCount", json(0)), w + " part indexCount");
                        // Added as size_t so that, where it has 64 bits, a large start plus count
                        // cannot wrap round to a small sum. A negative number has become a huge
                        // one in the cast (-1 is 4294967295) and is caught here too.
                        if ((size_t)part.firstIndex + part.indexCount > md.indices.size())
                            Fail(w + " part \"" + part.name + "\": beyond the indices");
                        md.parts.push_back(part);
                    }
                }
                m->meshes.push_back(std::move(md));
            }
        }
        return m;
    } catch (const DataError& e) {
        // `error` may be null when the caller only needs to know that parsing failed.
        if (error) *error = label + ": " + e.what();
        return nullptr;
    }
}

namespace {
// The compact form of a model: the vectors' bytes as they lie in memory (little-endian on
// every target), so reading one back is a few copies instead of parsing megabytes of text.

std::string ModelToBytes(const ModelData& m) {
    // The order and width of the fields are the format: ModelFromBytes must read the same
    // sequence, so change both together, and the tag as well, or old files would be misread.
    CompactWriter w;
    w.str(m.name);
    w.pod((uint32_t)m.skeleton.bones.size());
    for (const BoneData& b : m.skeleton.bones) {
        w.str(b.name);
        // Written at a fixed 32-bit width, which the reader matches with its own int32_t.
        w.pod((int32_t)b.parent);
        w.pod(b.position);
        w.pod(b.rotation);
        w.pod(b.scale);
    }
    w.pod((uint32_t)m.meshes.size());
    for (const MeshData& d : m.meshes) {
        w.str(d.name);
        w.vec(d.positions);
        w.vec(d.normals);
        w.vec(d.colors);
        w.vec(d.indices);
        w.vec(d.boneIndices);
        w.vec(d.boneWeights);
        w.pod((uint32_t)d.parts.size());
        for (const MeshPart& p : d.parts) {
            w.str(p.name);
            w.pod(p.firstIndex);
            w.pod(p.indexCount);
        }
    }
    return w.out;
}

// `from` is where the compact form starts, which lets ModelFromFile skip the tag without copying
// the bytes.
std::shared_ptr<ModelData> ModelFromBytes(const std::string& bytes, size_t from = 0) {
    auto m = std::make_shared<ModelData>();
    CompactReader r{bytes, from};
    r.str(m->name);
    m->skeleton.bones.resize(r.count(1));
    for (BoneData& b : m->skeleton.bones) {
        r.str(b.name);
        int32_t parent = -1;
        r.pod(parent);
        b.parent = parent;
        r.pod(b.position);
        r.pod(b.rotation);
        r.pod(b.scale);
    }
    m->meshes.resize(r.count(1));
    for (MeshData& d : m->meshes) {
        r.str(d.name);
        r.vec(d.positions);
        r.vec(d.normals);
        r.vec(d.colors);
        r.vec(d.indices);
        r.vec(d.boneIndices);
        r.vec(d.boneWeights);
        d.parts.resize(r.count(1));
        for (MeshPart& p : d.parts) {
            r.str(p.name);
            r.pod(p.firstIndex);
            r.pod(p.indexCount);
        }
    }
    // Both tests are needed: the first refuses data that ran out, the second refuses bytes left
    // over after the last mesh.
    return r.ok && r.at == bytes.size() ? m : nullptr;
}

// The model file the content generators write: a tag naming the form, then the compact form.
constexpr char kModelFileTag[8] = {'G', 'F', 'M', 'O', 'D', 'E', 'L', '1'};
}  // namespace

std::string ModelToFile(const ModelData& m) {
    // The length is given explicitly because the tag is eight plain characters with no terminating
    // zero.
    return std::string(kModelFileTag, sizeof kModelFileTag) + ModelToBytes(m);
}

std::shared_ptr<ModelData> ModelFromFile(const std::string& bytes, const std::string& label, std::string* error) {
    std::shared_ptr<ModelData> m;
    // A wrong tag and a failed read both leave `m` null, so one message below covers the two
    // cases.
    if (bytes.size() >= sizeof kModelFileTag &&
        bytes.compare(0, sizeof kModelFileTag, kModelFileTag, sizeof kModelFileTag) == 0)
        m = ModelFromBytes(bytes, sizeof kModelFileTag);
    if (!m && error) *error = label + ": not a model file of this version (or cut short)";
    return m;
}

std::shared_ptr<ModelData> LoadModelFile(const std::string& name, std::string* error) {
    // The generators' compact file when there is one; a model written by hand as JSON otherwise.
    const std::string compact = ContentFile("models/" + name + ".model");
    std::string bytes;
    // Once the compact file can be read its result is final: if it is damaged the load fails with
    // that error instead of falling back to the JSON beside it.
    if (ReadText(compact, bytes)) {
        auto m = ModelFromFile(bytes, compact, error);
        if (m && m->name.empty()) m->name = name;
        return m;
    }
    std::string file = ContentFile("models/" + name + ".json");
    std::string text;
    if (!ReadText(file, text)) {
        if (error) *error = file + ": cannot read the file";
        return nullptr;
    }
    auto m = ParseModel(text, file, error);
    // A name inside the file takes precedence; the file's own name only fills a gap.
    if (m && m->name.empty()) m->name = name;
    return m;
}

// Writes keys that ParseModel accepts and leaves out optional ones that are empty. Unlike the
// compact file it is not exact, since vectors, rotations and weights pass through Round.
std::string ModelToJson(const ModelData& m) {
    json j;
    j["name"] = m.name;
    if (!m.skeleton.bones.empty()) {
        json sk = json::array();
        for (auto& b : m.skeleton.bones) {
            json bj;
            bj["name"] = b.name;
            bj["parent"] = b.parent;
            bj["position"] = {Round(b.position.x), Round(b.position.y), Round(b.position.z)};
            bj["rotation"] = {Round(b.rotation.x), Round(b.rotation.y), Round(b.rotation.z), Round(b.rotation.w)};
            // Left out when it is one, which is what BoneData starts with, so reading the text
            // back gives the same scale.
            if (b.scale != Vector3::one()) bj["scale"] = {Round(b.scale.x), Round(b.scale.y), Round(b.scale.z)};
            sk.push_back(bj);
        }
        j["skeleton"] = sk;
    }
    json meshes = json::array();
    for (auto& md : m.meshes) {
        json mj;
        mj["name"] = md.name;
        json p = json::array(), n = json::array(), c = json::array(), bi = json::array(), bw = json::array();
        // Inserting a braced list at the end adds its numbers one by one, which keeps the array
        // flat as Floats expects; push_back would nest a small array per vertex.
        for (auto& v : md.positions) p.insert(p.end(), {Round(v.x), Round(v.y), Round(v.z)});
        for (auto& v : md.normals) n.insert(n.end(), {Round(v.x), Round(v.y), Round(v.z)});
        for (auto& v : md.colors) c.insert(c.end(), {v[0], v[1], v[2], v[3]});
        mj["positions"] = p;
        if (!md.normals.empty()) mj["normals"] = n;
        if (!md.colors.empty()) mj["colors"] = c;
        mj["indices"] = md.indices;
        if (md.skinned()) {
            for (auto& v : md.boneIndices) bi.insert(bi.end(), {v[0], v[1], v[2], v[3]});
            // Rounding shifts the sum of four weights by at most about 0.00002, well inside the
            // 0.001 that ParseModel allows.
            for (auto& v : md.boneWeights) bw.insert(bw.end(), {Round(v[0]), Round(v[1]), Round(v[2]), Round(v[3])});
            mj["boneIndices"] = bi;
            mj["boneWeights"] = bw;
        }
        json parts = json::array();
        for (auto& part : md.parts)
            parts.push_back({{"name", part.name}, {"firstIndex", part.firstIndex}, {"indexCount", part.indexCount}});
        if (!parts.empty()) mj["parts"] = parts;
        meshes.push_back(mj);
    }
    j["meshes"] = meshes;
    return j.dump() + "\n";
}

// `parent` must not be null and must belong to a scene, as the bones are created in that scene.
// The result has one transform per bone at the same index, so a vertex's boneIndices can look it
// up directly.
std::vector<Transform*> BuildSkeleton(const SkeletonData& s, Transform* parent) {
    std::vector<Transform*> out;
    Scene* scene = parent->gameObject()->scene();
    for (auto& b : s.bones) {
        // Relies on parents coming first: the parent's transform is already in `out`. Root bones
        // hang from `parent` itself.
        Transform* up = b.parent >= 0 ? out[(size_t)b.parent] : parent;
        Transform* t = scene->CreateGameObject(b.name, up)->transform();
        t->SetLocalPosition(b.position);
        t->SetLocalRotation(b.rotation);
        t->SetLocalScale(b.scale);
        out.push_back(t);
    }
    return out;
}

// ---- building blocks ------------------------------------------------------------------

namespace MeshBuild {
namespace {

std::array<uint8_t, 4> Rgba(const Color& c) {
    // Clamped first because a value above 1 would not fit the byte. Rounds to the nearest step:
    // 0.5 gives 127.5, stored as 128.
    auto q = [](float v) { return (uint8_t)std::lround(Mathf::Clamp01(v) * 255); };
    return {q(c.r), q(c.g), q(c.b), q(c.a)};
}

// One flat triangle facing away from `inside` (every block here is convex).
void Tri(MeshData& out, Vector3 a, Vector3 b, Vector3 c, const Vector3& inside, const Color& col, int bone) {
    // The cross product gives the facing and, by its length, twice the area. Corners may arrive in
    // either order, since the test against `inside` settles the winding.
    Vector3 n = Vector3::Cross(b - a, c - a);
    if (n.sqrMagnitude() < 1e-14f) return;  // degenerate (a pole)
    // Compares the normal with the direction from `inside` to the triangle's centre. For (0,0,0),
    // (1,0,0), (0,0,1) the normal is (0,-1,0); with `inside` at (0,-1,0) the dot product is -1, so
    // b and c swap and the normal becomes (0,1,0). Swapping and negating go together, or winding
    // and normal would disagree.
    if (Vector3::Dot(n, (a + b + c) / 3 - inside) < 0) {
        std::swap(b, c);
        n = -n;
    }
    n = n.normalized();
    // Taken before the vertices are added, so it is the index of the first of the three.
    auto base = (uint32_t)out.positions.size();
    for (const Vector3& p : {a, b, c}) {
        out.positions.push_back(p);
        out.normals.push_back(n);
        out.colors.push_back(Rgba(col));
        // With a negative bone nothing is added to the bone arrays. Calls on one mesh should
        // therefore agree on being skinned or not, or those arrays no longer line up with the
        // positions.
        if (bone >= 0) {
            out.boneIndices.push_back({(uint8_t)bone, 0, 0, 0});
            out.boneWeights.push_back({1, 0, 0, 0});
        }
    }
    out.indices.insert(out.indices.end(), {base, base + 1, base + 2});
}

void Quad(MeshData& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, const Vector3& inside,
          const Color& col, int bone) {
    // Split along the diagonal from a to c, so the corners must go round the edge, in either
    // direction.
    Tri(out, a, b, c, inside, col, bone);
    Tri(out, a, c, d, inside, col, bone);
}

// A surface of revolution about y through the profile (radius, height) from bottom to top.
void Lathe(MeshData& out, const std::vector<std::pair<float, float>>& profile, int segments, const Matrix4x4& m,
           const Color& col, int bone) {
    // Fewer than three sides would enclose no volume.
    segments = std::max(segments, 3);
    // The middle of the axis, moved by the same matrix as the points, so the outward test in Tri
    // holds for a mirroring matrix as well.
    Vector3 inside = m.MultiplyPoint3x4({0, (profile.front().second + profile.back().second) / 2, 0});
    auto at = [&](size_t ring, int seg) {
        float a = 2 * Mathf::PI * (float)seg / (float)segments;
        float r = profile[ring].first;
        return m.MultiplyPoint3x4({r * std::cos(a), profile[ring].second, r * std::sin(a)});
    };
    // Each pair of neighbouring rings makes a band of quads. At a pole two corners of the quad
    // coincide, so one of its triangles has no area and Tri drops it, leaving a clean fan.
    for (size_t i = 0; i + 1 < profile.size(); ++i)
        for (int s = 0; s < segments; ++s)
            Quad(out, at(i, s), at(i, s + 1), at(i + 1, s + 1), at(i + 1, s), inside, col, bone);
    // Flat end caps where the profile does not close on the axis.
    for (size_t end : {(size_t)0, profile.size() - 1}) {
        // A radius of 0 means the profile already ends on the axis, as a capsule's does. A
        // cylinder ends at its full radius and gets a disc at both ends: 8 segments make 16 side
        // and 16 cap triangles.
        if (profile[end].first <= 0) continue;
        Vector3 centre = m.MultiplyPoint3x4({0, profile[end].second, 0});
        for (int s = 0; s < segments; ++s) Tri(out, centre, at(end, s), at(end, s + 1), inside, col, bone);
    }
}

}  // namespace

void Box(MeshData& out, const Vector3& size, const Matrix4x4& m, const Color& c, int bone) {
    Vector3 h = size * 0.5f;
    Vector3 v[8];
    // The bits of i choose the signs of x, y and z: for size (2, 4, 6), corner 5 (binary 101) is
    // (1, -2, 3) before the matrix.
    for (int i = 0; i < 8; ++i)
        v[i] = m.MultiplyPoint3x4({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    Vector3 inside = m.MultiplyPoint3x4({});
    // The corners go 0, 1, 3, 2 because that order follows the edge of the face; 0, 1, 2, 3 would
    // cross over. Six faces of two triangles add 36 vertices and 36 indices.
    Quad(out, v[0], v[1], v[3], v[2], inside, c, bone);
    Quad(out, v[4], v[5], v[7], v[6], inside, c, bone);
    Quad(out, v[0], v[1], v[5], v[4], inside, c, bone);
    Quad(out, v[2], v[3], v[7], v[6], inside, c, bone);
    Quad(out, v[0], v[2], v[6], v[4], inside, c, bone);
    Quad(out, v[1], v[3], v[7], v[5], inside, c, bone);
}

void Cylinder(MeshData& out, float radius, float height, int segments, const Matrix4x4& m, const Color& c, int bone) {
    // Two profile points make a single band, and Lathe closes both ends.
    Lathe(out, {{radius, -height / 2}, {radius, height / 2}}, segments, m, c, bone);
}

void Capsule(MeshData& out, float radius, float height, int segments, int rings, const Matrix4x4& m, const Color& c,
             int bone) {
    rings = std::max(rings, 1);
    // Half the length of the straight middle. Radius 0.5 and height 2 give 0.5, with the poles at
    // y = -1 and 1. A height below twice the radius gives 0, so the shape becomes a sphere of that
    // radius, taller than asked.
    float half = std::max(0.0f, height / 2 - radius);
    std::vector<std::pair<float, float>> p;
    for (int i = 0; i <= rings; ++i) {  // bottom cap, pole first
        float a = Mathf::PI / 2 * (float)i / (float)rings;
        p.push_back({i == 0 ? 0.0f : radius * std::sin(a), -half - radius * std::cos(a)});
    }
    // Runs backwards to keep the profile going from bottom to top. Both caps include their widest
    // ring, and the band between those two rings is the straight side.
    for (int i = rings; i >= 0; --i) {  // top cap, ending at the pole
        float a = Mathf::PI / 2 * (float)i / (float)rings;
        p.push_back({i == 0 ? 0.0f : radius * std::sin(a), half + radius * std::cos(a)});
    }
    Lathe(out, p, segments, m, c, bone);
}

// Records where the index list stands now; the count stays 0 until EndPart.
void BeginPart(MeshData& out, const std::string& name) { out.parts.push_back({name, (uint32_t)out.indices.size(), 0}); }

void EndPart(MeshData& out) {
    if (out.parts.empty()) return;
    MeshPart& p = out.parts.back();
    // Covers whatever was appended since BeginPart: a box added when 36 indices were present gives
    // a start of 36 and a count of 36. Only the latest part is closed, so parts cannot be nested.
    p.indexCount = (uint32_t)out.indices.size() - p.firstIndex;
}

}  // namespace MeshBuild
