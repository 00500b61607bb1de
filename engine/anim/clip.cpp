/*
 * Builds animation clips from hand-written JSON or from the compact binary form, writes that
 * binary form, and works out how far a clip's root track carries a character between two times.
 * LoadClipFile picks the source and hands its contents to ClipFromFile or ParseClip, which return
 * either a finished clip or nullptr with a one-line error. ParseClip checks keys one by one
 * through ReadKeys, while ClipFromFile relies on the tag, the counts and the total size.
 * ClipToFile and ClipFromFile must go through the fields in the same order, since the bytes carry
 * no field names.
 */
#include "engine/anim/clip.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/anim_json.h"
#include "engine/anim/compact.h"

using nlohmann::json;
using namespace animdata;

// Searches linearly for the exact path and returns the first match, or nullptr. The pointer goes
// into `tracks`, so it must not be kept across anything that grows that vector.
const BoneTrack* AnimationClip::Track(const std::string& path) const {
    for (auto& t : tracks)
        if (t.path == path) return &t;
    return nullptr;
}

void AnimationClip::RootDelta(double from, double to, Vector3& dPos, Quaternion& dRot) const {
    dPos = Vector3{};
    dRot = Quaternion::identity();
    // An empty or backward span, or a clip without root keys, leaves the zero move and identity
    // turn set above.
    if (!hasRootMotion() || to <= from || length <= 0) return;
    // World-ish accumulation: walk the segments cycle by cycle, composing each piece.
    Vector3 pos;
    Quaternion rot = Quaternion::identity();
    auto piece = [&](float a, float b) {
        // Root poses are relative to the clip's start, so the inverse rotation at `a` brings the
        // difference into the frame of the pose at `a`.
        Quaternion ra = RootRotation(a);
        Quaternion inv = Quaternion::Inverse(ra);
        Vector3 step = inv * (RootPosition(b) - RootPosition(a));
        Quaternion turn = inv * RootRotation(b);
        // The step is in the frame this piece began in, so it is turned by `rot` before `rot`
        // takes on the piece's own turn. Normalising keeps rounding error from building up over
        // many pieces.
        pos += rot * step;
        rot = (rot * turn).normalized();
    };
    if (!loop) {
        // Both ends are held inside the clip: with length 2, a span of 1.5 to 3 becomes 1.5 to 2,
        // and 2.5 to 3 collapses to nothing, so a finished clip stops moving its object.
        float a = (float)std::clamp(from, 0.0, (double)length), b = (float)std::clamp(to, 0.0, (double)length);
        if (b > a) piece(a, b);
    } else {
        // Splits the span at cycle borders, because the root track jumps back to its start there.
        // With length 0.8, going from 0.7 to 0.9 gives the pieces 0.7 to 0.8 and 0 to 0.1. Floor
        // rather than truncation puts a negative `from` in the cycle below zero.
        double cycle = std::floor(from / length);
        double t = from;
        int guard = 0;
        // The guard bounds the work of one call to 1000 pieces, however small the length is
        // against the span.
        while (t < to && guard++ < 1000) {
            double end = std::min(to, (cycle + 1) * length);
            // Subtracted in double and narrowed afterwards, so clip times stay precise when the
            // running times have grown large.
            piece((float)(t - cycle * length), (float)(end - cycle * length));
            t = end;
            cycle += 1;
        }
    }
    dPos = pos;
    dRot = rot;
}

namespace {

template <class V, class Read>
void ReadKeys(const json& arr, Keyframes<V>& out, const std::string& what, Read read) {
    if (!arr.is_array()) Fail(what + ": expected an array of keys");
    // Lets the first key have any time, even a negative one.
    float last = -INFINITY;
    for (size_t i = 0; i < arr.size(); ++i) {
        std::string w = what + " key " + std::to_string(i);
        const json& k = arr[i];
        if (!k.is_array() || k.empty()) Fail(w + ": expected [time, values...]");
        float t = Number(k[0], w);
        // Sampling does a binary search over the times, so they must be in order. Equal times are
        // allowed and make a step: with keys at 0, 0.5, 0.5 and 1, sampling at 0.5 gives the later
        // of the two.
        if (t < last) Fail(w + ": times must not decrease");
        last = t;
        out.times.push_back(t);
        out.values.push_back(read(k, w));
    }
}

void ReadVecKeys(const json& arr, Keyframes<Vector3>& out, const std::string& what) {
    // Values start at index 1, behind the time.
    ReadKeys(arr, out, what, [](const json& k, const std::string& w) { return Vec3(k, w, 1); });
}
void ReadRotKeys(const json& arr, Keyframes<Quaternion>& out, const std::string& what) {
    ReadKeys(arr, out, what, [](const json& k, const std::string& w) { return Rotation(k, w, 1); });
    // Neighbours on the same hemisphere so blends between keys take the short way.
    for (size_t i = 1; i < out.values.size(); ++i)
        if (Quaternion::Dot(out.values[i - 1], out.values[i]) < 0) {
            // A quaternion and its negation are the same rotation, so flipping changes no pose.
            // The comparison is with the predecessor as already flipped, which carries the choice
            // of sign along the whole track.
            Quaternion& q = out.values[i];
            q = {-q.x, -q.y, -q.z, -q.w};
        }
}

}  // namespace

