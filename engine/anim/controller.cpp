/*
 * Turns controller JSON into an AnimatorController whose states, transitions and conditions refer
 * to one another by index instead of by name. The order of reading matters: parameters come first,
 * then the layers, and within a layer the states come before the default state and the
 * transitions, because each step looks up names in lists that must already be filled. The helpers
 * report bad input through Fail and go on as if it never returns; ParseController catches the
 * resulting DataError and turns it into a labelled message. LoadControllerFile adds the file
 * reading and a fallback name.
 */
#include "engine/anim/controller.h"

#include <algorithm>

#include "engine/anim/anim_json.h"
#include "engine/assets/assets.h"

using nlohmann::json;
using namespace animdata;

// Accepts the short name or the full path, so "Run" and "Base Layer.Run" find the same state. The
// result is an index into `states`, or -1, and stays valid while states are only appended.
int AnimatorLayer::FindState(const std::string& n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n || states[i].fullPath == n) return (int)i;
    return -1;
}

// Must run again after `parameters` changes, or the map keeps stale indices. If two parameters
// shared a name, the later one would win.
void AnimatorController::IndexParameters() {
    paramIndex_.clear();
    for (size_t i = 0; i < parameters.size(); ++i) paramIndex_[parameters[i].name] = (int)i;
}

// Collects each clip once, in order of first use, comparing pointers rather than names. States
// without a clip of their own hold a null pointer, which `add` skips.
std::vector<std::shared_ptr<AnimationClip>> AnimatorController::clips() const {
    std::vector<std::shared_ptr<AnimationClip>> out;
    auto add = [&](const std::shared_ptr<AnimationClip>& c) {
        if (c && std::find(out.begin(), out.end(), c) == out.end()) out.push_back(c);
    };
    for (auto& l : layers)
        for (auto& s : l.states) {
            add(s.clip);
            for (auto& m : s.motions) add(m.clip);
        }
    return out;
}

