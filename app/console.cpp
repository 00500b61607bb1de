/*
 * Turns text lines into actions on the running game. RunConsole reads a line; Execute splits it at
 * whitespace, looks the first word up in the command table and passes the remaining words to the
 * handler, whose string becomes the reply. Handlers queue input, read or set saved values, look
 * into the active scene, or run frames through Step. The built-ins reach the running console
 * through g_current, which Execute sets for the length of a command. Queuing input runs no frame,
 * so a script sends `step` after `tap` or `key` to let the game act on it.
 */
#include "app/console.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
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
// The longest `step`: an hour of play at 60 frames a second. More is a typo, not a run.
constexpr long kMaxStep = 60L * 60 * 60;

// Any run of whitespace separates words and there is no quoting, so a name that contains a space
// can't reach a handler as one argument.
std::vector<std::string> split(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream ss(line);
    std::string w;
    while (ss >> w) out.push_back(w);
    return out;
}

// Numbers are read in full and checked against the range they are used in: a number too
// large for it is answered at once ("error: N is out of range"), never saturated.
enum class Num { Ok, NotNumber, OutOfRange };

// Base 10, and the whole string must be consumed: "12" is Ok, while "12a" and "1.5" stop early and
// are NotNumber. The default bounds are those of a 32-bit int, so callers may cast the result to
// int. v is written even when the answer is OutOfRange.
Num parseLong(const std::string& s, long& v, long lo = INT32_MIN, long hi = INT32_MAX) {
    if (s.empty()) return Num::NotNumber;
    char* end = nullptr;
    // strtol sets errno on overflow but doesn't clear it on success, so a stale ERANGE would turn
    // a good number into OutOfRange.
    errno = 0;
    v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0') return Num::NotNumber;
    return errno == ERANGE || v < lo || v > hi ? Num::OutOfRange : Num::Ok;
}

// Parses as double and narrows last, which keeps overflow apart from bad text: 1e39 fits a double
// but exceeds the largest float, 1e400 comes back infinite with ERANGE, and both are OutOfRange. v
// is written only on Ok.
Num parseFloat(const std::string& s, float& v) {
    if (s.empty()) return Num::NotNumber;
    char* end = nullptr;
    errno = 0;
    double d = std::strtod(s.c_str(), &end);
    if (*end != '\0' || std::isnan(d)) return Num::NotNumber;
    if (std::isinf(d) && errno != ERANGE) return Num::NotNumber;  // "inf" written out
    if (errno == ERANGE && std::fabs(d) < 1) d = 0;               // below the smallest: zero
    if (!std::isfinite(d) || std::fabs(d) > (double)std::numeric_limits<float>::max()) return Num::OutOfRange;
    v = (float)d;
    return Num::Ok;
}

std::string outOfRange(const std::string& s) { return "error: " + s + " is out of range"; }

// The reply for a number that did not parse: out of range, or the usage line.
std::string numberError(Num r, const std::string& s, const std::string& otherwise) {
    return r == Num::OutOfRange ? outOfRange(s) : otherwise;
}

// The spelling picks the kind: "5" becomes Int, "5.0" and "1e3" fail as integers and become Float.
// The kind matters to the operation that receives the argument, so the order of the attempts must
// stay.
Num parseArg(const std::string& s, CallArg& a) {
    long l;
    float f;
    if (s == "true" || s == "false") {
        a.kind = CallArg::Bool;
        a.b = s == "true";
        return Num::Ok;
    }
    Num r = parseLong(s, l);
    if (r == Num::Ok) {
        a.kind = CallArg::Int;
        a.i = (int)l;
        return r;
    }
    // Without this return, 3000000000 would go on to parseFloat and arrive as a Float instead of
    // being refused as too large an integer.
    if (r == Num::OutOfRange) return r;
    r = parseFloat(s, f);
    if (r == Num::Ok) {
        a.kind = CallArg::Float;
        a.f = f;
    }
    return r;
}

// A disabled component still counts, as long as its object is active, so `get` and `pos` can look
// at one that is switched off. The first match in the scene's object order wins.
Component* firstOfType(const ComponentType& type) {
    for (GameObject* go : SceneManager::GetActiveScene().objects()) {
        if (!go->activeInHierarchy()) continue;
        for (auto& c : go->components())
            if (!c->destroyed() && type.isInstance(*c)) return c.get();
    }
    return nullptr;
}

// The stricter search behind `call`: a disabled component is passed over and the search goes on,
// so the operation lands on a later enabled one if there is one.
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
    // Grows by one word per value through put(). Brackets add nothing, so a list of 1, 2 and 3
    // reads "1 2 3". An empty list or string leaves this empty, which `get` answers as "none".
    std::string out;
    void Null() override { put("none"); }
    void Bool(bool v) override { put(v ? "true" : "false"); }
    void Integer(long long v) override { put(std::to_string(v)); }
    // Narrowed to float first, so a float field holding 0.1 prints as 0.1 and not with the extra
    // digits its double form carries.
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

