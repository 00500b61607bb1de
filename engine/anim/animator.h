#pragma once
// Animator: plays a controller's state machine on the bones below its object.
//     anim->SetTrigger("Run");  anim->SetFloat("speed", 0.4f);
//     if (anim->GetCurrentAnimatorStateInfo(0).IsName("Blend Falling")) ...
//     anim->currentClipName(0)   // "Punch2", or "" when no clip plays
// Bones are child transforms found by the clips' track paths. Each frame (the Animators
// stage, after tweens, on scaled time) the animator advances its states, takes the first
// transition whose conditions hold, cross-fades, writes the bones' local poses, fires the
// clip events passed over (each event once per pass, calling the operation of that name on
// every component of this object that registered it with GF_OPERATION) and, with
// applyRootMotion, moves its object by the root track's motion.
// During a cross-fade the state being left is the "current" one and the destination is the
// "next" one; transitions are not interrupted, a pending trigger waits for the next state.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/controller.h"
#include "engine/core/behaviour.h"
#include "engine/core/scene.h"

struct AnimatorStateInfo {
    std::string name;          // "" when the layer has no state
    std::string fullPath;      // "Layer.State"
    float normalizedTime = 0;  // whole loops plus the fraction of the current one
    float length = 0;          // seconds of one pass at speed 1
    float speed = 1;
    bool loop = false;
    bool IsName(const std::string& n) const { return !name.empty() && (n == name || n == fullPath); }
};

struct AnimatorClipInfo {
    std::shared_ptr<AnimationClip> clip;
    float weight = 0;
};

class Animator : public Behaviour {
public:
    Animator() = default;
    // A copy takes the settings, not the hook (it may point at the original's neighbours).
    Animator(const Animator& o)
        : Behaviour(o), controller(o.controller), applyRootMotion(o.applyRootMotion), speed(o.speed) {}

    std::shared_ptr<AnimatorController> controller;
    bool applyRootMotion = false;
    float speed = 1;
    // When set, called instead of moving the object by root motion (read deltaPosition and
    // deltaRotation there; e.g. to move a rigid body).
    std::function<void(Animator&)> onAnimatorMove;

    // Parameters. Unknown names (or the wrong type) are reported once and ignored.
    void SetFloat(const std::string& name, float v);
    float GetFloat(const std::string& name) const;
    void SetInteger(const std::string& name, int v);
    int GetInteger(const std::string& name) const;
    void SetBool(const std::string& name, bool v);
    bool GetBool(const std::string& name) const;
    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool HasParameter(const std::string& name) const;

    // Jumps to a state now (no cross-fade) at a normalised time; layer -1 means the first
    // layer that has a state of that name.
    void Play(const std::string& state, int layer = -1, float normalizedTime = 0);
    void CrossFade(const std::string& state, float seconds, int layer = -1, float normalizedTime = 0);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // Clips of the current state with their weights (blends: the motions in use, in order).
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
    std::string currentClipName(int layer) const;
    int layerCount() const { return controller ? (int)controller->layers.size() : 0; }

    // Root motion of the last update, in world space (also when not applied).
    Vector3 deltaPosition;
    Quaternion deltaRotation;

    // Applies the pending state and pose right away (normally done by the Animators stage).
    void Step(float dt);
    // Re-reads the controller (after replacing it) and finds the bones again.
    void Rebind();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimatorSystem;
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
    };
    struct StateRun {
        int state = -1;
        double time = 0;  // normalised
    };
    struct LayerRun {
        StateRun cur, next;
        bool inTransition = false;
        float fadeElapsed = 0, fadeDuration = 0;
    };
    struct Binding {
        Ref<Transform> bone;
        Vector3 restPos, restScale;
        Quaternion restRot;
        // Accumulators for one evaluation.
        Vector3 pos, scale;
        Quaternion rot;
        float wPos = 0, wRot = 0, wScale = 0;
        bool touched = false;
    };
    // A clip's tracks on this rig: the binding of each track, and where each of its channels
    // (position, rotation, scale) stood in its keys last time.
    struct ClipBinding {
        const AnimationClip* clip = nullptr;
        std::vector<int> map;
        std::vector<uint32_t> hints;  // three per track
    };
    struct Contribution {
        const AnimationClip* clip;
        float weight;
        double from, to;  // clip seconds advanced this frame (unwrapped)
    };

    bool EnsureInit() const;
    void Init();
    int Param(const std::string& name, AnimatorParameterType type, const char* op) const;
    float StateLength(const AnimatorState& s) const;
    float StateSpeed(const AnimatorState& s) const;
    void MotionWeights(const AnimatorState& s, std::vector<std::pair<const AnimationClip*, float>>& out) const;
    bool ConditionsHold(const AnimatorTransition& t) const;
    bool ExitReached(const AnimatorTransition& t, const AnimatorState& s, double before, double after) const;
    void StartTransition(LayerRun& lr, const AnimatorLayer& layer, const AnimatorTransition& t);
    void Advance(const AnimatorLayer& layer, StateRun& run, float dt, float weight, bool fireEvents,
                 std::vector<Contribution>& out);
    void FireEvents(const AnimationClip& clip, double from, double to);
    ClipBinding& BindingsFor(const AnimationClip& clip);
    void WritePose(const std::vector<Contribution>& contributions, float layerWeight);
    void ApplyRootMotion(const std::vector<Contribution>& contributions);
    AnimatorStateInfo Info(int layer, const StateRun& run) const;

    std::shared_ptr<AnimatorController> bound_;
    std::vector<Value> values_;
    std::vector<LayerRun> layers_;
    std::vector<Binding> bindings_;
    std::unordered_map<std::string, int> bindingByPath_;
    std::vector<std::unique_ptr<ClipBinding>> clipBindings_;  // an animator plays a handful of clips
    std::vector<ClipBinding*> poseBindings_;
    std::vector<Quaternion> sampled_;
    std::vector<Contribution> scratch_, pose_, root_;
    std::vector<std::pair<const AnimationClip*, float>> advanceWeights_;
    std::vector<std::pair<const AnimationClip*, float>> weights_;
    bool registered_ = false;
};

// Per-scene list of animators, run in the Animators stage.
class AnimatorSystem : public SceneSystem {
public:
    explicit AnimatorSystem(Scene&) {}
    void Animators() override;
    void Add(Animator* a);
    void Remove(Animator* a);
    size_t count() const;

private:
    std::vector<Animator*> list_;
    bool running_ = false;
    bool holes_ = false;
};
