/*
 * Moves values over time along easing curves. A shortcut wraps a getter and a setter in a tween,
 * binds it to its target's id and adds it to the tween system of the target's scene. Once per
 * tween stage that system advances its active tweens: the delay runs out, Begin reads the starting
 * value, and Apply writes each step from the eased and the raw fraction. A tween ends by
 * finishing, by being killed or by losing its target; it then turns inactive, and the system
 * sweeps it from the list after the loop.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/time.h"

// ---- eases ----------------------------------------------------------------------------

namespace {
constexpr float kPi = Mathf::PI;

float OutBounce(float t) {
    const float n1 = 7.5625f, d1 = 2.75f;
    if (t < 1 / d1) return n1 * t * t;
    if (t < 2 / d1) {
        t -= 1.5f / d1;
        return n1 * t * t + 0.75f;
    }
    if (t < 2.5f / d1) {
        t -= 2.25f / d1;
        return n1 * t * t + 0.9375f;
    }
    t -= 2.625f / d1;
    return n1 * t * t + 0.984375f;
}

// Plain multiplication keeps the sign of a negative t for odd p, which the Back eases need when
// they pass t - 1.
float InPow(float t, int p) {
    float r = 1;
    for (int i = 0; i < p; ++i) r *= t;
    return r;
}
float OutPow(float t, int p) { return 1 - InPow(1 - t, p); }
// The factor makes the halves meet at 0.5: for p = 3 and t = 0.5 the first gives 4 * 0.125 and the
// second 1 - 1 / 2.
float InOutPow(float t, int p) { return t < 0.5f ? InPow(2, p - 1) * InPow(t, p) : 1 - InPow(-2 * t + 2, p) / 2; }
}  // namespace

float EaseValue(Ease e, float t) {
    // The ends are exact by this test, not by the formulas: InExpo alone would start at 2^-10, not
    // at 0. Between the ends, the Back and Elastic curves may leave the range 0 to 1.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1;
    // Factors for the sine waves: with t * 10 and c4 one swing takes 0.3 of the duration, with t *
    // 20 and c5 it takes 0.225.
    const float c4 = 2 * kPi / 3, c5 = 2 * kPi / 4.5f;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return InPow(t, 2);
        case Ease::OutQuad:
            return OutPow(t, 2);
        case Ease::InOutQuad:
            return InOutPow(t, 2);
        case Ease::InCubic:
            return InPow(t, 3);
        case Ease::OutCubic:
            return OutPow(t, 3);
        case Ease::InOutCubic:
            return InOutPow(t, 3);
        case Ease::InQuart:
            return InPow(t, 4);
        case Ease::OutQuart:
            return OutPow(t, 4);
        case Ease::InOutQuart:
            return InOutPow(t, 4);
        case Ease::InQuint:
            return InPow(t, 5);
        case Ease::OutQuint:
            return OutPow(t, 5);
        case Ease::InOutQuint:
            return InOutPow(t, 5);
        case Ease::InExpo:
            return std::pow(2.0f, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) / 2 : (std::sqrt(1 - (-2 * t + 2) * (-2 * t + 2)) + 1) / 2;
        case Ease::InElastic:
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * c4);
        case Ease::OutElastic:
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        case Ease::InOutElastic:
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c5)) / 2
                            : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c5)) / 2 + 1;
        case Ease::InBack:
            return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack:
            // t - 1 runs from -1 to 0. At the start the sum is 1 - c3 + c1 = 0, because c3 is c1 +
            // 1.
            return 1 + c3 * InPow(t - 1, 3) + c1 * InPow(t - 1, 2);
        case Ease::InOutBack:
            return t < 0.5f ? (InPow(2 * t, 2) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (InPow(2 * t - 2, 2) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::InBounce:
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    }
    // Reached only by a value that has no case; it eases linearly.
    return t;
}

// ---- Tween ----------------------------------------------------------------------------

TweenPtr Tween::SetEase(Ease e) {
    // Like the other setters, returns the tween itself so that calls can be chained; this needs a
    // shared_ptr to own it already.
    ease_ = e;
    return shared_from_this();
}
TweenPtr Tween::SetUpdate(bool ignoreTimeScale) {
    ignoreTimeScale_ = ignoreTimeScale;
    return shared_from_this();
}
TweenPtr Tween::SetDelay(float seconds) {
    // Sets the countdown as well as the total, so a second call starts the wait afresh. Negative
    // delays become 0.
    delay_ = delayLeft_ = std::max(0.0f, seconds);
    return shared_from_this();
}
TweenPtr Tween::SetRelative(bool relative) {
    // EulerTween reads the flag in Begin or Reverse, so it has to be set before the first step and
    // before From. With a zero duration and no delay, Add has already run Begin.
    relative_ = relative;
    return shared_from_this();
}
TweenPtr Tween::OnComplete(std::function<void()> fn) {
    onComplete_ = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::OnUpdate(std::function<void()> fn) {
    onUpdate_ = std::move(fn);
    return shared_from_this();
}
TweenPtr Tween::From() {
    // Reverse reads and writes the target, which must therefore still exist. from_ lets the swap
    // happen once; a second call would otherwise turn the tween round again.
    if (active_ && !from_ && TargetAlive()) {
        from_ = true;
        Reverse();
    }
    return shared_from_this();
}

std::shared_ptr<RoutineSignal> Tween::completion() {
    if (!signal_) {
        signal_ = std::make_shared<RoutineSignal>();
        // A signal first asked for after the end fires at once, so that whoever waits on it is not
        // left waiting.
        if (!active_) signal_->Fire();
    }
    return signal_;
}

// Id 0 means no target and counts as alive. Looking the id up finds a destroyed object without
// touching its old pointer.
bool Tween::TargetAlive() const { return !target_ || ObjectTable::Get().Lookup(target_) != nullptr; }

void Tween::Finish() {
    // Both flags change before the callbacks, so a Kill or Complete made from inside one returns
    // at once.
    active_ = false;
    complete_ = true;
    // Keep ourselves alive through callbacks that drop the last outside handle.
    TweenPtr self = shared_from_this();
    if (onComplete_) onComplete_();
    if (signal_) signal_->Fire();
}

// Jumps to the end value, skipping any delay left and the OnUpdate callback. Begin still has to
// run for a tween that has not started, since the end may depend on the start.
void Tween::Complete() {
    if (!active_) return;
    if (!TargetAlive()) {
        Kill();
        return;
    }
    if (!begun_) {
        Begin();
        begun_ = true;
    }
    Apply(1, 1);
    Finish();
}

void Tween::Kill(bool complete) {
    if (!active_) return;
    if (complete) {
        Complete();
        return;
    }
    // The value stays where it is and OnComplete is not called, but the signal fires, so waiting
    // code goes on after a kill as it does after a finish.
    active_ = false;
    if (signal_) signal_->Fire();
}

bool Tween::Advance(float dt) {
    if (!active_) return false;
    if (!TargetAlive()) {
        Kill();
        return false;
    }
    // Tested after the target, so a paused tween still ends when its target is gone.
    if (paused_) return true;
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return true;
        // What is left of the frame goes to the motion: with 0.01 s of delay left and a step of
        // 0.016 s, the tween moves on by 0.006 s.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    // Reading the start only now means that changes made to the target during the delay are taken
    // into account.
    if (!begun_) {
        Begin();
        begun_ = true;
    }
    elapsed_ += dt;
    // Frame times summed in float fall a hair short of round durations (60 x 1/60 < 1).
    float t = duration_ > 0 && elapsed_ < duration_ - 1e-6 ? elapsed_ / (double)duration_ : 1.0f;
    if (t >= 1) elapsed_ = duration_;
    // The raw fraction goes along with the eased one so that Apply can tell the end for certain
    // and write the exact final value.
    Apply(t >= 1 ? 1.0f : EaseValue(ease_, t), t);
    if (onUpdate_) onUpdate_();
    // OnUpdate may have killed or completed the tween, so active_ is tested again to keep it from
    // finishing twice.
    if (t >= 1 && active_) {
        Finish();
        return false;
    }
    return active_;
}

// ---- EulerTween -----------------------------------------------------------------------

void EulerTween::Begin() {
    start_ = get_().eulerAngles();
    // Relative offsets also go the short way round: from 10 an offset of 270 gives 280, which the
    // loop below turns into -80, a turn of -90.
    if (relative_) end_ = start_ + end_;
    // The short way round on each axis.
    for (int i = 0; i < 3; ++i) end_[i] = start_[i] + Mathf::DeltaAngle(start_[i], end_[i]);
}

void EulerTween::Reverse() {
    Vector3 cur = get_().eulerAngles();
    Vector3 to = relative_ ? cur + end_ : end_;
    // The offset is already part of the new start, and begun_ set below keeps Begin from reading
    // the start again. The target jumps to that start at once, even if a delay is still to run.
    relative_ = false;
    start_ = to;
    end_ = cur;
    for (int i = 0; i < 3; ++i) end_[i] = start_[i] + Mathf::DeltaAngle(start_[i], end_[i]);
    begun_ = true;
    set_(Quaternion::Euler(start_));
}

void EulerTween::Apply(float e, float t) {
    // Unclamped, so that eases which overshoot can turn past the end angles before settling.
    set_(Quaternion::Euler(t >= 1 ? end_ : Vector3::LerpUnclamped(start_, end_, e)));
}

// ---- PunchTween -----------------------------------------------------------------------

void PunchTween::Plan(const Vector3& punch, float duration, int vibrato, float elasticity,
                      std::vector<Vector3>& offsets, std::vector<float>& segments) {
    // A vibrato of 10 over 0.5 s makes 5 segments. Two is the least: one out and one back.
    int n = std::max(2, (int)((float)vibrato * duration));
    elasticity = Mathf::Clamp01(elasticity);
    segments.assign((size_t)n, 0);
    offsets.assign((size_t)n, Vector3{});
    // Segment i lasts in proportion to i + 1: the shake slows as it settles.
    float sum = (float)n * (float)(n + 1) / 2;
    // With 5 segments in 0.5 s the sum is 15, so the first lasts 0.5 * 1 / 15 = 0.033 s and the
    // last 0.5 * 5 / 15 = 0.167 s.
    for (int i = 0; i < n; ++i) segments[(size_t)i] = duration * (float)(i + 1) / sum;
    float strength = punch.magnitude();
    const float decay = strength / (float)n;
    // Even swings go along the punch and odd ones against it, scaled by elasticity. A punch of
    // length 1 with 5 segments and elasticity 0.5 gives 1, -0.4, 0.6, -0.2 and then the final 0.
    for (int i = 0; i < n - 1; ++i) {
        if (i == 0)
            offsets[0] = punch;
        else if (i % 2 == 1)
            offsets[(size_t)i] = -Vector3::ClampMagnitude(punch, strength * elasticity);
        else
            offsets[(size_t)i] = Vector3::ClampMagnitude(punch, strength);
        strength -= decay;
    }
    offsets[(size_t)n - 1] = Vector3::zero();
}

PunchTween::PunchTween(std::function<Vector3()> get, std::function<void(const Vector3&)> set, const Vector3& punch,
                       float duration, int vibrato, float elasticity)
    : get_(std::move(get)), set_(std::move(set)) {
    duration_ = duration;
    // Offsets are relative to the start value, so the whole shake can be planned before that value
    // is known.
    Plan(punch, duration, vibrato, elasticity, offsets_, segments_);
}

// The value held at this moment is the one the shake swings around and returns to.
void PunchTween::Begin() { start_ = get_(); }

void PunchTween::Apply(float, float t) {
    if (t >= 1) {
        set_(start_);
        return;
    }
    // The ease shapes each segment on its own, so every swing starts and ends softly.
    float time = t * duration_;
    Vector3 from;
    for (size_t i = 0; i < segments_.size(); ++i) {
        float len = segments_[i];
        // The last segment also takes whatever time rounding leaves over, so some segment is
        // always applied. In the plan of 5 over 0.5 s, time 0.05 passes the first 0.033 and lies a
        // quarter into the second.
        if (time < len || i + 1 == segments_.size()) {
            float local = len > 0 ? Mathf::Clamp01(time / len) : 1.0f;
            float e = EaseValue(ease_, local);
            set_(start_ + Vector3::LerpUnclamped(from, offsets_[i], e));
            return;
        }
        time -= len;
        from = offsets_[i];
    }
}

// ---- TweenSystem ----------------------------------------------------------------------

TweenSystem::~TweenSystem() {
    // Handles outside may outlive the system. Their tweens become inactive, so later calls to Kill
    // or Complete do nothing; no callback or signal runs here.
    for (auto& t : tweens_) t->active_ = false;
}

TweenPtr TweenSystem::Add(TweenPtr t) {
    // Duration 0 means "set it now"; completion follows in the next tween stage.
    if (t->duration_ <= 0 && t->delayLeft_ <= 0 && t->TargetAlive()) {
        t->Begin();
        t->begun_ = true;
        t->Apply(1, 1);
    }
    // An instant tween is queued too, which leaves the caller time to chain OnComplete before the
    // next stage finishes it.
    tweens_.push_back(t);
    return t;
}

void TweenSystem::Tweens() {
    if (tweens_.empty()) return;
    updating_ = true;
    // Tweens started by callbacks below wait for the next frame.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n; ++i) {
        // Holds its own handle, because a callback that adds a tween may reallocate the list.
        TweenPtr t = tweens_[i];
        if (!t->active_) continue;
        t->Advance(t->ignoreTimeScale_ ? Time::unscaledDeltaTime : Time::deltaTime);
    }
    updating_ = false;
    // Removal waits until after the loop so that the indices stay valid while callbacks run.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const TweenPtr& t) { return !t->active_; }),
                  tweens_.end());
}

void TweenSystem::OnObjectDestroyed(Object*) {
    // Tweens find out on their next update (their target's handle reads empty).
}

int TweenSystem::Kill(ObjectId o, bool complete) {
    // Id 0 would match every tween that has no target.
    if (!o) return 0;
    int n = 0;
    // Copy: completion callbacks may start or kill other tweens.
    std::vector<TweenPtr> list = tweens_;
    for (auto& t : list)
        if (t->active_ && (t->target_ == o || t->owner_ == o)) {
            // Matching the owner as well means that a game object's id also ends the tweens on its
            // components.
            t->Kill(complete);
            ++n;
        }
    return n;
}

void TweenSystem::KillAll() {
    // Ends tweens without completing them, again over a copy; they stay in the list, inactive,
    // until the next stage sweeps them.
    std::vector<TweenPtr> list = tweens_;
    for (auto& t : list) t->Kill();
}

int TweenSystem::activeCount() const {
    int n = 0;
    // Ended tweens may still be in the list until the sweep, so its size would count too many.
    for (auto& t : tweens_) n += t->active_ ? 1 : 0;
    return n;
}

// ---- shortcuts ------------------------------------------------------------------------

namespace Tweens {

TweenSystem& SystemFor(const Object* target) {
    Scene* s = nullptr;
    if (auto* c = dynamic_cast<const Component*>(target)) {
        if (c->gameObject()) s = c->gameObject()->scene();
    } else if (auto* go = dynamic_cast<const GameObject*>(target)) {
        s = go->scene();
    }
    // Null targets, other kinds of object and components without a game object use the active
    // scene.
    if (!s) s = &SceneManager::GetActiveScene();
    return s->system<TweenSystem>();
}

void Bind(Tween& t, const Object* target) {
    if (!target) return;
    ObjectId owner = target->id();
    // For a component the owner is its game object: a tween on a Transform can be found by the id
    // of either. A null target leaves the tween unbound, so it runs until it ends or is killed.
    if (auto* c = dynamic_cast<const Component*>(target))
        if (c->gameObject()) owner = c->gameObject()->id();
    t.SetTarget(target->id(), owner);
}

namespace {
// Binding comes before Add, which checks the target before it applies a zero-duration tween.
template <class T>
TweenPtr Start(Transform* tr, std::shared_ptr<T> tw) {
    Bind(*tw, tr);
    return SystemFor(tr).Add(tw);
}
using V3 = ValueTween<Vector3>;
using F1 = ValueTween<float>;
using Q4 = ValueTween<Quaternion>;
}  // namespace

// Here and in the shortcuts below the closures hold the bare Transform pointer; the tween asks
// TargetAlive by id before it calls them.
TweenPtr Move(Transform* t, const Vector3& to, float d) {
    return Start(
        t, std::make_shared<V3>([t] { return t->position(); }, [t](const Vector3& v) { t->SetPosition(v); }, to, d));
}
TweenPtr LocalMove(Transform* t, const Vector3& to, float d) {
    return Start(t, std::make_shared<V3>([t] { return t->localPosition(); },
                                         [t](const Vector3& v) { t->SetLocalPosition(v); }, to, d));
}

namespace {
// One axis of a position; the other two stay free for other tweens and code to change.
TweenPtr MoveAxis(Transform* t, int axis, bool local, float to, float d) {
    auto get = [t, axis, local] { return (local ? t->localPosition() : t->position())[axis]; };
    auto set = [t, axis, local](const float& v) {
        // The position is read afresh at each step and only one axis replaced, so MoveX and MoveY
        // can run on the same transform together.
        Vector3 p = local ? t->localPosition() : t->position();
        p[axis] = v;
        if (local)
            t->SetLocalPosition(p);
        else
            t->SetPosition(p);
    };
    return Start(t, std::make_shared<F1>(get, set, to, d));
}
}  // namespace

TweenPtr MoveX(Transform* t, float to, float d) { return MoveAxis(t, 0, false, to, d); }
TweenPtr MoveY(Transform* t, float to, float d) { return MoveAxis(t, 1, false, to, d); }
TweenPtr MoveZ(Transform* t, float to, float d) { return MoveAxis(t, 2, false, to, d); }
TweenPtr LocalMoveX(Transform* t, float to, float d) { return MoveAxis(t, 0, true, to, d); }
TweenPtr LocalMoveY(Transform* t, float to, float d) { return MoveAxis(t, 1, true, to, d); }
TweenPtr LocalMoveZ(Transform* t, float to, float d) { return MoveAxis(t, 2, true, to, d); }

TweenPtr Rotate(Transform* t, const Vector3& euler, float d) {
    return Start(t, std::make_shared<EulerTween>([t] { return t->rotation(); },
                                                 [t](const Quaternion& q) { t->SetRotation(q); }, euler, d));
}
TweenPtr LocalRotate(Transform* t, const Vector3& euler, float d) {
    return Start(t, std::make_shared<EulerTween>([t] { return t->localRotation(); },
                                                 [t](const Quaternion& q) { t->SetLocalRotation(q); }, euler, d));
}
// Goes from quaternion to quaternion, so the per-axis handling of angles in EulerTween plays no
// part.
TweenPtr RotateQuaternion(Transform* t, const Quaternion& to, float d) {
    return Start(
        t, std::make_shared<Q4>([t] { return t->rotation(); }, [t](const Quaternion& q) { t->SetRotation(q); }, to, d));
}
TweenPtr LocalRotateQuaternion(Transform* t, const Quaternion& to, float d) {
    return Start(t, std::make_shared<Q4>([t] { return t->localRotation(); },
                                         [t](const Quaternion& q) { t->SetLocalRotation(q); }, to, d));
}
TweenPtr Scale(Transform* t, const Vector3& to, float d) {
    return Start(t, std::make_shared<V3>([t] { return t->localScale(); },
                                         [t](const Vector3& v) { t->SetLocalScale(v); }, to, d));
}
TweenPtr Scale(Transform* t, float to, float d) { return Scale(t, Vector3{to, to, to}, d); }

// The punch is added to the scale, not multiplied: 0.2 on a scale of 1 swings out to 1.2.
TweenPtr PunchScale(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return Start(
        t, std::make_shared<PunchTween>([t] { return t->localScale(); }, [t](const Vector3& v) { t->SetLocalScale(v); },
                                        punch, d, vibrato, elasticity));
}
TweenPtr PunchPosition(Transform* t, const Vector3& punch, float d, int vibrato, float elasticity) {
    return Start(t, std::make_shared<PunchTween>([t] { return t->localPosition(); },
                                                 [t](const Vector3& v) { t->SetLocalPosition(v); }, punch, d, vibrato,
                                                 elasticity));
}

TweenPtr Value(float from, float to, float d, std::function<void(float)> onValue, const Object* target) {
    // The value lives in the tween itself; the callback sees each step.
    auto cell = std::make_shared<float>(from);
    auto tw = std::make_shared<F1>([cell] { return *cell; },
                                   [cell, fn = std::move(onValue)](const float& v) {
                                       *cell = v;
                                       if (fn) fn(v);
                                   },
                                   to, d);
    // The target serves only to end the tween when it is destroyed or killed, and to choose the
    // scene; it may be null.
    Bind(*tw, target);
    return SystemFor(target).Add(tw);
}

int Kill(const Object* target, bool complete) {
    if (!target) return 0;
    // Searches only the system of the target's scene. Given a component, it ends that component's
    // tweens but not those of its siblings.
    return SystemFor(target).Kill(target->id(), complete);
}
void Kill(const TweenPtr& t, bool complete) {
    if (t) t->Kill(complete);
}
int Complete(const Object* target) { return Kill(target, true); }
// Reaches the active scene only; tweens in other scenes go on.
void KillAll() { SceneManager::GetActiveScene().system<TweenSystem>().KillAll(); }

}  // namespace Tweens
