#pragma once
// Animator controllers: parameters, layers of states and the transitions between them.
// Data in content/anim/<name>.controller.json, found by name through Assets:
//     std::shared_ptr<AnimatorController> c = Assets::Find<AnimatorController>("Humanoid");
//
// File format:
//   { "parameters": [ { "name": "speed", "type": "float", "default": 0 },
//                     { "name": "Run", "type": "trigger" } ],          // float, int, bool, trigger
//     "layers": [ { "name": "Base Layer", "weight": 1, "defaultState": "Idle",
//       "states": [ { "name": "Idle", "clip": "Idle", "speed": 1 },
//                   { "name": "Move", "blend": { "parameter": "speed",
//                       "motions": [ { "clip": "Idle", "threshold": 0 }, { "clip": "Run", "threshold": 1 } ] } },
//                   { "name": "Empty" } ],                            // no motion: bones left alone
//       "transitions": [
//         { "from": "Idle", "to": "Move", "duration": 0.15,
//           "conditions": [ { "parameter": "Run", "mode": "if" } ] },
//         { "from": "Any State", "to": "Fall", "conditions": [ ... ], "canTransitionToSelf": false },
//         { "from": "Attack", "to": "Idle", "exitTime": 0.9, "duration": 0.1, "offset": 0 } ] } ] }
// Condition modes: if / ifNot (bool or trigger), greater / less (float or int),
// equals / notEqual (int). Durations are in seconds; exitTime and offset are normalised
// (fractions of the state's length). A transition fires when all its conditions hold (and,
// with an exit time, once the state's time passes it); the triggers it tested are consumed.
// Any-state transitions are tested first, then the current state's, in file order.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/anim/clip.h"

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    int defaultInt = 0;
    bool defaultBool = false;
};

struct AnimatorCondition {
    enum Mode { If, IfNot, Greater, Less, Equals, NotEqual } mode = If;
    int parameter = -1;
    float threshold = 0;
};

struct AnimatorTransition {
    int from = -1;  // -1: any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    float duration = 0;  // seconds of cross-fade
    bool hasExitTime = false;
    float exitTime = 1;  // normalised
    float offset = 0;    // normalised start time in the destination
    bool canTransitionToSelf = false;
};

struct BlendMotion {
    std::shared_ptr<AnimationClip> clip;
    float threshold = 0;
};

struct AnimatorState {
    std::string name;
    std::string fullPath;                 // "Layer.State"
    std::shared_ptr<AnimationClip> clip;  // a single clip, or
    int blendParameter = -1;              // a 1-D blend of motions by a float parameter
    std::vector<BlendMotion> motions;     // ascending thresholds
    float speed = 1;
    int speedParameter = -1;       // multiplies speed when set
    std::vector<int> transitions;  // indices into the layer's list, in file order
    bool isBlend() const { return blendParameter >= 0; }
    bool hasMotion() const { return clip || !motions.empty(); }
};

struct AnimatorLayer {
    std::string name;
    float weight = 1;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyState;                     // indices of transitions from any state
    int FindState(const std::string& name) const;  // by name or full path, -1 if none
};

class AnimatorController {
public:
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    int FindParameter(const std::string& name) const {
        auto it = paramIndex_.find(name);
        return it == paramIndex_.end() ? -1 : it->second;
    }
    void IndexParameters();
    // Every clip any state plays (each once).
    std::vector<std::shared_ptr<AnimationClip>> clips() const;

private:
    std::unordered_map<std::string, int> paramIndex_;
};

// Clips are looked up by name through Assets (registered ones first, then files).
// `label` names the file in messages; failure gives nullptr and one line in `error`.
std::shared_ptr<AnimatorController> ParseController(const std::string& jsonText, const std::string& label,
                                                    std::string* error);
// content/anim/<name>.controller.json
std::shared_ptr<AnimatorController> LoadControllerFile(const std::string& name, std::string* error);
