#pragma once
// Animation clips: keyframed local poses of named bones, a root-motion track and events.
// Clips are data (content/anim/<name>.clip.json), found by name through Assets:
//     std::shared_ptr<AnimationClip> run = Assets::Find<AnimationClip>("Run");
//
// File format:
//   { "name": "Run", "length": 0.8, "loop": true,
//     "tracks": [ { "path": "Hips/Spine",            // below the animator's object; "" is the object
//                   "position": [[t, x, y, z], ...],  // local position keys
//                   "rotation": [[t, ex, ey, ez], ...] or [[t, x, y, z, w], ...],
//                   "scale":    [[t, x, y, z], ...] } ],
//     "root": { "position": [[t, x, y, z], ...], "rotation": [[t, ex, ey, ez], ...] },
//     "events": [ { "time": 0.79, "function": "ResetRootTurn" },
//                 { "time": 0.2, "function": "Step", "int": 1 } ] }
// Keys are linear between each other (rotations normalised-linear) and held beyond the ends.
// The root track is the motion of the character as a whole relative to the clip's start,
// in the animator object's local frame; it moves the object only under applyRootMotion.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/math/math.h"

template <class V>
struct Keyframes {
    std::vector<float> times;  // ascending
    std::vector<V> values;
    bool empty() const { return times.empty(); }
    V Sample(float t) const;
    // The same value, with `hint` remembering the key reached last time: a player that moves
    // on a little each frame finds its keys without searching.
    V Sample(float t, uint32_t& hint) const;

private:
    V Between(size_t hi, float t) const;
};

struct BoneTrack {
    std::string path;
    Keyframes<Vector3> position;
    Keyframes<Quaternion> rotation;
    Keyframes<Vector3> scale;
};

struct AnimationEvent {
    float time = 0;
    std::string functionName;
    CallArg arg;
};

class AnimationClip {
public:
    std::string name;
    float length = 1;
    bool loop = true;
    std::vector<BoneTrack> tracks;
    Keyframes<Vector3> rootPosition;
    Keyframes<Quaternion> rootRotation;
    std::vector<AnimationEvent> events;  // sorted by time

    bool hasRootMotion() const { return !rootPosition.empty() || !rootRotation.empty(); }
    const BoneTrack* Track(const std::string& path) const;
    // Root pose at clip time t (clamped to [0, length]).
    Vector3 RootPosition(float t) const { return rootPosition.empty() ? Vector3{} : rootPosition.Sample(t); }
    Quaternion RootRotation(float t) const {
        return rootRotation.empty() ? Quaternion::identity() : rootRotation.Sample(t);
    }
    // Root motion between two clip times (from < to may span loops: times beyond the length
    // wrap for looping clips and clamp for others), in the frame of the pose at `from`.
    void RootDelta(double from, double to, Vector3& dPos, Quaternion& dRot) const;
};

// Parsing. `label` names the file in messages; on failure returns nullptr and sets `error`
// to one line "<label>: <what is wrong>".
std::shared_ptr<AnimationClip> ParseClip(const std::string& jsonText, const std::string& label, std::string* error);
// content/anim/<name>.clip.json (Application::contentPath).
std::shared_ptr<AnimationClip> LoadClipFile(const std::string& name, std::string* error);