namespace {

// Clips are resolved while parsing, so a missing one fails the whole controller at load time
// instead of leaving a state that plays nothing.
std::shared_ptr<AnimationClip> FindClip(const json& j, const std::string& what) {
    std::string n = String(j, what);
    auto c = Assets::Find<AnimationClip>(n);
    if (!c) Fail(what + ": no clip named \"" + n + "\"");
    return c;
}

// Turns a parameter name into its index, which callers use on `parameters` without a further
// check; an unknown name must therefore fail here.
int ParamOf(const AnimatorController& c, const json& j, const std::string& what) {
    std::string n = String(j, what);
    int p = c.FindParameter(n);
    if (p < 0) Fail(what + ": unknown parameter \"" + n + "\"");
    return p;
}

// Needs the controller's parameters to be complete, since both the index and the type checks
// depend on them.
AnimatorCondition ReadCondition(const AnimatorController& c, const json& j, const std::string& w) {
    OnlyKeys(j, {"parameter", "mode", "threshold"}, w);
    if (!j.contains("parameter") || !j.contains("mode")) Fail(w + ": needs \"parameter\" and \"mode\"");
    AnimatorCondition cond;
    cond.parameter = ParamOf(c, j["parameter"], w + " parameter");
    std::string mode = String(j["mode"], w + " mode");
    using M = AnimatorCondition;
    static const std::pair<const char*, M::Mode> modes[] = {{"if", M::If},           {"ifNot", M::IfNot},
                                                            {"greater", M::Greater}, {"less", M::Less},
                                                            {"equals", M::Equals},   {"notEqual", M::NotEqual}};
    bool found = false;
    for (auto& [n, m] : modes)
        if (mode == n) {
            cond.mode = m;
            found = true;
        }
    if (!found) Fail(w + ": unknown mode \"" + mode + "\"");
    AnimatorParameterType t = c.parameters[(size_t)cond.parameter].type;
    bool boolish = t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    bool needsThreshold = cond.mode != M::If && cond.mode != M::IfNot;
    // The two flags must differ. A bool with "greater" gives true and true, a float with "if"
    // gives false and false, and both are refused; an int with "less" gives false and true and
    // passes.
    if (boolish == needsThreshold) Fail(w + ": mode \"" + mode + "\" does not fit the parameter's type");
    // Bools and triggers are already ruled out for these modes, so this turns away floats, where
    // exact equality is seldom met after arithmetic.
    if ((cond.mode == M::Equals || cond.mode == M::NotEqual) && t != AnimatorParameterType::Int)
        Fail(w + ": \"" + mode + "\" needs an int parameter");
    // A threshold given with "if" or "ifNot" is accepted but not read.
    if (needsThreshold) {
        if (!j.contains("threshold")) Fail(w + ": missing \"threshold\"");
        cond.threshold = Number(j["threshold"], w + " threshold");
    }
    return cond;
}

// Fills `layer` in place. The caller must have set `layer.name`, which goes into the full path of
// every state, and must have read the parameters into `c`.
void ReadLayer(AnimatorController& c, AnimatorLayer& layer, const json& j, const std::string& lw) {
    OnlyKeys(j, {"name", "weight", "defaultState", "states", "transitions"}, lw);
    if (j.contains("weight")) layer.weight = Number(j["weight"], lw + " weight");
    if (!j.contains("states") || !j["states"].is_array() || j["states"].empty()) Fail(lw + ": needs a list of states");
    const json& st = j["states"];
    for (size_t i = 0; i < st.size(); ++i) {
        std::string w = lw + " state " + std::to_string(i);
        OnlyKeys(st[i], {"name", "clip", "blend", "speed", "speedParameter"}, w);
        AnimatorState s;
        if (!st[i].contains("name")) Fail(w + ": missing \"name\"");
        s.name = String(st[i]["name"], w + " name");
        s.fullPath = layer.name + "." + s.name;
        w = lw + " state \"" + s.name + "\"";
        // FindState matches full paths as well, so after "Run" in "Base Layer" a state named "Base
        // Layer.Run" is refused too; otherwise a lookup by that text would be ambiguous.
        if (layer.FindState(s.name) >= 0) Fail(w + ": listed twice");
        if (st[i].contains("speed")) s.speed = Number(st[i]["speed"], w + " speed");
        if (st[i].contains("speedParameter")) {
            s.speedParameter = ParamOf(c, st[i]["speedParameter"], w + " speedParameter");
            // The type is checked here once, while the parameter's name is still at hand for the
            // message.
            if (c.parameters[(size_t)s.speedParameter].type != AnimatorParameterType::Float)
                Fail(w + ": speedParameter must be a float");
        }
        // Having neither is allowed and leaves the state without a motion.
        if (st[i].contains("clip") && st[i].contains("blend")) Fail(w + ": either a clip or a blend, not both");
        if (st[i].contains("clip")) s.clip = FindClip(st[i]["clip"], w + " clip");
        if (st[i].contains("blend")) {
            const json& b = st[i]["blend"];
            OnlyKeys(b, {"parameter", "motions"}, w + " blend");
            if (!b.contains("parameter")) Fail(w + " blend: missing \"parameter\"");
            s.blendParameter = ParamOf(c, b["parameter"], w + " blend parameter");
            if (c.parameters[(size_t)s.blendParameter].type != AnimatorParameterType::Float)
                Fail(w + " blend: the parameter must be a float");
            if (!b.contains("motions") || !b["motions"].is_array() || b["motions"].empty())
                Fail(w + " blend: needs a list of motions");
            for (size_t m = 0; m < b["motions"].size(); ++m) {
                const json& mj = b["motions"][m];
                std::string mw = w + " motion " + std::to_string(m);
                OnlyKeys(mj, {"clip", "threshold"}, mw);
                if (!mj.contains("clip") || !mj.contains("threshold")) Fail(mw + ": needs \"clip\" and \"threshold\"");
                BlendMotion bm{FindClip(mj["clip"], mw + " clip"), Number(mj["threshold"], mw + " threshold")};
                // Strictly increasing thresholds keep the motions sorted and the gap between
                // neighbours above zero: 0, 2, 5 passes, while 0, 2, 2 fails at motion 2.
                if (!s.motions.empty() && bm.threshold <= s.motions.back().threshold)
                    Fail(mw + ": thresholds must increase");
                s.motions.push_back(bm);
            }
        }
        layer.states.push_back(std::move(s));
    }
    // Looked up after all states are in, so the default may be any of them. Without this entry the
    // layer keeps its initial default state.
    if (j.contains("defaultState")) {
        std::string d = String(j["defaultState"], lw + " defaultState");
        layer.defaultState = layer.FindState(d);
        if (layer.defaultState < 0) Fail(lw + " defaultState: no state named \"" + d + "\"");
    }
    if (j.contains("transitions")) {
        const json& tr = j["transitions"];
        if (!tr.is_array()) Fail(lw + " transitions: expected an array");
        for (size_t i = 0; i < tr.size(); ++i) {
            std::string w = lw + " transition " + std::to_string(i);
            OnlyKeys(tr[i], {"from", "to", "conditions", "duration", "exitTime", "offset", "canTransitionToSelf"}, w);
            if (!tr[i].contains("from") || !tr[i].contains("to")) Fail(w + ": needs \"from\" and \"to\"");
            AnimatorTransition t;
            std::string from = String(tr[i]["from"], w + " from"), to = String(tr[i]["to"], w + " to");
            // This exact text stands for every state as the source. It leaves `t.from` at its
            // initial value, which has to be negative for the test further down to file the
            // transition under `anyState`.
            if (from != "Any State") {
                t.from = layer.FindState(from);
                if (t.from < 0) Fail(w + " from: no state named \"" + from + "\"");
            }
            // The target has no such wildcard and must name a state of this same layer.
            t.to = layer.FindState(to);
            if (t.to < 0) Fail(w + " to: no state named \"" + to + "\"");
            if (tr[i].contains("duration")) t.duration = Number(tr[i]["duration"], w + " duration");
            if (t.duration < 0) Fail(w + " duration: must not be negative");
            // The presence of the entry sets the flag, so an exit time of 0 still counts as one.
            if (tr[i].contains("exitTime")) {
                t.hasExitTime = true;
                t.exitTime = Number(tr[i]["exitTime"], w + " exitTime");
            }
            if (tr[i].contains("offset")) t.offset = Number(tr[i]["offset"], w + " offset");
            if (tr[i].contains("canTransitionToSelf"))
                t.canTransitionToSelf = Bool(tr[i]["canTransitionToSelf"], w + " canTransitionToSelf");
            if (tr[i].contains("conditions")) {
                const json& cs = tr[i]["conditions"];
                if (!cs.is_array()) Fail(w + " conditions: expected an array");
                for (size_t k = 0; k < cs.size(); ++k)
                    t.conditions.push_back(ReadCondition(c, cs[k], w + " condition " + std::to_string(k)));
            }
            // With neither, nothing would say when the transition is to be taken.
            if (t.conditions.empty() && !t.hasExitTime) Fail(w + ": needs conditions or an exit time");
            // Taken before the push, so it is the position the transition is about to get. With
            // sources "Idle", "Any State", "Idle", the state Idle lists 0 and 2 and `anyState`
            // lists 1. Indices stay right when the vector reallocates, which pointers would not.
            int index = (int)layer.transitions.size();
            if (t.from < 0)
                layer.anyState.push_back(index);
            else
                layer.states[(size_t)t.from].transitions.push_back(index);
            // Comes last because the move empties `t`, whose `from` is needed above.
            layer.transitions.push_back(std::move(t));
        }
    }
}

}  // namespace

