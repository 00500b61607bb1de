#include "app/console.h"

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/numtext.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"

namespace {
using Handler = std::function<std::string(const std::vector<std::string>&)>;
std::map<std::string, Handler>& extraCommands() {
    static std::map<std::string, Handler> m;
    return m;
}

std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream ss(line);
    std::string w;
    while (ss >> w) out.push_back(w);
    return out;
}

bool parseLong(const std::string& s, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == '\0';
}
bool parseFloat(const std::string& s, float& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    return *end == '\0' && std::isfinite(v);
}

bool parseArg(const std::string& s, CallArg& a) {
    long l;
    float f;
    if (s == "true" || s == "false") {
        a.kind = CallArg::Bool;
        a.b = s == "true";
    } else if (parseLong(s, l)) {
        a.kind = CallArg::Int;
        a.i = (int)l;
    } else if (parseFloat(s, f)) {
        a.kind = CallArg::Float;
        a.f = f;
    } else {
        return false;
    }
    return true;
}

Component* firstOfType(const ComponentType& type) {
    for (GameObject* go : SceneManager::GetActiveScene().objects()) {
        if (!go->activeInHierarchy()) continue;
        for (auto& c : go->components())
            if (!c->destroyed() && type.isInstance(*c)) return c.get();
    }
    return nullptr;
}

Component* firstEnabled(const ComponentType& type) {
    for (GameObject* go : SceneManager::GetActiveScene().objects()) {
        if (!go->activeInHierarchy()) continue;
        for (auto& c : go->components()) {
            if (c->destroyed() || !type.isInstance(*c)) continue;
            if (!c->isEnabledFlag()) continue;
            return c.get();
        }
    }
    return nullptr;
}
// Writes a field's value the way the console answers: numbers as shortest round-trip text,
// vectors and lists as space-separated numbers, an empty reference as "none".
class TextWriter : public FieldWriter {
public:
    std::string out;
    void Null() override { put("none"); }
    void Bool(bool v) override { put(v ? "true" : "false"); }
    void Integer(long long v) override { put(std::to_string(v)); }
    void Number(double v) override { put(ShortestFloatText((float)v)); }
    void String(const std::string& v) override { put(v); }
    void BeginArray() override {}
    void EndArray() override {}
    void BeginObject() override {}
    void Key(const std::string& k) override { put(k + ":"); }
    void EndObject() override {}
    void Reference(const GameObject* go) override { put(go ? go->name : "none"); }

private:
    void put(const std::string& t) {
        if (!out.empty()) out += ' ';
        out += t;
    }
};
}  // namespace

void Console::AddCommand(const std::string& name, Handler fn) { extraCommands()[name] = std::move(fn); }

void Console::Step(long n) {
    if (!started_) {
        started_ = true;
        SceneManager::LoadSceneNow(opts_.scene);
    }
    for (long i = 0; i < n && !Engine::quitRequested(); ++i) Engine::Frame(1.0f / 60.0f);
}

