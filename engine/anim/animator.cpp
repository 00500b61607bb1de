// The Animator: a controller's layers, states and transitions run on a rig, clip events,
// root motion; the per-scene system that steps every animator once a frame.
// Sections, in order: set-up, parameters, states, queries, the frame, AnimatorSystem.
#include "engine/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <typeindex>

#include "engine/assets/assets.h"
#include "engine/assets/fields.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

// Plays a controller's layered state machines on the bones below an object. Each frame
// AnimatorSystem calls Step on its active animators. For each layer, Step moves the playing states
// on, which fires clip events, then looks for a transition, blends the resulting clips and writes
// the bones; the first layer's clips then give the root motion. The run state lives in arrays
// indexed like the bound controller's parameters and layers, so entry points go through EnsureInit
// first, which rebuilds them when the controller pointer changes. Event handlers run in the middle
// of a step and may destroy the animator or swap its controller, so Step tests for both after each
// advance.
GF_INSTALL(AnimAnimator) {
    GF_COMPONENT(Animator);
    GF_FIELDS(Animator, controller, applyRootMotion, speed);
    GF_REQUIRED(Animator, controller);
}

// Scene files name clips and controllers; both come from content/anim on first request.
GF_INSTALL(AnimLoaders) {
    // A failed load logs its message and still returns the null pointer, so a clip requested by
    // name can come back empty.
    Assets::SetLoader<AnimationClip>([](const std::string& name) {
        std::string err;
        auto c = LoadClipFile(name, &err);
        if (!c) Log::Error(err);
        return c;
    });
    Assets::SetLoader<AnimatorController>([](const std::string& name) {
        std::string err;
        auto c = LoadControllerFile(name, &err);
        if (!c) Log::Error(err);
        return c;
    });
}

namespace {
// Maps unwrapped clip seconds to a time inside the clip. A looping clip needs a length above zero.
// fmod keeps the sign, so backward play needs the extra length: with length 2, -0.5 becomes 1.5.
// Other clips hold their first or last pose.
double ClipTime(const AnimationClip& c, double t) {
    if (c.loop) {
        double r = std::fmod(t, (double)c.length);
        return r < 0 ? r + c.length : r;
    }
    return std::clamp(t, 0.0, (double)c.length);
}
// A blend is judged by its first motion alone, and a state with nothing to play counts as not
// looping.
bool StateLoops(const AnimatorState& s) {
    if (s.clip) return s.clip->loop;
    return !s.motions.empty() && s.motions.front().clip->loop;
}
// q and -q are the same rotation, but summing opposite signs would cancel them out. Flipping to
// the side of one shared reference makes weighted sums meaningful.
Quaternion Aligned(const Quaternion& q, const Quaternion& ref) {
    return Quaternion::Dot(q, ref) < 0 ? Quaternion{-q.x, -q.y, -q.z, -q.w} : q;
}
// The sum is not of unit length; it becomes a rotation only once normalised.
void AddScaled(Quaternion& acc, const Quaternion& q, float w) {
    acc.x += q.x * w;
    acc.y += q.y * w;
    acc.z += q.z * w;
    acc.w += q.w * w;
}
}  // namespace

// ---- set-up ---------------------------------------------------------------------------

void Animator::Awake() { EnsureInit(); }

// An object outside a scene is not listed, and registered_ stays false so that OnDisable has
// nothing to undo.
void Animator::OnEnable() {
    if (Scene* s = gameObject()->scene()) {
        s->system<AnimatorSystem>().Add(this);
        registered_ = true;
    }
}

void Animator::OnDisable() {
    if (registered_)
        if (auto* s = gameObject()->scene()->findSystem<AnimatorSystem>()) s->Remove(this);
    registered_ = false;
}

// Comparing pointers makes a newly assigned controller take effect at the next call, even from a
// const getter, hence the cast. Init rebuilds values_ and layers_, so references into them do not
// survive a change of controller. Returns false when there is no controller.
bool Animator::EnsureInit() const {
    if (bound_ != controller) const_cast<Animator*>(this)->Init();
    return (bool)bound_;
}

