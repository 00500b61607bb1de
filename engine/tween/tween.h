#pragma once
// Tweens: values eased from where they are to where they should be over a duration.
//     Tweens::Move(transform, {0, 40, 0}, 2)->SetEase(Ease::Linear)->OnComplete([] { ... });
//     co_await WaitFor(Tweens::PunchScale(tr, {0.1f, 0.1f, 0.1f}, 0.2f, 1, 1));
//     Tweens::To([] { return Time::timeScale; }, [](float v) { Time::timeScale = v; }, 1.0f, 0.3f);
// A tween runs in its scene's Tweens() stage (after routines, before animators), on scaled
// time unless SetUpdate(true). The default ease is OutQuad. A tween of duration 0 applies
// its end value at once. A tween bound to a target object stops silently (no callbacks)
// when that object is destroyed. Handles are shared pointers: a handle outlives its tween
// safely and reads as inactive once the tween is complete or killed.
// Other facilities add their own shortcuts over To(): a getter, a setter and the target
// object that owns the value (e.g. an image's alpha with the image as target).
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/scene.h"
#include "engine/math/math.h"

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InElastic,
    OutElastic,
    InOutElastic,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
};

// Eased progress for t in [0, 1]; 0 maps to 0 and 1 to 1 (back and elastic overshoot between).
float EaseValue(Ease e, float t);

class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;

    TweenPtr SetEase(Ease e);
    // true: runs on real time, through a time scale of 0.
    TweenPtr SetUpdate(bool ignoreTimeScale);
    TweenPtr SetDelay(float seconds);
    // The end value is taken as an offset from the value at start.
    TweenPtr SetRelative(bool relative = true);
    TweenPtr OnComplete(std::function<void()> fn);
    TweenPtr OnUpdate(std::function<void()> fn);
    // Runs the other way: jumps to the given end value now and eases back to the current one.
    TweenPtr From();

    // Ends now at the end value, with the completion callback. No-op once inactive.
    void Complete();
    // Stops where it is: no further updates, no callbacks; awaiting routines resume.
    void Kill(bool complete = false);
    void Pause() { paused_ = true; }
    void Play() { paused_ = false; }

    bool IsActive() const { return active_; }
    bool IsComplete() const { return complete_; }
    bool IsPlaying() const { return active_ && !paused_; }
    float Duration() const { return duration_; }
    float Elapsed() const { return (float)elapsed_; }  // past the delay, in the tween's own time
    Ease ease() const { return ease_; }
    bool ignoresTimeScale() const { return ignoreTimeScale_; }
    ObjectId target() const { return target_; }
    // What auto-kill watches and what Kill(object) matches (see Tweens::Bind).
    void SetTarget(ObjectId target, ObjectId owner) {
        target_ = target;
        owner_ = owner;
    }

    // Fired on completion and on kill, so a routine waiting for it never hangs.
    std::shared_ptr<RoutineSignal> completion();

protected:
    friend class TweenSystem;
    // Reads the start value (first update after the delay).
    virtual void Begin() = 0;
    // Writes the value for eased progress `e` and raw progress `t` in [0, 1].
    virtual void Apply(float e, float t) = 0;
    // Swaps start and end for From(): the value jumps to the given end now.
    virtual void Reverse() = 0;
    // Advances by dt; false once finished (complete or the target gone).
    bool Advance(float dt);
    bool TargetAlive() const;
    void Finish();

    float duration_ = 0;
    float delay_ = 0;
    float delayLeft_ = 0;
    double elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    bool ignoreTimeScale_ = false;
    bool relative_ = false;
    bool from_ = false;
    bool begun_ = false;
    bool active_ = true;
    bool complete_ = false;
    bool paused_ = false;
    ObjectId target_;  // empty: no target, never auto-killed
    ObjectId owner_;   // the target's game object (Kill by object)
    std::function<void()> onComplete_, onUpdate_;
    std::shared_ptr<RoutineSignal> signal_;
};

// A value of type T between a getter and a setter. T: float, Vector2, Vector3, Color, Quaternion.
template <class T>
class ValueTween : public Tween {
public:
    ValueTween(std::function<T()> get, std::function<void(const T&)> set, const T& end, float duration)
        : get_(std::move(get)), set_(std::move(set)), end_(end) {
        duration_ = duration;
    }
    // Explicit start value (From with a value): jumps there now.
    TweenPtr From(const T& start) {
        from_ = true;
        begun_ = true;
        start_ = start;
        if (TargetAlive()) set_(start_);
        return shared_from_this();
    }
    using Tween::From;
    const T& startValue() const { return start_; }
    const T& endValue() const { return end_; }

protected:
    void Begin() override {
        start_ = get_();
        if (relative_) end_ = Add(start_, end_);
    }
    void Reverse() override {
        T cur = get_();
        T to = relative_ ? Add(cur, end_) : end_;
        start_ = to;
        end_ = cur;
        relative_ = false;
        begun_ = true;
        set_(start_);
    }
    void Apply(float e, float t) override { set_(t >= 1 ? end_ : Blend(start_, end_, e)); }

    static float Add(float a, float b) { return a + b; }
    static Vector2 Add(Vector2 a, Vector2 b) { return a + b; }
    static Vector3 Add(const Vector3& a, const Vector3& b) { return a + b; }
    static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
    static Quaternion Add(const Quaternion& a, const Quaternion& b) { return b * a; }
    // Unclamped: back and elastic eases overshoot.
    static float Blend(float a, float b, float e) { return a + (b - a) * e; }
    static Vector2 Blend(Vector2 a, Vector2 b, float e) { return a + (b - a) * e; }
    static Vector3 Blend(const Vector3& a, const Vector3& b, float e) { return Vector3::LerpUnclamped(a, b, e); }
    static Color Blend(const Color& a, const Color& b, float e) {
        return {a.r + (b.r - a.r) * e, a.g + (b.g - a.g) * e, a.b + (b.b - a.b) * e, a.a + (b.a - a.a) * e};
    }
    static Quaternion Blend(const Quaternion& a, const Quaternion& b, float e) {
        return Quaternion::SlerpUnclamped(a, b, e);
    }