std::string Console::Execute(const std::string& line) {
    std::vector<std::string> a = split(line);
    if (a.empty()) return "error: empty command";
    const std::string& cmd = a[0];
    auto want = [&](size_t n) { return a.size() == n; };

    if (cmd == "step") {
        long n;
        if (!want(2) || !parseLong(a[1], n) || n < 0) return "error: usage: step N";
        Step(n);
        return "ok";
    }
    if (cmd == "down" || cmd == "move" || cmd == "tap") {
        float x, y;
        if (!want(3) || !parseFloat(a[1], x) || !parseFloat(a[2], y)) return "error: usage: " + cmd + " X Y";
        if (cmd == "move") {
            Input::QueuePointerMove(x, y);
        } else {
            Input::QueuePointerDown(0, x, y);
            if (cmd == "tap") Input::QueuePointerUp(0);
        }
        return "ok";
    }
    if (cmd == "up") {
        if (!want(1)) return "error: usage: up";
        Input::QueuePointerUp(0);
        return "ok";
    }
    if (cmd == "key") {
        if (!want(2)) return "error: usage: key NAME";
        KeyCode k = Input::KeyFromName(a[1]);
        if (k == KeyCode::None) return "error: unknown key " + a[1];
        Input::QueueKey(k, true);
        Input::QueueKey(k, false);
        return "ok";
    }
    if (cmd == "prefs") {
        if (a.size() == 3 && (a[1] == "int" || a[1] == "float")) {
            const std::string& key = a[2];
            if (a[1] == "int") return PlayerPrefs::HasInt(key) ? NumberText(PlayerPrefs::GetInt(key)) : "none";
            return PlayerPrefs::HasFloat(key) ? ShortestFloatText(PlayerPrefs::GetFloat(key)) : "none";
        }
        if (a.size() == 5 && a[1] == "set" && (a[2] == "int" || a[2] == "float")) {
            if (a[2] == "int") {
                long v;
                if (!parseLong(a[4], v) || v < INT32_MIN || v > INT32_MAX) return "error: not an integer: " + a[4];
                if (!PlayerPrefs::SetInt(a[3], (int)v)) return "error: not saved: " + PlayerPrefs::Trouble();
            } else {
                float v;
                if (!parseFloat(a[4], v)) return "error: not a number: " + a[4];
                if (!PlayerPrefs::SetFloat(a[3], v)) return "error: not saved: " + PlayerPrefs::Trouble();
            }
            return "ok";
        }
        return "error: usage: prefs int|float KEY, prefs set int|float KEY VALUE";
    }
    if (cmd == "scene") {
        if (!want(1)) return "error: usage: scene";
        return SceneManager::GetActiveScene().name();
    }
    if (cmd == "load") {
        if (!want(2)) return "error: usage: load NAME";
        if (!SceneManager::HasScene(a[1])) return "error: no scene " + a[1];
        started_ = true;  // an explicit load replaces the first scene
        SceneManager::LoadScene(a[1]);
        return "ok";
    }
    if (cmd == "call") {
        if (a.size() < 2 || a.size() > 3) return "error: usage: call Component.Operation [ARG]";
        size_t dot = a[1].find('.');
        if (dot == std::string::npos) return "error: usage: call Component.Operation [ARG]";
        std::string typeName = a[1].substr(0, dot), op = a[1].substr(dot + 1);
        const ComponentType* type = TypeRegistry::Get().Find(typeName);
        if (!type) return "error: unknown component " + typeName;
        auto it = type->operations.find(op);
        if (it == type->operations.end()) return "error: " + typeName + " has no operation " + op;
        CallArg arg;
        if (a.size() == 3 && !parseArg(a[2], arg)) return "error: bad argument " + a[2];
        Component* c = firstEnabled(*type);
        if (!c) return "error: no enabled " + typeName + " in the scene";
        it->second(*c, arg);
        return "ok";
    }
    if (cmd == "exists") {
        if (!want(2)) return "error: usage: exists NAME";
        return SceneManager::GetActiveScene().Find(a[1]) ? "true" : "false";
    }
    if (cmd == "get") {
        if (!want(2)) return "error: usage: get Component.field";
        size_t dot = a[1].find('.');
        if (dot == std::string::npos) return "error: usage: get Component.field";
        std::string typeName = a[1].substr(0, dot), field = a[1].substr(dot + 1);
        const ComponentType* type = TypeRegistry::Get().Find(typeName);
        if (!type) return "error: unknown component " + typeName;
        Component* c = firstOfType(*type);
        if (!c) return "error: no " + typeName + " in the scene";
        const FieldDesc* f = FieldRegistry::Get().Find(*c, field);
        if (!f || !f->write) return "error: " + typeName + " has no field " + field;
        TextWriter w;
        f->write(*c, w);
        return w.out.empty() ? "none" : w.out;
    }
    if (cmd == "pos") {
        if (!want(2)) return "error: usage: pos NAME";
        Transform* t = nullptr;
        if (GameObject* go = SceneManager::GetActiveScene().Find(a[1])) {
            t = go->transform();
        } else if (const ComponentType* type = TypeRegistry::Get().Find(a[1])) {
            if (Component* c = firstOfType(*type)) t = c->transform();
        }
        if (!t) return "error: no active object or component " + a[1];
        Vector3 p = t->position();
        return ShortestFloatText(p.x) + " " + ShortestFloatText(p.y) + " " + ShortestFloatText(p.z);
    }
    if (cmd == "time") {
        if (!want(1)) return "error: usage: time";
        return "scale " + ShortestFloatText(Time::timeScale) + " frame " + std::to_string(Time::frameCount);
    }
    if (cmd == "quit") {
        quit_ = true;
        return "ok";
    }
    auto it = extraCommands().find(cmd);
    if (it != extraCommands().end()) return it->second(std::vector<std::string>(a.begin() + 1, a.end()));
    return "error: unknown command " + cmd;
}

int RunConsole(const AppOptions& o, std::istream& in, std::ostream& out) {
    Console console(o);
    std::string line;
    while (!console.quit() && !Engine::quitRequested() && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out << console.Execute(line) << '\n' << std::flush;
    }
    return 0;
}