// Starts over from the controller's defaults. Bones are forgotten too, so each is looked up again,
// and its rest pose taken again, when a clip next needs it.
void Animator::Init() {
    bound_ = controller;
    values_.clear();
    layers_.clear();
    bindings_.clear();
    bindingByPath_.clear();
    clipBindings_.clear();
    if (!bound_) return;
    // One value per parameter in the same order: an index found in the controller is valid here
    // too.
    for (auto& p : bound_->parameters) values_.push_back({p.defaultFloat, p.defaultInt, p.defaultBool});
    for (auto& l : bound_->layers) {
        LayerRun lr;
        // State -1 marks a layer without states; Step and the queries skip it.
        lr.cur.state = l.states.empty() ? -1 : l.defaultState;
        layers_.push_back(lr);
    }
}

// Clearing bound_ makes the comparison in EnsureInit fail, so Init runs even if the controller is
// the same one. Parameters return to their defaults and layers to their default states.
void Animator::Rebind() {
    bound_ = nullptr;
    EnsureInit();
}

// ---- parameters -----------------------------------------------------------------------

int Animator::Param(const std::string& name, AnimatorParameterType type, const char* op) const {
    // Without a controller the call is ignored silently; only a wrong name or type is logged. The
    // index returned is the one for values_, or -1.
    if (!EnsureInit()) return -1;
    int i = bound_->FindParameter(name);
    if (i < 0) {
        Log::Once("Animator on \"" + gameObject()->name + "\": " + op + ": no parameter \"" + name + "\"");
        return -1;
    }
    if (bound_->parameters[(size_t)i].type != type) {
        Log::Once("Animator on \"" + gameObject()->name + "\": " + op + ": parameter \"" + name +
                  "\" has another type");
        return -1;
    }
    return i;
}