    std::function<T()> get_;
    std::function<void(const T&)> set_;
    T start_{};
    T end_;
};

// Rotation through Euler angles, each axis the short way round (never more than 180°).
class EulerTween : public Tween {
public:
    EulerTween(std::function<Quaternion()> get, std::function<void(const Quaternion&)> set, const Vector3& end,
               float duration)
        : get_(std::move(get)), set_(std::move(set)), end_(end) {
        duration_ = duration;
    }
    const Vector3& startValue() const { return start_; }
    const Vector3& endValue() const { return end_; }

protected:
    void Begin() override;
    void Reverse() override;
    void Apply(float e, float t) override;
    std::function<Quaternion()> get_;
    std::function<void(const Quaternion&)> set_;
    Vector3 start_, end_;
};

// A shake around the value at start: segments alternating ± the punch with falling strength,
// each one longer than the last, ending back at the start value.
class PunchTween : public Tween {
public:
    PunchTween(std::function<Vector3()> get, std::function<void(const Vector3&)> set, const Vector3& punch,
               float duration, int vibrato, float elasticity);
    // Offsets from the start value at the end of each segment, and the segment lengths.
    const std::vector<Vector3>& offsets() const { return offsets_; }
    const std::vector<float>& segments() const { return segments_; }
    // The segment plan on its own (also used by tests and tools).
    static void Plan(const Vector3& punch, float duration, int vibrato, float elasticity, std::vector<Vector3>& offsets,
                     std::vector<float>& segments);

protected:
    void Begin() override;
    void Reverse() override {}
    void Apply(float e, float t) override;

    std::function<Vector3()> get_;
    std::function<void(const Vector3&)> set_;
    Vector3 start_;
    std::vector<Vector3> offsets_;
    std::vector<float> segments_;
};

// Per-scene list of running tweens.
class TweenSystem : public SceneSystem {
public:
    explicit TweenSystem(Scene& scene) : scene_(scene) {}
    ~TweenSystem() override;
    void Tweens() override;
    void OnObjectDestroyed(Object* o) override;

    // Takes a new tween (created by the shortcuts below).
    TweenPtr Add(TweenPtr t);
    // Kills every tween whose target is `o` (or a component of the game object `o`).
    int Kill(ObjectId o, bool complete = false);
    void KillAll();
    int activeCount() const;
    Scene& scene() { return scene_; }

private:
    Scene& scene_;
    std::vector<TweenPtr> tweens_;
    bool updating_ = false;
};

class Transform;

// Shortcuts. Each one starts its tween in the target's scene (the active scene when there
// is no target).
namespace Tweens {
TweenPtr Move(Transform* t, const Vector3& to, float duration);
TweenPtr MoveX(Transform* t, float to, float duration);
TweenPtr MoveY(Transform* t, float to, float duration);
TweenPtr MoveZ(Transform* t, float to, float duration);
TweenPtr LocalMove(Transform* t, const Vector3& to, float duration);
TweenPtr LocalMoveX(Transform* t, float to, float duration);
TweenPtr LocalMoveY(Transform* t, float to, float duration);
TweenPtr LocalMoveZ(Transform* t, float to, float duration);
// Euler angles in degrees, world and local.
TweenPtr Rotate(Transform* t, const Vector3& euler, float duration);
TweenPtr LocalRotate(Transform* t, const Vector3& euler, float duration);
TweenPtr RotateQuaternion(Transform* t, const Quaternion& to, float duration);
TweenPtr LocalRotateQuaternion(Transform* t, const Quaternion& to, float duration);
TweenPtr Scale(Transform* t, const Vector3& to, float duration);
TweenPtr Scale(Transform* t, float to, float duration);
TweenPtr PunchScale(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1);
TweenPtr PunchPosition(Transform* t, const Vector3& punch, float duration, int vibrato = 10, float elasticity = 1);

// Generic: any value behind a getter and a setter. `target` (optional) ends the tween
// when that object is destroyed and lets Kill(target) find it.
template <class T>
std::shared_ptr<ValueTween<T>> To(std::function<T()> get, std::function<void(const T&)> set, const T& end,
                                  float duration, const Object* target = nullptr);
// A plain value from `from` to `to`, handed to `onValue` on every update.
TweenPtr Value(float from, float to, float duration, std::function<void(float)> onValue,
               const Object* target = nullptr);

// Kills the tweens of a target (a component, or a game object and all its components).
int Kill(const Object* target, bool complete = false);
void Kill(const TweenPtr& t, bool complete = false);
// Completes the tweens of a target.
int Complete(const Object* target);
void KillAll();

// Internal: the scene a tween for `target` belongs to.
TweenSystem& SystemFor(const Object* target);
void Bind(Tween& t, const Object* target);
}  // namespace Tweens

// co_await WaitFor(tween): resumes in the very stage the tween completes (or is killed).
inline WaitSignal WaitFor(const TweenPtr& t) { return WaitSignal{t ? t->completion() : nullptr}; }

// ---- template definitions ----
template <class T>
std::shared_ptr<ValueTween<T>> Tweens::To(std::function<T()> get, std::function<void(const T&)> set, const T& end,
                                          float duration, const Object* target) {
    auto tw = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration);
    Bind(*tw, target);
    SystemFor(target).Add(tw);
    return tw;
}