std::shared_ptr<AnimationClip> ParseClip(const std::string& text, const std::string& label, std::string* error) {
    try {
        json j = Parse(text);
        OnlyKeys(j, {"name", "length", "loop", "tracks", "root", "events"}, "clip");
        auto clip = std::make_shared<AnimationClip>();
        if (j.contains("name")) clip->name = String(j["name"], "name");
        if (!j.contains("length")) Fail("missing \"length\"");
        // Read before the events, whose times are checked against it.
        clip->length = Number(j["length"], "length");
        if (clip->length <= 0) Fail("length: must be above 0");
        if (j.contains("loop")) clip->loop = Bool(j["loop"], "loop");
        if (j.contains("tracks")) {
            const json& tr = j["tracks"];
            if (!tr.is_array()) Fail("tracks: expected an array");
            for (size_t i = 0; i < tr.size(); ++i) {
                std::string w = "track " + std::to_string(i);
                OnlyKeys(tr[i], {"path", "position", "rotation", "scale"}, w);
                BoneTrack b;
                if (!tr[i].contains("path")) Fail(w + ": missing \"path\"");
                b.path = String(tr[i]["path"], w + " path");
                w = "track \"" + b.path + "\"";
                // Looks only at tracks already pushed, so the message names the second of two
                // equal paths.
                if (clip->Track(b.path)) Fail(w + ": listed twice");
                if (tr[i].contains("position")) ReadVecKeys(tr[i]["position"], b.position, w + " position");
                if (tr[i].contains("rotation")) ReadRotKeys(tr[i]["rotation"], b.rotation, w + " rotation");
                if (tr[i].contains("scale")) ReadVecKeys(tr[i]["scale"], b.scale, w + " scale");
                clip->tracks.push_back(std::move(b));
            }
        }
        if (j.contains("root")) {
            OnlyKeys(j["root"], {"position", "rotation"}, "root");
            if (j["root"].contains("position")) ReadVecKeys(j["root"]["position"], clip->rootPosition, "root position");
            if (j["root"].contains("rotation")) ReadRotKeys(j["root"]["rotation"], clip->rootRotation, "root rotation");
        }
        if (j.contains("events")) {
            const json& ev = j["events"];
            if (!ev.is_array()) Fail("events: expected an array");
            for (size_t i = 0; i < ev.size(); ++i) {
                std::string w = "event " + std::to_string(i);
                OnlyKeys(ev[i], {"time", "function", "int", "float", "bool"}, w);
                AnimationEvent e;
                if (!ev[i].contains("time") || !ev[i].contains("function"))
                    Fail(w + ": needs \"time\" and \"function\"");
                e.time = Number(ev[i]["time"], w + " time");
                if (e.time < 0 || e.time > clip->length) Fail(w + ": time outside the clip");
                e.functionName = String(ev[i]["function"], w + " function");
                // An event carries one argument. Each assignment replaces the whole of it, so of
                // several given, bool wins over float and float over int.
                if (ev[i].contains("int")) e.arg = {CallArg::Int, Integer(ev[i]["int"], w + " int"), 0, false};
                if (ev[i].contains("float")) e.arg = {CallArg::Float, 0, Number(ev[i]["float"], w + " float"), false};
                if (ev[i].contains("bool")) e.arg = {CallArg::Bool, 0, 0, Bool(ev[i]["bool"], w + " bool")};
                clip->events.push_back(e);
            }
            // Stable, so events at the same time keep their order in the file.
            std::stable_sort(clip->events.begin(), clip->events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        return clip;
    } catch (const DataError& e) {
        if (error) *error = label + ": " + e.what();
        return nullptr;
    }
}

namespace {
// The clip file the content generators write: a tag naming the form, then the compact form.
constexpr char kClipFileTag[8] = {'G', 'F', 'C', 'L', 'I', 'P', '0', '1'};

template <class V>
void keys(CompactWriter& w, const Keyframes<V>& k) {
    // Times and values each get their own count, which the reading overload compares.
    w.vec(k.times);
    w.vec(k.values);
}
template <class V>
bool keys(CompactReader& r, Keyframes<V>& k) {
    r.vec(k.times);
    r.vec(k.values);
    // Sampling finds an index in `times` and uses it on `values`, so unequal counts would read out
    // of bounds.
    return r.ok && k.times.size() == k.values.size();
}
}  // namespace

// Casts fix the width of each stored number. A clip named "Run" without tracks, root keys or
// events takes 44 bytes: 8 for the tag, 7 for the name, 4 for the length, 1 for the loop flag, 4
// for the track count, 16 for four empty key vectors and 4 for the event count.
std::string ClipToFile(const AnimationClip& c) {
    CompactWriter w;
    w.out.assign(kClipFileTag, sizeof kClipFileTag);
    w.str(c.name);
    w.pod(c.length);
    w.pod((uint8_t)c.loop);
    w.pod((uint32_t)c.tracks.size());
    for (const BoneTrack& t : c.tracks) {
        w.str(t.path);
        keys(w, t.position);
        keys(w, t.rotation);
        keys(w, t.scale);
    }
    keys(w, c.rootPosition);
    keys(w, c.rootRotation);
    w.pod((uint32_t)c.events.size());
    for (const AnimationEvent& e : c.events) {
        w.pod(e.time);
        w.str(e.functionName);
        w.pod((uint8_t)e.arg.kind);
        w.pod((int32_t)e.arg.i);
        w.pod(e.arg.f);
        w.pod((uint8_t)e.arg.b);
    }
    return w.out;
}

std::shared_ptr<AnimationClip> ClipFromFile(const std::string& bytes, const std::string& label, std::string* error) {
    auto c = std::make_shared<AnimationClip>();
    // Reading starts just behind the tag; nothing is read unless the tag matches.
    CompactReader r{bytes, sizeof kClipFileTag};
    bool ok = bytes.size() >= sizeof kClipFileTag &&
              bytes.compare(0, sizeof kClipFileTag, kClipFileTag, sizeof kClipFileTag) == 0;
    if (ok) {
        r.str(c->name);
        r.pod(c->length);
        uint8_t loop = 1;
        r.pod(loop);
        c->loop = loop != 0;
        // A count above the bytes left comes back as 0, so a damaged file cannot ask for a huge
        // resize here.
        c->tracks.resize(r.count(1));
        for (BoneTrack& t : c->tracks) {
            r.str(t.path);
            ok = ok && keys(r, t.position) && keys(r, t.rotation) && keys(r, t.scale);
        }
        ok = ok && keys(r, c->rootPosition) && keys(r, c->rootRotation);
        c->events.resize(r.count(1));
        for (AnimationEvent& e : c->events) {
            uint8_t kind = 0, b = 0;
            int32_t i = 0;
            r.pod(e.time);
            r.str(e.functionName);
            r.pod(kind);
            r.pod(i);
            r.pod(e.arg.f);
            r.pod(b);
            // Tested on the raw byte, since the cast below would accept any number.
            ok = ok && kind <= CallArg::Bool;
            e.arg.kind = (CallArg::Kind)kind;
            e.arg.i = i;
            e.arg.b = b != 0;
        }
        // The reader's `ok` stays false after its first failure, so one test here covers the
        // unchecked reads above. Bytes left over at the end fail the file too.
        ok = ok && r.ok && r.at == bytes.size() && c->length > 0;
    }
    if (ok) return c;
    if (error) *error = label + ": not a clip file of this version (or cut short)";
    return nullptr;
}

std::shared_ptr<AnimationClip> LoadClipFile(const std::string& name, std::string* error) {
    // The generators' compact file when there is one; a clip written by hand as JSON otherwise.
    const std::string compact = ContentFile("anim/" + name + ".clip");
    std::string file = ContentFile("anim/" + name + ".clip.json");
    std::string text;
    std::shared_ptr<AnimationClip> clip;
    // A compact file that can be read but not decoded is an error; the JSON beside it is not
    // tried.
    if (ReadText(compact, text)) {
        clip = ClipFromFile(text, compact, error);
    } else if (!ReadText(file, text)) {
        if (error) *error = file + ": cannot read the file";
        return nullptr;
    } else {
        clip = ParseClip(text, file, error);
    }
    // An unnamed clip takes the last part of its path, so "enemies/Run" becomes "Run".
    if (clip && clip->name.empty()) {
        size_t slash = name.rfind('/');
        clip->name = slash == std::string::npos ? name : name.substr(slash + 1);
    }
    return clip;
}