// Returns a complete controller or nullptr. It is built in a local shared pointer, so a failure
// halfway discards everything read so far. `error` may be null when the caller does not want the
// message.
std::shared_ptr<AnimatorController> ParseController(const std::string& text, const std::string& label,
                                                    std::string* error) {
    try {
        json j = Parse(text);
        OnlyKeys(j, {"name", "parameters", "layers"}, "controller");
        auto c = std::make_shared<AnimatorController>();
        if (j.contains("name")) c->name = String(j["name"], "name");
        if (j.contains("parameters")) {
            const json& ps = j["parameters"];
            if (!ps.is_array()) Fail("parameters: expected an array");
            for (size_t i = 0; i < ps.size(); ++i) {
                std::string w = "parameter " + std::to_string(i);
                OnlyKeys(ps[i], {"name", "type", "default"}, w);
                if (!ps[i].contains("name") || !ps[i].contains("type")) Fail(w + ": needs \"name\" and \"type\"");
                AnimatorParameter p;
                p.name = String(ps[i]["name"], w + " name");
                // From here on messages give the name, which is easier to find in the file than a
                // number.
                w = "parameter \"" + p.name + "\"";
                if (c->FindParameter(p.name) >= 0) Fail(w + ": listed twice");
                std::string type = String(ps[i]["type"], w + " type");
                if (type == "float")
                    p.type = AnimatorParameterType::Float;
                else if (type == "int")
                    p.type = AnimatorParameterType::Int;
                else if (type == "bool")
                    p.type = AnimatorParameterType::Bool;
                else if (type == "trigger")
                    p.type = AnimatorParameterType::Trigger;
                else
                    Fail(w + ": unknown type \"" + type + "\"");
                if (ps[i].contains("default")) {
                    const json& d = ps[i]["default"];
                    // The default must match the declared type, and only the field for that type
                    // is written; the others keep their initial values.
                    switch (p.type) {
                        case AnimatorParameterType::Float:
                            p.defaultFloat = Number(d, w + " default");
                            break;
                        case AnimatorParameterType::Int:
                            p.defaultInt = Integer(d, w + " default");
                            break;
                        case AnimatorParameterType::Bool:
                            p.defaultBool = Bool(d, w + " default");
                            break;
                        case AnimatorParameterType::Trigger:
                            // A trigger is refused any default, even false.
                            Fail(w + ": a trigger has no default");
                    }
                }
                c->parameters.push_back(p);
                // Done after every push so that the index is in step for the duplicate check on
                // the next parameter and for the lookups made by the layers.
                c->IndexParameters();
            }
        }
        if (!j.contains("layers") || !j["layers"].is_array() || j["layers"].empty()) Fail("needs a list of layers");
        for (size_t i = 0; i < j["layers"].size(); ++i) {
            const json& lj = j["layers"][i];
            AnimatorLayer layer;
            // The name is needed before ReadLayer for its messages and full paths. Unnamed layers
            // become "Base Layer", "Layer 1", "Layer 2" by position. A value that is not an object
            // also gets such a name here, so "name" is not looked up in it.
            layer.name = lj.is_object() && lj.contains("name") ? String(lj["name"], "layer name")
                                                               : (i == 0 ? "Base Layer" : "Layer " + std::to_string(i));
            // Set before ReadLayer, so a weight in the file still overrides it.
            if (i == 0) layer.weight = 1;
            ReadLayer(*c, layer, lj, "layer \"" + layer.name + "\"");
            // Moving the layer is fine because its states and transitions hold indices, not
            // addresses.
            c->layers.push_back(std::move(layer));
        }
        return c;
    } catch (const DataError& e) {
        if (error) *error = label + ": " + e.what();
        return nullptr;
    }
}

// Reads only the JSON form. The path serves as the label, so messages from parsing begin with the
// file they concern.
std::shared_ptr<AnimatorController> LoadControllerFile(const std::string& name, std::string* error) {
    std::string file = ContentFile("anim/" + name + ".controller.json");
    std::string text;
    if (!ReadText(file, text)) {
        if (error) *error = file + ": cannot read the file";
        return nullptr;
    }
    auto c = ParseController(text, file, error);
    // Falls back to the whole requested name, with any folder part kept, unlike LoadClipFile,
    // which cuts it off.
    if (c && c->name.empty()) c->name = name;
    return c;
}
