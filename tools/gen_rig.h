#pragma once
// What the character and titan generators share: the humanoid rig every character is built on
// (read from models/humanoid.model, so clips retarget across characters), the writer of model
// files, mesh parts bound to
// its bones, poses and a writer of clip tracks keyed by bone name, and the rig as an object
// tree with its ragdoll.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/mesh_data.h"
#include "tools/gen_common.h"

namespace gen {
using json = nlohmann::ordered_json;

// A model as the game reads it: its compact file, with every number rounded to five decimals
// first (what the model's text form holds), so the file is the same on every machine that
// runs the generator.
inline bool WriteModel(const std::string& rel, const ModelData& m) {
    std::string err;
    auto rounded = ParseModel(ModelToJson(m), rel, &err);
    if (!rounded) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return false;
    }
    return Write(rel, ModelToFile(*rounded));
}

// The rig's skeleton from models/humanoid.model under the content folder; false (with the
// reason on stderr) when it cannot be read.
inline bool LoadRig(SkeletonData& out) {
    std::ifstream in(std::filesystem::path(root) / "models/humanoid.model", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    auto m = ModelFromFile(ss.str(), "models/humanoid.model", &err);
    if (!m) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return false;
    }
    out = m->skeleton;
    return true;
}

// Parts of a skinned mesh, each placed in a bone's rest frame and bound to that bone.
struct RigParts {
    MeshData& md;
    const SkeletonData& sk;
    std::vector<Matrix4x4> rest;
    // Limb capsules: segments round, rings in each cap, and how far past the limb's length
    // the caps reach, in radii.
    int limbSegments = 6, limbRings = 1;
    float limbCaps = 1;

    RigParts(MeshData& out, const SkeletonData& s) : md(out), sk(s), rest(s.RestMatrices()) {}
    int Bone(const std::string& b) const { return sk.Find(b); }
    Matrix4x4 Place(const std::string& b, const Vector3& at, const Quaternion& r) const {
        return rest[(size_t)Bone(b)] * Matrix4x4::TRS(at, r, Vector3::one());
    }
    void Box(const std::string& part, const std::string& b, Vector3 at, Vector3 size, const Color& c,
             const Quaternion& r = Quaternion::identity()) {
        MeshBuild::BeginPart(md, part);
        MeshBuild::Box(md, size, Place(b, at, r), c, Bone(b));
        MeshBuild::EndPart(md);
    }
    void Cylinder(const std::string& part, const std::string& b, Vector3 at, float radius, float len, int segments,
                  const Color& c, const Quaternion& r) {
        MeshBuild::BeginPart(md, part);
        MeshBuild::Cylinder(md, radius, len, segments, Place(b, at, r), c, Bone(b));
        MeshBuild::EndPart(md);
    }
    // A limb of `len` from the bone's origin along `dir`.
    void Limb(const std::string& part, const std::string& b, Vector3 dir, float len, float radius, const Color& c) {
        Quaternion r = Quaternion::FromToRotation(Vector3::up(), dir);
        MeshBuild::BeginPart(md, part);
        MeshBuild::Capsule(md, radius, len + limbCaps * radius, limbSegments, limbRings, Place(b, dir * (len / 2), r),
                           c, Bone(b));
        MeshBuild::EndPart(md);
    }
};

// A pose for clips that key a fixed list of bones (every clip of a character keys the same
// ones, so that a cross-fade never leaves a bone in the pose of the clip before): the hips'
// position and each listed bone's rotation as Euler angles, looked up by bone name.
template <const auto& Bones>
struct BonePose {
    static constexpr size_t kCount = std::size(Bones);
    Vector3 hips{0, 1.0f, 0};
    Vector3 rot[kCount];
    Vector3& operator[](const char* bone) {
        for (size_t i = 0; i < kCount; ++i)
            if (std::string(Bones[i]) == bone) return rot[i];
        std::fprintf(stderr, "no posed bone %s\n", bone);
        std::abort();
    }
    // Arms hanging down by `armDown` degrees, the forearms turned in by `forearm`.
    void ArmsDown(float armDown, float forearm) {
        (*this)["upperarm.L"] = {0, 0, armDown};
        (*this)["upperarm.R"] = {0, 0, -armDown};
        (*this)["forearm.L"] = {0, forearm, 0};
        (*this)["forearm.R"] = {0, -forearm, 0};
    }
};

