#pragma once
// Animation clips: keyframed local poses of named bones, a root-motion track and events.
// Clips are data (content/anim/<name>.clip, the compact form the generators write, or
// <name>.clip.json written by hand in the format below), found by name through Assets:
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
#include <algorithm>
#include <cmath>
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

namespace keyframes_detail {
inline Vector3 Mix(const Vector3& a, const Vector3& b, float t) { return Vector3::LerpUnclamped(a, b, t); }
// Quaternion::LerpUnclamped, normalised by one reciprocal instead of four divisions (the
// dividers are what a pose of many bones waits on); equal to it but for the last bit.
inline Quaternion Mix(const Quaternion& a, const Quaternion& b, float t) {
    float s = Quaternion::Dot(a, b) < 0 ? -1.0f : 1.0f;
    Quaternion r{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                 a.w + (s * b.w - a.w) * t};
    float m = std::sqrt(Quaternion::Dot(r, r));
    if (m < Mathf::Epsilon) return Quaternion::identity();
    float k = 1.0f / m;
    return {r.x * k, r.y * k, r.z * k, r.w * k};
}
}  // namespace keyframes_detail

// Sampling is defined here so an animator's loop over its tracks can inline it.
// Between key hi - 1 and key hi, the first key after t.
template <class V>
V Keyframes<V>::Between(size_t hi, float t) const {
    size_t lo = hi - 1;
    float span = times[hi] - times[lo];
    float u = span > 0 ? (t - times[lo]) / span : 1.0f;
    return keyframes_detail::Mix(values[lo], values[hi], u);
}

template <class V>
V Keyframes<V>::Sample(float t) const {
    if (times.empty()) return V{};
    if (t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    return Between((size_t)(std::upper_bound(times.begin(), times.end(), t) - times.begin()), t);
}

template <class V>
V Keyframes<V>::Sample(float t, uint32_t& hint) const {
    if (times.empty()) return V{};
    if (t <= times.front()) return values.front();
    if (t >= times.back()) return values.back();
    // Here front < t < back, so the first key after t lies in 1 .. size - 1: `hi` is that key
    // when it is after t and the key before it is not. The hint or the key after it usually is.
    size_t n = times.size(), hi = hint;
    bool found = hi >= 1 && hi < n && times[hi - 1] <= t;
    if (found && times[hi] <= t) found = ++hi < n && times[hi] > t;
    if (!found) hi = (size_t)(std::upper_bound(times.begin(), times.end(), t) - times.begin());
    hint = (uint32_t)hi;
    return Between(hi, t);
}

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
// content/anim/<name>.clip, the compact file the generators write, else a clip written by
// hand as content/anim/<name>.clip.json (Application::contentPath).
std::shared_ptr<AnimationClip> LoadClipFile(const std::string& name, std::string* error);
// The compact file: the keys' vectors as they lie in memory behind a tag naming the form.
// ClipFromFile fails (one line in `error`) on another form or a file cut short.
std::string ClipToFile(const AnimationClip& c);
std::shared_ptr<AnimationClip> ClipFromFile(const std::string& bytes, const std::string& label, std::string* error);
