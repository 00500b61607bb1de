#pragma once
// What the character and titan generators share: the humanoid rig every character is built on
// (read from models/humanoid.json, so clips retarget across characters) and a writer of clip
// tracks keyed by bone name.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/mesh_data.h"
#include "tools/gen_common.h"

namespace gen {
using json = nlohmann::ordered_json;

// The rig's skeleton from models/humanoid.json under the content folder; false (with the
// reason on stderr) when it cannot be read.
inline bool LoadRig(SkeletonData& out) {
    std::ifstream in(std::filesystem::path(root) / "models/humanoid.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string err;
    auto m = ParseModel(ss.str(), "models/humanoid.json", &err);
    if (!m) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return false;
    }
    out = m->skeleton;
    return true;
}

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
}  // namespace gen