struct Track {
    std::string path;
    json position = json::array(), rotation = json::array();
};

// Keys by bone name, written as tracks by the bone's path in the rig.
struct ClipWriter {
    const SkeletonData& sk;
    std::vector<Track> tracks;
    Track& T(const char* bone) {
        std::string p = sk.Path(sk.Find(bone));
        for (auto& t : tracks)
            if (t.path == p) return t;
        tracks.push_back({p});
        return tracks.back();
    }
    void Rot(const char* bone, float t, float ex, float ey, float ez) {
        T(bone).rotation.push_back({R(t), R(ex), R(ey), R(ez)});
    }
    void Pos(const char* bone, float t, const Vector3& p) {
        T(bone).position.push_back({R(t), R(p.x), R(p.y), R(p.z)});
    }
    json Tracks() const {
        json out = json::array();
        for (auto& t : tracks) {
            json tj{{"path", t.path}};
            if (!t.position.empty()) tj["position"] = t.position;
            if (!t.rotation.empty()) tj["rotation"] = t.rotation;
            out.push_back(tj);
        }
        return out;
    }
    json Clip(const std::string& name, float len, bool loop) const {
        return {{"name", name}, {"length", R(len)}, {"loop", loop}, {"tracks", Tracks()}};
    }
};

// A controller state that blends the walker's idle, walk and run clips by "speed": walking
// from `walk`, running from `run` (the thresholds keep the numbers' types as written).
inline json WalkerLocomotion(const std::string& state, const json& walk, const json& run) {
    json motions = json::array({{{"clip", "walker/Idle"}, {"threshold", 0}},
                                {{"clip", "walker/Walk"}, {"threshold", walk}},
                                {{"clip", "walker/Run"}, {"threshold", run}}});
    return {{"name", state}, {"blend", {{"parameter", "speed"}, {"motions", motions}}}};
}

// The ragdoll on the rig, for the running character and for the titan: each body is a
// capsule along its bone (kinematic until the ragdoll switch turns it dynamic) held to the
// parent bone's body by a joint. A zero radius: that character has no body on the bone.
struct RagBody {
    float radius, length;
    Vector3 center;
    float mass;
};
struct RagBone {
    const char* bone;
    const char* parentBody;  // "" for the hips
    int direction;           // capsule axis in the bone's frame
    RagBody hero, titan;
};
inline const RagBone kRagdoll[] = {
    // bone, parent body, axis    the hero: radius, length, centre, mass     the titan
    {"hips", "", 0, {0.15f, 0.4f, {0, 0, 0}, 0.25f}, {0.17f, 0.45f, {0, 0, 0}, 30}},
    {"chest", "hips", 0, {0.18f, 0.42f, {0, 0.1f, 0}, 0.25f}, {0.22f, 0.5f, {0, 0.12f, 0}, 30}},
    {"head", "chest", 1, {0.14f, 0.3f, {0, 0.12f, 0}, 0.08f}, {}},  // the titan's head rides on its neck
    {"upperarm.L", "chest", 0, {0.06f, 0.3f, {-0.12f, 0, 0}, 0.05f}, {0.075f, 0.38f, {-0.13f, 0, 0}, 8}},
    {"forearm.L", "upperarm.L", 0, {0.055f, 0.32f, {-0.14f, 0, 0}, 0.04f}, {0.07f, 0.4f, {-0.16f, 0, 0}, 6}},
    {"upperarm.R", "chest", 0, {0.06f, 0.3f, {0.12f, 0, 0}, 0.05f}, {0.075f, 0.38f, {0.13f, 0, 0}, 8}},
    {"forearm.R", "upperarm.R", 0, {0.055f, 0.32f, {0.14f, 0, 0}, 0.04f}, {0.07f, 0.4f, {0.16f, 0, 0}, 6}},
    {"thigh.L", "hips", 1, {0.08f, 0.42f, {0, -0.18f, 0}, 0.08f}, {0.1f, 0.5f, {0, -0.2f, 0}, 12}},
    {"shin.L", "thigh.L", 1, {0.07f, 0.42f, {0, -0.2f, 0}, 0.06f}, {0.085f, 0.5f, {0, -0.22f, 0}, 9}},
    {"thigh.R", "hips", 1, {0.08f, 0.42f, {0, -0.18f, 0}, 0.08f}, {0.1f, 0.5f, {0, -0.2f, 0}, 12}},
    {"shin.R", "thigh.R", 1, {0.07f, 0.42f, {0, -0.2f, 0}, 0.06f}, {0.085f, 0.5f, {0, -0.22f, 0}, 9}},
};