// Every command, built-in or added by a feature, is one entry of one table: name ->
// handler(arguments after the name) returning the reply line.
namespace {
using Args = std::vector<std::string>;
Console* g_current = nullptr;  // the console running the command (the built-ins act on it)
using WordCall = std::function<std::string(Component&, const Args&)>;
// Keyed by the full "Type.Operation". The map is built on first use, so a handler can be
// registered without depending on the order in which source files are initialised.
std::map<std::string, WordCall>& wordCalls() {
    static std::map<std::string, WordCall> m;
    return m;
}
}  // namespace

// Kept outside the unnamed namespace because the friend declaration in console.h names this struct
// at global scope; moved inside, it would be another type and lose access to started_ and quit_.
struct ConsoleBuiltIns {
    static std::string step(const Args& a) {
        long n;
        if (a.size() != 1) return "error: usage: step N";
        // Zero is accepted: `step 0` runs no frame but still loads the first scene if nothing has
        // been loaded yet. The upper bound works out at 216000 frames.
        Num r = parseLong(a[0], n, 0, kMaxStep);
        if (r != Num::Ok) return numberError(r, a[0], "error: usage: step N");
        g_current->Step(n);
        return "ok";
    }
    // cmd is captured by value because the handler stays in the command table after this call has
    // returned. Both coordinates are parsed before anything is queued, so a bad Y doesn't leave a
    // press behind.
    static Handler pointer(const std::string& cmd) {
        return [cmd](const Args& a) -> std::string {
            const std::string usage = "error: usage: " + cmd + " X Y";
            float xy[2];
            if (a.size() != 2) return usage;
            for (int i = 0; i < 2; ++i)
                if (Num r = parseFloat(a[i], xy[i]); r != Num::Ok) return numberError(r, a[i], usage);
            if (cmd == "move") {
                Input::QueuePointerMove(xy[0], xy[1]);
            } else {
                Input::QueuePointerDown(0, xy[0], xy[1]);
                // The release is queued right behind the press with no frame run between them,
                // whereas `down` leaves pointer 0 held until an `up`.
                if (cmd == "tap") Input::QueuePointerUp(0);
            }
            return "ok";
        };
    }
    static std::string up(const Args& a) {
        if (!a.empty()) return "error: usage: up";
        Input::QueuePointerUp(0);
        return "ok";
    }
    static std::string key(const Args& a) {
        if (a.size() != 1) return "error: usage: key NAME";
        KeyCode k = Input::KeyFromName(a[0]);
        if (k == KeyCode::None) return "error: unknown key " + a[0];
        Input::QueueKey(k, true);
        Input::QueueKey(k, false);
        return "ok";
    }
    static std::string prefs(const Args& a) {
        if (a.size() == 2 && (a[0] == "int" || a[0] == "float")) {
            const std::string& key = a[1];
            // An absent key answers "none" and not a default, so a stored 0 can be told from a key
            // that was never set.
            if (a[0] == "int") return PlayerPrefs::HasInt(key) ? NumberText(PlayerPrefs::GetInt(key)) : "none";
            return PlayerPrefs::HasFloat(key) ? ShortestFloatText(PlayerPrefs::GetFloat(key)) : "none";
        }
        if (a.size() == 4 && a[0] == "set" && (a[1] == "int" || a[1] == "float")) {
            bool kept;
            if (a[1] == "int") {
                long v;
                Num r = parseLong(a[3], v);
                if (r != Num::Ok) return numberError(r, a[3], "error: not an integer: " + a[3]);
                kept = PlayerPrefs::SetInt(a[2], (int)v);
            } else {
                float v;
                Num r = parseFloat(a[3], v);
                if (r != Num::Ok) return numberError(r, a[3], "error: not a number: " + a[3]);
                kept = PlayerPrefs::SetFloat(a[2], v);
            }
            return kept ? "ok" : "error: not saved: " + PlayerPrefs::Trouble();
        }
        return "error: usage: prefs int|float KEY, prefs set int|float KEY VALUE";
    }
    static std::string scene(const Args& a) {
        if (!a.empty()) return "error: usage: scene";
        return SceneManager::GetActiveScene().name();
    }
    static std::string load(const Args& a) {
        if (a.size() != 1) return "error: usage: load NAME";
        // Tested before started_ changes, so a misspelt name leaves the first scene still to be
        // loaded by the next `step`.
        if (!SceneManager::HasScene(a[0])) return "error: no scene " + a[0];
        g_current->started_ = true;  // an explicit load replaces the first scene
        SceneManager::LoadScene(a[0]);
        return "ok";
    }
    static std::string call(const Args& a) {
        const std::string usage = "error: usage: call Component.Operation [ARG]";
        // Word calls are tried first, on the full name, so a registered one hides an operation of
        // the same name on the type. The limit of one argument applies only to the ordinary
        // operations below.
        if (!a.empty())
            if (auto w = wordCalls().find(a[0]); w != wordCalls().end()) {
                const ComponentType* type = TypeRegistry::Get().Find(a[0].substr(0, a[0].find('.')));
                Component* c = type ? firstEnabled(*type) : nullptr;
                if (!c) return "error: no enabled " + a[0].substr(0, a[0].find('.')) + " in the scene";
                return w->second(*c, Args(a.begin() + 1, a.end()));
            }
        if (a.empty() || a.size() > 2) return usage;
        size_t dot = a[0].find('.');
        if (dot == std::string::npos) return usage;
        std::string typeName = a[0].substr(0, dot), op = a[0].substr(dot + 1);
        const ComponentType* type = TypeRegistry::Get().Find(typeName);
        if (!type) return "error: unknown component " + typeName;
        auto it = type->operations.find(op);
        if (it == type->operations.end()) return "error: " + typeName + " has no operation " + op;
        CallArg arg;
        // Parsed before the scene is searched, so a bad argument is reported even if no component
        // is there. With no argument given, the operation receives a default CallArg.
        if (a.size() == 2)
            if (Num r = parseArg(a[1], arg); r != Num::Ok) return numberError(r, a[1], "error: bad argument " + a[1]);
        Component* c = firstEnabled(*type);
        if (!c) return "error: no enabled " + typeName + " in the scene";
        it->second(*c, arg);
        return "ok";
    }
    static std::string exists(const Args& a) {
        if (a.size() != 1) return "error: usage: exists NAME";
        return SceneManager::GetActiveScene().Find(a[0]) ? "true" : "false";
    }
    static std::string get(const Args& a) {
        if (a.size() != 1) return "error: usage: get Component.field";
        size_t dot = a[0].find('.');
        if (dot == std::string::npos) return "error: usage: get Component.field";
        std::string typeName = a[0].substr(0, dot), field = a[0].substr(dot + 1);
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
    static std::string pos(const Args& a) {
        if (a.size() != 1) return "error: usage: pos NAME";
        Transform* t = nullptr;
        // An object's name takes precedence; the word is tried as a component type only if the
        // scene finds no such object.
        if (GameObject* go = SceneManager::GetActiveScene().Find(a[0])) {
            t = go->transform();
        } else if (const ComponentType* type = TypeRegistry::Get().Find(a[0])) {
            if (Component* c = firstOfType(*type)) t = c->transform();
        }
        if (!t) return "error: no active object or component " + a[0];
        Vector3 p = t->position();
        return ShortestFloatText(p.x) + " " + ShortestFloatText(p.y) + " " + ShortestFloatText(p.z);
    }
    static std::string time(const Args& a) {
        if (!a.empty()) return "error: usage: time";
        return "scale " + ShortestFloatText(Time::timeScale) + " frame " + std::to_string(Time::frameCount);
    }
    static std::string quit(const Args&) {
        // Only raises the flag: RunConsole still writes this "ok" and then leaves its loop.
        g_current->quit_ = true;
        return "ok";
    }
    static std::map<std::string, Handler> table() {
        return {{"step", step},
                {"down", pointer("down")},
                {"move", pointer("move")},
                {"tap", pointer("tap")},
                {"up", up},
                {"key", key},
                {"prefs", prefs},
                {"scene", scene},
                {"load", load},
                {"call", call},
                {"exists", exists},
                {"get", get},
                {"pos", pos},
                {"time", time},
                {"quit", quit}};
    }
};

namespace {
// The built-ins are in the map before AddCommand can write to it, so a feature that adds an
// existing name replaces the built-in.
std::map<std::string, Handler>& commands() {
    static std::map<std::string, Handler> m = ConsoleBuiltIns::table();
    return m;
}
}  // namespace

void Console::AddCommand(const std::string& name, Handler fn) { commands()[name] = std::move(fn); }
void Console::AddWordCall(const std::string& typeDotOperation, WordCall fn) {
    wordCalls()[typeDotOperation] = std::move(fn);
}

void Console::Step(long n) {
    if (!started_) {
        started_ = true;
        SceneManager::LoadSceneNow(opts_.scene);
    }
    // Each frame advances by a fixed 1/60 s whatever the real clock says, so `step 60` is one
    // second of frame time. A quit request ends the run early, and `step` still replies "ok".
    for (long i = 0; i < n && !Engine::quitRequested(); ++i) Engine::Frame(1.0f / 60.0f);
}

std::string Console::Execute(const std::string& line) {
    std::vector<std::string> a = split(line);
    if (a.empty()) return "error: empty command";
    auto it = commands().find(a[0]);
    if (it == commands().end()) return "error: unknown command " + a[0];
    // Restored after the handler, so a command that executes another line, even on a second
    // console, gets its own console back.
    Console* outer = g_current;
    g_current = this;
    std::string reply = it->second(Args(a.begin() + 1, a.end()));
    g_current = outer;
    return reply;
}

int RunConsole(const AppOptions& o, std::istream& in, std::ostream& out) {
    Console console(o);
    std::string line;
    // Both quit flags are tested before getline, so a line isn't taken from the input and then
    // left unanswered.
    while (!console.quit() && !Engine::quitRequested() && std::getline(in, line)) {
        // Input with Windows line ends leaves a '\r' behind, which is dropped here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A blank line is answered too, with an error, which keeps replies and input lines in
        // step. The flush lets a program driving the console through a pipe read the reply before
        // it sends more.
        out << console.Execute(line) << '\n' << std::flush;
    }
    return 0;
}