void Animator::SetFloat(const std::string& n, float v) {
    int i = Param(n, AnimatorParameterType::Float, "SetFloat");
    if (i >= 0) values_[(size_t)i].f = v;
}
float Animator::GetFloat(const std::string& n) const {
    // Getters answer zero or false when the parameter cannot be used, so that result does not
    // prove the parameter exists.
    int i = Param(n, AnimatorParameterType::Float, "GetFloat");
    return i >= 0 ? values_[(size_t)i].f : 0.0f;
}
void Animator::SetInteger(const std::string& n, int v) {
    int i = Param(n, AnimatorParameterType::Int, "SetInteger");
    if (i >= 0) values_[(size_t)i].i = v;
}
int Animator::GetInteger(const std::string& n) const {
    int i = Param(n, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? values_[(size_t)i].i : 0;
}
void Animator::SetBool(const std::string& n, bool v) {
    int i = Param(n, AnimatorParameterType::Bool, "SetBool");
    if (i >= 0) values_[(size_t)i].b = v;
}
bool Animator::GetBool(const std::string& n) const {
    int i = Param(n, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && values_[(size_t)i].b;
}
// Triggers share the b field with bools. One stays set until a transition that has it among its
// conditions starts, or until ResetTrigger.
void Animator::SetTrigger(const std::string& n) {
    int i = Param(n, AnimatorParameterType::Trigger, "SetTrigger");
    if (i >= 0) values_[(size_t)i].b = true;
}
void Animator::ResetTrigger(const std::string& n) {
    int i = Param(n, AnimatorParameterType::Trigger, "ResetTrigger");
    if (i >= 0) values_[(size_t)i].b = false;
}
// Accepts a parameter of any type and logs nothing, so it suits optional parameters.
bool Animator::HasParameter(const std::string& n) const { return EnsureInit() && bound_->FindParameter(n) >= 0; }

// ---- states ---------------------------------------------------------------------------

void Animator::MotionWeights(const AnimatorState& s, std::vector<std::pair<const AnimationClip*, float>>& out) const {
    // Lists the clips in use with weights that add up to 1. A single clip gets everything; a blend
    // picks by its float parameter along the thresholds, which must ascend. The list stays empty
    // for a state without motions.
    out.clear();
    if (s.clip) {
        out.push_back({s.clip.get(), 1.0f});
        return;
    }
    if (s.motions.empty()) return;
    float v = values_[(size_t)s.blendParameter].f;
    const auto& m = s.motions;
    // Values beyond either end play the end motion alone; nothing is extrapolated.
    if (v <= m.front().threshold) {
        out.push_back({m.front().clip.get(), 1.0f});
        return;
    }
    if (v >= m.back().threshold) {
        out.push_back({m.back().clip.get(), 1.0f});
        return;
    }
    for (size_t i = 0; i + 1 < m.size(); ++i)
        if (v < m[i + 1].threshold) {
            // With thresholds 0 and 0.5 and a value of 0.2, w is 0.4: the lower motion gets 0.6
            // and the upper 0.4. Earlier rounds have ruled out values below m[i], so the divisor
            // is above zero.
            float w = (v - m[i].threshold) / (m[i + 1].threshold - m[i].threshold);
            if (w < 1) out.push_back({m[i].clip.get(), 1 - w});
            if (w > 0) out.push_back({m[i + 1].clip.get(), w});
            return;
        }
}

// A blend's length is the weighted mean of its clips: 1 s and 2 s at equal shares give 1.5 s. It
// changes with the blend parameter. The fallback of 1 keeps the result usable as a divisor.
float Animator::StateLength(const AnimatorState& s) const {
    if (s.clip) return s.clip->length;
    if (s.motions.empty()) return 1;
    std::vector<std::pair<const AnimationClip*, float>> w;
    MotionWeights(s, w);
    float len = 0;
    for (auto& [c, k] : w) len += c->length * k;
    return len > 0 ? len : 1;
}

// The animator's own speed is not included here; Step applies it to dt.
float Animator::StateSpeed(const AnimatorState& s) const {
    return s.speed * (s.speedParameter >= 0 ? values_[(size_t)s.speedParameter].f : 1.0f);
}

// All conditions must hold, so a transition without conditions passes at once.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const auto& c : t.conditions) {
        const Value& v = values_[(size_t)c.parameter];
        bool isInt = bound_->parameters[(size_t)c.parameter].type == AnimatorParameterType::Int;
        float num = isInt ? (float)v.i : v.f;
        bool ok = false;
        switch (c.mode) {
            case AnimatorCondition::If:
                // Serves bools and triggers alike. The trigger is only read here and cleared in
                // StartTransition, so a test that fails on another condition does not use it up.
                ok = v.b;
                break;
            case AnimatorCondition::IfNot:
                ok = !v.b;
                break;
            case AnimatorCondition::Greater:
                ok = num > c.threshold;
                break;
            case AnimatorCondition::Less:
                ok = num < c.threshold;
                break;
            case AnimatorCondition::Equals:
                // Compares whole numbers: a threshold of 2.6 matches the value 3.
                ok = v.i == (int)std::lround(c.threshold);
                break;
            case AnimatorCondition::NotEqual:
                ok = v.i != (int)std::lround(c.threshold);
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Times are in passes of the state, before and after this frame's advance. A state that does not
// loop stays past its exit time, so its conditions may come true later.
bool Animator::ExitReached(const AnimatorTransition& t, const AnimatorState& s, double before, double after) const {
    if (!t.hasExitTime) return true;
    if (!StateLoops(s)) return after >= t.exitTime;
    // An exit time of 1 or more is crossed in a single frame while time runs forward. If the
    // conditions fail in that frame, later passes do not offer the exit again.
    if (t.exitTime >= 1) return before < t.exitTime && after >= t.exitTime;
    // Every pass of a looping state crosses the exit time once.
    return std::floor(after - t.exitTime) > std::floor(before - t.exitTime);
}

void Animator::StartTransition(LayerRun& lr, const AnimatorLayer&, const AnimatorTransition& t) {
    // Uses up the triggers this transition names, so that one SetTrigger does not start a second
    // transition through them. Other pending triggers stay set.
    for (const auto& c : t.conditions)
        if (bound_->parameters[(size_t)c.parameter].type == AnimatorParameterType::Trigger)
            values_[(size_t)c.parameter].b = false;
    StateRun dest{t.to, t.offset};
    // Without a duration the state is replaced at once. next keeps its old content, which counts
    // only while inTransition is set.
    if (t.duration <= 0) {
        lr.cur = dest;
        lr.inTransition = false;
        return;
    }
    lr.next = dest;
    lr.inTransition = true;
    lr.fadeElapsed = 0;
    lr.fadeDuration = t.duration;
}

void Animator::Play(const std::string& state, int layer, float normalizedTime) {
    CrossFade(state, 0, layer, normalizedTime);
}

// With a negative layer, the first layer that has the state takes it and the search ends. Triggers
// are left as they are.
void Animator::CrossFade(const std::string& state, float seconds, int layer, float normalizedTime) {
    if (!EnsureInit()) return;
    for (size_t li = 0; li < bound_->layers.size(); ++li) {
        if (layer >= 0 && (size_t)layer != li) continue;
        int s = bound_->layers[li].FindState(state);
        if (s < 0) continue;
        LayerRun& lr = layers_[li];
        StateRun dest{s, normalizedTime};
        if (seconds <= 0) {
            lr.cur = dest;
            lr.inTransition = false;
        } else {
            // A layer can blend only two states, so a fade under way is cut short: its destination
            // becomes the state being left.
            if (lr.inTransition) lr.cur = lr.next;
            lr.next = dest;
            lr.inTransition = true;
            lr.fadeElapsed = 0;
            lr.fadeDuration = seconds;
        }
        return;
    }
    // Also reached when the layer number is out of range.
    Log::Once("Animator on \"" + gameObject()->name + "\": no state \"" + state + "\"");
}

// ---- queries --------------------------------------------------------------------------

AnimatorStateInfo Animator::Info(int layer, const StateRun& run) const {
    AnimatorStateInfo info;
    // The default info has an empty name, so IsName answers false for it.
    if (!EnsureInit() || layer < 0 || (size_t)layer >= layers_.size() || run.state < 0) return info;
    const AnimatorState& s = bound_->layers[(size_t)layer].states[(size_t)run.state];
    info.name = s.name;
    info.fullPath = s.fullPath;
    info.normalizedTime = (float)run.time;
    info.length = StateLength(s);
    info.speed = StateSpeed(s);
    info.loop = StateLoops(s);
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    // EnsureInit comes first because it may be what fills layers_; the range test is needed before
    // layers_ is indexed.
    if (!EnsureInit() || layer < 0 || (size_t)layer >= layers_.size()) return {};
    return Info(layer, layers_[(size_t)layer].cur);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    // Outside a transition next may hold an old state, so it is not reported.
    if (!EnsureInit() || layer < 0 || (size_t)layer >= layers_.size() || !layers_[(size_t)layer].inTransition)
        return {};
    return Info(layer, layers_[(size_t)layer].next);
}

bool Animator::IsInTransition(int layer) const {
    return EnsureInit() && layer >= 0 && (size_t)layer < layers_.size() && layers_[(size_t)layer].inTransition;
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    std::vector<AnimatorClipInfo> out;
    if (!EnsureInit() || layer < 0 || (size_t)layer >= layers_.size()) return out;
    int st = layers_[(size_t)layer].cur.state;
    if (st < 0) return out;
    const AnimatorState& s = bound_->layers[(size_t)layer].states[(size_t)st];
    if (s.clip) {
        out.push_back({s.clip, 1.0f});
        return out;
    }
    std::vector<std::pair<const AnimationClip*, float>> w;
    MotionWeights(s, w);
    // MotionWeights gives raw pointers; each is matched back to its motion to hand out the shared
    // pointer.
    for (auto& [c, k] : w)
        for (auto& m : s.motions)
            if (m.clip.get() == c) {
                out.push_back({m.clip, k});
                break;
            }
    return out;
}

// In a blend this is the lower motion in use, even when the upper one weighs more.
std::string Animator::currentClipName(int layer) const {
    auto info = GetCurrentAnimatorClipInfo(layer);
    return info.empty() ? std::string() : info.front().clip->name;
}

// ---- the frame ------------------------------------------------------------------------

void Animator::FireEvents(const AnimationClip& clip, double from, double to) {
    // The range includes from and excludes to, so an event exactly at to waits for the next frame.
    // Backward or halted play fires nothing.
    if (clip.events.empty() || to <= from) return;
    const double len = clip.length;
    // Times are unwrapped, so each pass touched is visited. With length 2, going from 1.9 to 2.3
    // covers passes 0 and 1, and an event at 0.1 fires at 2.1.
    double k0 = clip.loop ? std::floor(from / len) : 0, k1 = clip.loop ? std::floor(to / len) : 0;
    for (double k = k0; k <= k1; k += 1) {
        for (const AnimationEvent& e : clip.events) {
            double at = e.time + k * len;
            if (at < from || at >= to) continue;
            // Receivers are every component of this object that registered the operation.
            std::vector<Ref<Component>> comps;
            // The list is copied because a handler may add or remove components while it is
            // walked. A receiver that is gone by its turn gives null and is skipped.
            for (auto& c : gameObject()->components())
                if (!c->destroyed()) comps.push_back(c.get());
            bool received = false;
            for (auto& rc : comps) {
                Component* c = rc.get();
                if (!c) continue;
                const ComponentType* ct = TypeRegistry::Get().Find(std::type_index(typeid(*c)));
                if (!ct) continue;
                auto op = ct->operations.find(e.functionName);
                if (op == ct->operations.end()) continue;
                received = true;
                op->second(*c, e.arg);
                // The handler may have destroyed this animator, so none of its members are used
                // after that.
                if (destroyed()) return;
            }
            if (!received)
                Log::Once("Animator on \"" + gameObject()->name + "\": clip \"" + clip.name + "\" event \"" +
                          e.functionName + "\" has no receiver");
        }
    }
}

void Animator::Advance(const AnimatorLayer& layer, StateRun& run, float dt, float weight, bool fireEvents,
                       std::vector<Contribution>& out) {
    // Moves one state on by dt and appends what each of its clips contributed. The weight is the
    // state's share in a fade and scales the contributions, but not the choice of the leading
    // motion.
    const AnimatorState& s = layer.states[(size_t)run.state];
    std::vector<std::pair<const AnimationClip*, float>>& w = advanceWeights_;
    MotionWeights(s, w);
    float len = 1;
    if (!w.empty()) {
        len = 0;
        for (auto& [c, k] : w) len += c->length * k;
        if (len <= 0) len = 1;
    }
    double before = run.time;
    // Motions of a blend share one normalised time and so stay in step. Clips of 1 s and 2 s at
    // equal shares have length 1.5: a dt of 0.15 adds 0.1, which is 0.1 s of the first and 0.2 s
    // of the second.
    run.time += (double)dt * StateSpeed(s) / len;
    const AnimationClip* heaviest = nullptr;
    float best = -1;
    for (auto& [c, k] : w) {
        out.push_back({c, k * weight, before * c->length, run.time * c->length});
        // On equal weights the earlier motion keeps the lead.
        if (k > best) {
            best = k;
            heaviest = c;
        }
    }
    // Blends fire the events of their leading motion only, so a step is not heard twice.
    if (fireEvents && heaviest) FireEvents(*heaviest, before * heaviest->length, run.time * heaviest->length);
}

// Finds or builds the table from a clip's tracks to bindings_. Entries are held by unique_ptr, so
// the returned reference stays valid as the list grows; WritePose keeps several at once.
Animator::ClipBinding& Animator::BindingsFor(const AnimationClip& clip) {
    for (auto& cb : clipBindings_)
        if (cb->clip == &clip) return *cb;
    auto cb = std::make_unique<ClipBinding>();
    cb->clip = &clip;
    std::vector<int>& map = cb->map;
    for (const BoneTrack& t : clip.tracks) {
        // Bindings are shared by path, so clips that move the same bone add up in one accumulator
        // and use one rest pose.
        auto b = bindingByPath_.find(t.path);
        if (b == bindingByPath_.end()) {
            Binding nb;
            Transform* bone = t.path.empty() ? transform() : transform()->Find(t.path);
            if (!bone)
                Log::Once("Animator on \"" + gameObject()->name + "\": no bone \"" + t.path + "\" for clip \"" +
                          clip.name + "\"");
            else {
                nb.bone = bone;
                // Taken when the path is first met, before this binding writes to the bone. Clips
                // that come later reuse it instead of reading an animated pose.
                nb.restPos = bone->localPosition();
                nb.restRot = bone->localRotation();
                nb.restScale = bone->localScale();
            }
            b = bindingByPath_.emplace(t.path, (int)bindings_.size()).first;
            // A missing bone is stored as well, with an empty reference. That keeps map in line
            // with the tracks and avoids searching for it each frame.
            bindings_.push_back(nb);
        }
        map.push_back(b->second);
    }
    cb->hints.assign(clip.tracks.size() * 3, 0);
    clipBindings_.push_back(std::move(cb));
    return *clipBindings_.back();
}

// Blends the clips into one local pose per bone, then lays it over what the bones hold by
// layerWeight. With no weight at all the bones are left as they are.
void Animator::WritePose(const std::vector<Contribution>& contributions, float layerWeight) {
    float total = 0;
    for (auto& c : contributions) total += c.weight;
    if (total <= 1e-6f) return;
    // Bindings settle before accumulating (finding a clip's bones may add bindings).
    poseBindings_.clear();
    for (auto& c : contributions) poseBindings_.push_back(&BindingsFor(*c.clip));
    for (Binding& b : bindings_) {
        b.pos = b.scale = Vector3{};
        // A sum must start from all zeros; the identity would add a share of its own.
        b.rot = {0, 0, 0, 0};
        b.wPos = b.wRot = b.wScale = 0;
        b.touched = false;
    }
    for (size_t ci = 0; ci < contributions.size(); ++ci) {
        const Contribution& c = contributions[ci];
        if (c.weight <= 0) continue;
        ClipBinding& cb = *poseBindings_[ci];
        const int* map = cb.map.data();
        uint32_t* hint = cb.hints.data();
        float t = (float)ClipTime(*c.clip, c.to);
        const size_t tracks = c.clip->tracks.size();
        // The rotations are sampled first, on their own: each waits on its divisions, and
        // nothing in one depends on another, so they overlap.
        sampled_.resize(tracks);
        // Each track owns three hints in the order position, rotation, scale. This loop indexes
        // them from the start, so it must run before hint is moved along below.
        for (size_t i = 0; i < tracks; ++i)
            if (!c.clip->tracks[i].rotation.empty())
                sampled_[i] = c.clip->tracks[i].rotation.Sample(t, hint[3 * i + 1]);
        for (size_t i = 0; i < tracks; ++i, hint += 3) {
            const BoneTrack& tr = c.clip->tracks[i];
            Binding& b = bindings_[(size_t)map[i]];
            b.touched = true;
            if (!tr.position.empty()) {
                b.pos += tr.position.Sample(t, hint[0]) * c.weight;
                b.wPos += c.weight;
            }
            if (!tr.rotation.empty()) {
                // The rest rotation serves as the common reference for the signs, whichever clips
                // take part.
                AddScaled(b.rot, Aligned(sampled_[i], b.restRot), c.weight);
                b.wRot += c.weight;
            }
            if (!tr.scale.empty()) {
                b.scale += tr.scale.Sample(t, hint[2]) * c.weight;
                b.wScale += c.weight;
            }
        }
    }
    // Motions that leave a channel alone hold it at the rest pose for their share.
    for (Binding& b : bindings_) {
        // Bones without a track in these clips keep their pose, and so do channels without keys,
        // tested one by one below.
        if (!b.touched) continue;
        Transform* bone = b.bone.get();
        if (!bone) continue;
        if (b.wPos > 0) {
            // With a total of 1, a clip of weight 0.25 at x = 4 and a rest of x = 2 give 1 + 1.5 =
            // 2.5.
            Vector3 p = (b.pos + b.restPos * (total - b.wPos)) / total;
            // A partial layer starts from the bone's present value, which earlier layers may have
            // written in this same step.
            bone->SetLocalPosition(layerWeight >= 1 ? p : Vector3::Lerp(bone->localPosition(), p, layerWeight));
        }
        if (b.wRot > 0) {
            if (b.wRot < total) AddScaled(b.rot, b.restRot, total - b.wRot);
            // SetLocalRotation normalises what it is given: a full-weight layer hands it the sum.
            bone->SetLocalRotation(
                layerWeight >= 1 ? b.rot : Quaternion::Lerp(bone->localRotation(), b.rot.normalized(), layerWeight));
        }
        if (b.wScale > 0) {
            Vector3 s = (b.scale + b.restScale * (total - b.wScale)) / total;
            bone->SetLocalScale(layerWeight >= 1 ? s : Vector3::Lerp(bone->localScale(), s, layerWeight));
        }
    }
}

// Adds up the root movement of the clips by weight, publishes it in deltaPosition and
// deltaRotation, then either calls the hook or moves the object.
void Animator::ApplyRootMotion(const std::vector<Contribution>& contributions) {
    Vector3 dp;
    Quaternion acc{0, 0, 0, 0};
    float total = 0;
    for (auto& c : contributions) {
        if (c.weight <= 0 || !c.clip->hasRootMotion()) continue;
        Vector3 p;
        Quaternion q;
        c.clip->RootDelta(c.from, c.to, p, q);
        dp += p * c.weight;
        AddScaled(acc, Aligned(q, Quaternion::identity()), c.weight);
        total += c.weight;
    }
    Quaternion dq = Quaternion::identity();
    if (total > 0) {
        // dp is not divided by total, so a clip at weight 0.25 moves the object a quarter of its
        // way. Filling the rest with the identity scales the turn down in the same spirit.
        AddScaled(acc, Quaternion::identity(), std::max(0.0f, 1 - total));
        dq = acc.normalized();
    }
    // dp is in the object's own space; scaling and then rotating it gives the world offset.
    Transform* tr = transform();
    // No root motion this frame: nothing moved, and the transform need not be asked.
    deltaPosition = total > 0 ? tr->rotation() * Vector3::Scale(tr->lossyScale(), dp) : Vector3{};
    // The turn is relative to the object's own axes, which is why it is multiplied on the right
    // below.
    deltaRotation = dq;
    // The hook replaces the move whatever applyRootMotion says, and is called even when nothing
    // moved.
    if (onAnimatorMove) {
        onAnimatorMove(*this);
        return;
    }
    if (!applyRootMotion || total <= 0) return;
    tr->SetPositionAndRotation(tr->position() + deltaPosition, (tr->rotation() * dq).normalized());
}

void Animator::Step(float dt) {
    if (!EnsureInit()) return;
    std::shared_ptr<AnimatorController> keep = bound_;  // event handlers may swap the controller
    // Scales everything below, fades included: at speed 2 a cross-fade takes half the time.
    dt *= speed;
    std::vector<Contribution>& root = root_;
    root.clear();
    for (size_t li = 0; li < bound_->layers.size() && li < layers_.size(); ++li) {
        const AnimatorLayer& layer = bound_->layers[li];
        LayerRun& lr = layers_[li];
        if (lr.cur.state < 0) continue;
        scratch_.clear();
        float fade = 0;
        if (lr.inTransition)
            fade = lr.fadeDuration > 0 ? Mathf::Clamp01((lr.fadeElapsed + dt) / lr.fadeDuration) : 1.0f;
        double before = lr.cur.time;
        Advance(layer, lr.cur, dt, 1 - fade, true, scratch_);
        // A destroyed animator or a new controller makes layer and lr unusable, so the rest of the
        // step, root motion included, is dropped.
        if (destroyed() || bound_ != keep) return;
        double after = lr.cur.time;
        if (lr.inTransition) {
            // Both states run on and fire events during a fade.
            Advance(layer, lr.next, dt, fade, true, scratch_);
            if (destroyed() || bound_ != keep) return;
            lr.fadeElapsed += dt;
            if (lr.fadeElapsed >= lr.fadeDuration) {
                // The destination keeps the time it reached during the fade. Its own transitions
                // are first tried in the next step.
                lr.cur = lr.next;
                lr.inTransition = false;
            }
        } else {
            const AnimatorState& s = layer.states[(size_t)lr.cur.state];
            // Takes the first transition in list order that passes, so order is priority. s,
            // before and after describe the state that has just been advanced.
            auto tryList = [&](const std::vector<int>& list) {
                for (int idx : list) {
                    const AnimatorTransition& t = layer.transitions[(size_t)idx];
                    // Without this, a transition from any state whose conditions stay true would
                    // restart its own destination again and again.
                    if (t.from < 0 && t.to == lr.cur.state && !t.canTransitionToSelf) continue;
                    if (!ExitReached(t, s, before, after) || !ConditionsHold(t)) continue;
                    StartTransition(lr, layer, t);
                    return true;
                }
                return false;
            };
            // Transitions from any state go before the state's own, and at most one starts per
            // step.
            if (!tryList(layer.anyState)) tryList(s.transitions);
        }
        // The pose of where the layer stands now (a switch without fade shows at once).
        std::vector<Contribution>& pose = pose_;
        // Gathered anew because scratch_ describes the states before a switch. WritePose reads
        // only the end time, so from is left at 0.
        pose.clear();
        auto gather = [&](const StateRun& run, float w) {
            const AnimatorState& st = layer.states[(size_t)run.state];
            MotionWeights(st, weights_);
            for (auto& [c, k] : weights_) pose.push_back({c, k * w, 0, run.time * c->length});
        };
        if (lr.inTransition) {
            float f = lr.fadeDuration > 0 ? Mathf::Clamp01(lr.fadeElapsed / lr.fadeDuration) : 1.0f;
            gather(lr.cur, 1 - f);
            gather(lr.next, f);
        } else {
            gather(lr.cur, 1);
        }
        // The first layer is the base and is written in full whatever its weight says; later
        // layers go over it in order.
        WritePose(pose, li == 0 ? 1.0f : Mathf::Clamp01(layer.weight));
        // Root motion follows the first layer alone, and uses the time actually played rather than
        // the pose after a switch.
        if (li == 0) root = scratch_;
    }
    ApplyRootMotion(root);
}

// ---- AnimatorSystem -------------------------------------------------------------------

void AnimatorSystem::Add(Animator* a) {
    // Adding twice has no effect, so an animator is not stepped twice in a frame.
    if (std::find(list_.begin(), list_.end(), a) == list_.end()) list_.push_back(a);
}

void AnimatorSystem::Remove(Animator* a) {
    auto it = std::find(list_.begin(), list_.end(), a);
    if (it == list_.end()) return;
    // Erasing during the run would shift the entries and make the loop skip one. The slot is
    // emptied instead and removed after the run.
    if (running_) {
        *it = nullptr;
        holes_ = true;
    } else {
        list_.erase(it);
    }
}

size_t AnimatorSystem::count() const {
    // Slots emptied during a run are not counted.
    return (size_t)std::count_if(list_.begin(), list_.end(), [](Animator* a) { return a != nullptr; });
}

void AnimatorSystem::Animators() {
    running_ = true;
    const float dt = Time::deltaTime;
    // Handlers may add animators during the loop, which can move the storage. Going by index with
    // a fresh size stays valid and steps the newcomers in the same frame.
    for (size_t i = 0; i < list_.size(); ++i) {
        Animator* a = list_[i];
        if (a && !a->destroyed() && a->isActiveAndEnabled()) a->Step(dt);
    }
    running_ = false;
    if (holes_) {
        list_.erase(std::remove(list_.begin(), list_.end(), nullptr), list_.end());
        holes_ = false;
    }
}