// The rig as objects: one a bone in its rest pose, for the generator to add to, then nested
// under their parents. Paths (bones, joints) start with `prefix`, the way from the object
// the animator and the skinned renderer sit on.
struct RigTree {
    const SkeletonData& sk;
    std::string prefix;
    double (*round)(float);  // the generator's rounding of written numbers
    std::vector<json> bones;

    RigTree(const SkeletonData& s, std::string from, double (*r)(float)) : sk(s), prefix(std::move(from)), round(r) {
        for (const BoneData& b : sk.bones)
            bones.push_back({{"name", b.name}, {"transform", {{"position", V(b.position)}}}});
    }
    json V(const Vector3& v) const { return json::array({round(v.x), round(v.y), round(v.z)}); }
    std::string Path(const char* bone) const { return prefix + sk.Path(sk.Find(bone)); }
    json Paths() const {
        json out = json::array();
        for (size_t i = 0; i < sk.bones.size(); ++i) out.push_back(prefix + sk.Path((int)i));
        return out;
    }
    // A kinematic body with its capsule; a joint to the body on another bone.
    json Body(const json& mass, float radius, float length, int direction, const Vector3& center) const {
        return json::array({{{"type", "Rigidbody"}, {"mass", mass}, {"isKinematic", true}, {"angularDrag", 0.5}},
                            {{"type", "CapsuleCollider"},
                             {"center", V(center)},
                             {"radius", radius},
                             {"height", length},
                             {"direction", direction}}});
    }
    json Joint(const char* parentBone) const {
        return {{"type", "CharacterJoint"}, {"connectedBody", Path(parentBone)}};
    }
    // The ragdoll's components on `bone` for one character (empty when it has no body there).
    json Ragdoll(const std::string& bone, RagBody RagBone::*who) const {
        for (const RagBone& r : kRagdoll) {
            const RagBody& b = r.*who;
            if (bone != r.bone || b.radius == 0) continue;
            json comps = Body(b.mass, b.radius, b.length, r.direction, b.center);
            if (*r.parentBody) comps.push_back(Joint(r.parentBody));
            return comps;
        }
        return json::array();
    }
    // Puts every bone into its parent's children (children were listed after their parents:
    // attach from the last bone back) and returns the root bones.
    json Nest() {
        for (size_t i = sk.bones.size(); i-- > 0;) {
            int p = sk.bones[i].parent;
            if (p < 0) continue;
            if (!bones[(size_t)p].contains("children")) bones[(size_t)p]["children"] = json::array();
            auto& ch = bones[(size_t)p]["children"];
            ch.insert(ch.begin(), bones[i]);
        }
        json roots = json::array();
        for (size_t i = 0; i < sk.bones.size(); ++i)
            if (sk.bones[i].parent < 0) roots.push_back(bones[i]);
        return roots;
    }
};
}  // namespace gen
