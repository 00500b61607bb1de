// Scene and template files: reading them into a scene, writing objects back as files, and
// single fields as text (see loader.h for the file format).
// Sections, in order:
//   reading          FileLoader: objects, components, fields, deferred and required references
//   loading          LoadSceneText/File, the template store and its cache
//   writing          SaveSceneText/SaveTemplateText: fields that differ from a fresh component
//   field text       GetFieldText/SetFieldText on a live component
//   scene fallback   SceneManager builds scenes/<NAME>.json
#include "engine/assets/loader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <typeindex>
#include <unordered_map>

#include "engine/assets/fields.h"
#include "engine/assets/json_doc.h"
#include "engine/assets/json_text.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

GF_INSTALL(AssetsLoader) {
    // Behaviour's switch is a field of every behaviour in the files.
    GF_PROPERTY(Behaviour, enabled, enabled, SetEnabled);
}

// ---------------------------------------------------------------- reading

namespace {

std::string contentFile(const std::string& path) { return ContentFile(path); }

bool readText(const std::string& file, std::string& out) { return ReadTextFile(file, out); }

// Replaces each line break with a space, so a parser message that spans lines still makes a single
// line in the log or in the caller's error string.
std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Templates loaded so far, keyed by the file they came from (the content folder can change
// between runs of a test program), each with the asset path files refer to it by.
struct TemplateCache {
    // assetPath is what JsonWriter::Reference writes for a reference to this template, while the
    // map's key is the resolved file, so the two may differ. ClearTemplates destroys a root only
    // when owned is set.
    struct Entry {
        std::string assetPath;
        Ref<GameObject> root;
        bool owned = true;  // built in the template store (not handed in by AddTemplate)
    };
    std::unordered_map<std::string, Entry> loaded;
    // Files whose templates are being built right now. LoadTemplate meets a file in here again
    // only when the template places itself, directly or through another one.
    std::set<std::string> loading;
};
TemplateCache& cache() {
    static TemplateCache c;
    return c;
}

// Reads one file into a scene. Every step returns false on the first thing wrong, with
// error() set; no exceptions, which the web build does not catch.
class FileLoader final : public FieldContext {
public:
    // The label opens every error message. Paths, roots and deferred references gather in the
    // members during a build, so a loader is made for one file and then dropped.
    FileLoader(Scene& scene, std::string label) : scene_(scene), label_(std::move(label)) {}

    // Builds every object of `doc` (a scene with "objects" or one object); false with error().
    bool Build(const Json& doc, bool singleObject) {
        // A failed build takes back what it made: the roots created so far are destroyed, so the
        // scene is not left with half a file. The list is emptied too, so roots() gives no
        // pointers to them.
        if (!buildAll(doc, singleObject)) {
            for (GameObject* go : roots_)
                if (!go->destroyed()) scene_.DestroyImmediate(go);
            roots_.clear();
            return false;
        }
        return true;
    }
    const std::string& error() const { return error_; }
    const std::vector<GameObject*>& roots() const { return roots_; }

    // ---- FieldContext
    bool Fail(const std::string& what) override {
        // Returning false lets a codec fail and leave in one statement. The text only becomes an
        // error message once valueFail joins the notes.
        notes_.push_back(what);
        return false;
    }
    void DeferObject(const std::string& path, std::function<std::string(GameObject*)> bind) override {
        // The bind callback runs after the whole file is read, when objectPath_, field_ and
        // fileRoot_ have moved on to other objects. Their present values are stored with it, so
        // that the path resolves from the right root and a failure names the right field.
        deferred_.push_back({objectPath_, field_, fileRoot_, path, std::move(bind)});
    }
    const GameObject* Template(const std::string& assetPath) override {
        // Passing err keeps LoadTemplate from logging the failure itself; its text becomes part of
        // this field's note instead.
        std::string err;
        const GameObject* t = LoadTemplate(assetPath, &err);
        if (!t) Fail("template \"" + assetPath + "\" did not load (" + err + ")");
        return t;
    }

private:
    struct Deferred {
        std::string objectPath, field;
        GameObject* root;
        std::string path;
        std::function<std::string(GameObject*)> bind;
    };

    bool buildAll(const Json& doc, bool singleObject) {
        // A scene file may also be one bare object, which takes the other branch. With
        // singleObject set, a document with "objects" goes there too and is refused by
        // readObjectBody, since "objects" is not among an object's keys.
        if (doc.is_object() && doc.contains("objects") && !singleObject) {
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "objects") return fileFail("unknown key \"" + std::string(it.key()) + "\"");
            const Json& list = doc.at("objects");
            if (!list.is_array()) return fileFail("\"objects\" must be an array of objects");
            for (const Json& o : list)
                if (!readObject(o, nullptr, "", nullptr)) return false;
        } else {
            if (!doc.is_object()) return fileFail("expected an object, got " + FieldJson::Describe(doc));
            if (!readObject(doc, nullptr, "", nullptr)) return false;
        }
        // A template's required references may be filled by whoever places a copy.
        return resolveDeferred() && (singleObject || checkRequired());
    }

    bool fileFail(const std::string& what) {
        error_ = label_ + ": " + what;
        return false;
    }
    // The message reads label, object path, problem, as in "scenes/a.json: Player/Rotor2: unknown
    // key ...". objectPath_ must therefore already name the object at fault; it is empty only
    // before a root's name is known.
    bool objectFail(const std::string& what) {
        error_ = label_ + ": " + (objectPath_.empty() ? std::string("(root)") : objectPath_) + ": " + what;
        return false;
    }
    // The notes gathered while reading a value, outermost first.
    bool valueFail(const std::string& field) {
        std::string what;
        // Walks backwards because a codec that fails inside another adds its note first: notes "x"
        // and then "y" come out as "y: x". With no notes at all the message falls back to "bad
        // value".
        for (size_t i = notes_.size(); i-- > 0;) what += (what.empty() ? "" : ": ") + notes_[i];
        notes_.clear();
        return objectFail(field + ": " + (what.empty() ? "bad value" : what));
    }

    template <class V>
    bool readValue(const Json& j, const std::string& field, V& v) {
        // Notes left from an earlier value would otherwise turn up in this one's message.
        notes_.clear();
        return FieldCodec<V>::Read(j, v, *this) || valueFail(field);
    }

    bool readTransform(const Json& j, Transform* t) {
        if (!j.is_object()) return objectFail("transform: expected an object, got " + FieldJson::Describe(j));
        // Each key is applied as it is met and a missing key changes nothing, so on a template
        // copy the parts that the file leaves out keep the template's values.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string_view k = it.key();
            if (k == "position") {
                Vector3 p;
                if (!readValue(it.value(), "transform.position", p)) return false;
                t->SetLocalPosition(p);
            } else if (k == "rotation") {
                Quaternion q;
                if (!readValue(it.value(), "transform.rotation", q)) return false;
                t->SetLocalRotation(q);
            } else if (k == "scale") {
                Vector3 sc;
                if (!readValue(it.value(), "transform.scale", sc)) return false;
                t->SetLocalScale(sc);
            } else {
                return objectFail("transform: unknown key \"" + std::string(k) + "\" (position, rotation, scale)");
            }
        }
        return true;
    }

    bool readHeader(const Json& j, GameObject* go) {
        if (auto it = j.find("tag"); it != j.end())
            if (!readValue(*it, "tag", go->tag)) return false;
        if (auto it = j.find("layer"); it != j.end()) {
            // A layer is given by name or by number. A name must be known to LayerMask, which
            // answers below zero for one that is not; a number must lie in 0 to 31.
            if (it->is_string()) {
                int l = LayerMask::NameToLayer(it->get<std::string>());
                if (l < 0) return objectFail("layer: unknown layer \"" + it->get<std::string>() + "\"");
                go->layer = l;
            } else {
                long long l = 0;
                // ReadInteger is called directly here and not through readValue, so the notes have
                // to be cleared by hand.
                notes_.clear();
                if (!FieldJson::ReadInteger(*it, 0, 31, l, *this)) return valueFail("layer");
                go->layer = (int)l;
            }
        }
        if (auto it = j.find("transform"); it != j.end())
            if (!readTransform(*it, go->transform())) return false;
        return true;
    }

    GameObject* placeTemplate(const std::string& path, Transform* parent) {
        std::string err;
        const GameObject* t = LoadTemplate(path, &err);
        if (!t) {
            objectFail("template \"" + path + "\" did not load (" + err + ")");
            return nullptr;
        }
        GameObject* go = nullptr;
        if (parent) {
            go = Instantiate(t, parent, false);
        } else {
            // Instantiate places copies in the active scene unless given a parent: give it
            // one in the scene being built, then let go.
            GameObject* holder = scene_.CreateGameObject("(placing)");
            go = Instantiate(t, holder->transform(), false);
            // The copy leaves the holder before the holder is destroyed, so that it does not go
            // with its parent. Passing false, here as in Instantiate, keeps the local transform as
            // the template has it instead of adjusting it to hold a world position.
            go->transform()->SetParent(nullptr, false);
            scene_.DestroyImmediate(holder);
        }
        // The copy takes the name of the template's root. readObjectBody relies on this when the
        // file gives no name of its own, and builds the object's path from it.
        go->name = t->name;
        return go;
    }

    bool readObject(const Json& j, Transform* parent, const std::string& parentPath, GameObject* fileRoot) {
        // Reading an object overwrites both members, and its children do so again, so they are put
        // back for whatever the caller reads next.
        std::string savedPath = objectPath_;
        GameObject* savedRoot = fileRoot_;
        bool ok = readObjectBody(j, parent, parentPath, fileRoot);
        if (ok) {
            objectPath_ = savedPath;
            fileRoot_ = savedRoot;
        }
        return ok;  // on failure the path stays for the message
    }

    bool readObjectBody(const Json& j, Transform* parent, const std::string& parentPath, GameObject* fileRoot) {
        // Until the name is known, errors are reported under the parent's path. After that the
        // path is extended, so that parent "Player" and name "Rotor2" give "Player/Rotor2". A copy
        // without a name goes by its template's path until the copy exists.
        objectPath_ = parentPath;
        if (!j.is_object()) return objectFail("expected an object, got " + FieldJson::Describe(j));
        std::string name = "GameObject";
        bool named = j.contains("name");
        if (named && !readValue(j.at("name"), "name", name)) return false;
        std::string templatePath;
        bool isCopy = j.contains("template");
        if (isCopy && !readValue(j.at("template"), "template", templatePath)) return false;
        if (isCopy && !named) name = templatePath;
        objectPath_ = parentPath.empty() ? name : parentPath + "/" + name;
        // With std::less<> the set can be searched by a string_view, without building a
        // std::string for each key. The check runs before anything is created, so a misspelt key
        // stops the object before it exists.
        static const std::set<std::string, std::less<>> keys = {"name",      "tag",        "layer",    "active",
                                                                "transform", "components", "children", "template"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (!keys.count(it.key())) return objectFail("unknown key \"" + std::string(it.key()) + "\"");
        }

        GameObject* go = nullptr;
        if (isCopy) {
            go = placeTemplate(templatePath, parent);
            if (!go) return false;
            if (named)
                go->name = name;
            else
                objectPath_ = parentPath.empty() ? go->name : parentPath + "/" + go->name;
        } else {
            go = scene_.CreateGameObject(name, parent);
        }
        // An object without a parent is a root of the file. It goes into roots_ at once, before
        // its header and components are read, so that Build can destroy it if one of those fails.
        // It also becomes the object from which its own and its descendants' reference paths are
        // resolved.
        if (!parent) {
            roots_.push_back(go);
            fileRoot = go;
        }
        fileRoot_ = fileRoot;
        if (!readHeader(j, go)) return false;
        if (auto it = j.find("active"); it != j.end()) {
            bool active = true;
            if (!readValue(*it, "active", active)) return false;
            go->SetActive(active);
        }
        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) return objectFail("components: expected an array, got " + FieldJson::Describe(*it));
            for (const Json& cj : *it)
                if (!readComponent(cj, go, isCopy)) return false;
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) return objectFail("children: expected an array, got " + FieldJson::Describe(*it));
            // readObject changes objectPath_ while the children are read, so the parent's path is
            // kept in a local that each child's path starts from.
            std::string here = objectPath_;
            for (const Json& ch : *it)
                if (!readObject(ch, go->transform(), here, fileRoot)) return false;
        }
        return true;
    }

    // On a template copy, a component of a type the copy has already changes that one.
    bool readComponent(const Json& cj, GameObject* go, bool onCopy) {
        if (!cj.is_object()) return objectFail("components: expected objects, got " + FieldJson::Describe(cj));
        auto ti = cj.find("type");
        if (ti == cj.end() || !ti->is_string()) return objectFail("components: a component without a \"type\" name");
        std::string type = ti->get<std::string>();
        if (type == "Transform")
            return objectFail("Transform: the transform is set with the object's \"transform\" key");
        const ComponentType* ct = TypeRegistry::Get().Find(type);
        if (!ct) return objectFail(type + ": unknown component type");
        Component* c = nullptr;
        if (onCopy)
            for (auto& existing : go->components()) {
                // The types must match exactly: typeid gives the object's real class, so a
                // component derived from the wanted type does not count. The first match is taken,
                // so two entries of one type in the file both change the same component. Fields
                // that the entry does not name keep the template's values.
                Component* e = existing.get();
                if (!e->destroyed() && std::type_index(typeid(*e)) == ct->type) {
                    c = e;
                    break;
                }
            }
        // An object that is not a copy gets a new component for each entry, even when two entries
        // have the same type.
        if (!c) c = ct->create(*go);
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() == "type") continue;
            // Set before the read, because DeferObject stores it as the name to use if the
            // reference fails to resolve later.
            field_ = type + "." + std::string(it.key());
            const FieldDesc* f = FieldRegistry::Get().Find(*c, it.key());
            if (!f) {
                std::string known;
                // The names of the type's fields are listed in the message, so a misspelt field
                // can be put right from the error alone.
                for (auto& n : FieldRegistry::Get().FieldNames(*c)) known += (known.empty() ? "" : ", ") + n;
                return objectFail(field_ + ": unknown field" +
                                  (known.empty() ? " (this type has no fields)" : " (" + known + ")"));
            }
            notes_.clear();
            if (!f->read(*c, it.value(), *this)) return valueFail(field_);
        }
        field_.clear();
        return true;
    }

    GameObject* findInFile(GameObject* root, const std::string& path) {
        // An empty path or "." means the file root itself. SaveTemplateText depends on this, as it
        // records the root under the empty path.
        if (path.empty() || path == ".") return root;
        if (root)
            if (Transform* t = root->transform()->Find(path)) return t->gameObject();
        // A path from one of the file's roots: "Player/Rotor2".
        std::string first = path.substr(0, path.find('/'));
        // For "Player/Rotor2" the first part is "Player", and the search under that root is for
        // the rest, "Rotor2". A path without a slash equals its first part and names the root
        // itself. Where several roots share a name, one that lacks the rest of the path is passed
        // over and the next is tried.
        for (GameObject* r : roots_) {
            if (r->name != first) continue;
            if (first.size() == path.size()) return r;
            if (Transform* t = r->transform()->Find(path.substr(first.size() + 1))) return t->gameObject();
        }
        return nullptr;
    }

    bool resolveDeferred() {
        // Runs once every object exists, so a path may point to something further down in the
        // file. The callback returns an error text, and an empty one means that the reference was
        // bound.
        for (Deferred& d : deferred_) {
            objectPath_ = d.objectPath;
            GameObject* go = findInFile(d.root, d.path);
            if (!go) return objectFail(d.field + ": no object \"" + d.path + "\" in this file");
            std::string err = d.bind(go);
            if (!err.empty()) return objectFail(d.field + ": " + err);
        }
        deferred_.clear();
        return true;
    }

    // Every component built from the file, template copies included, has its required
    // references (GF_REQUIRED) set; the first one empty fails the file.
    bool checkRequired() {
        for (GameObject* root : roots_)
            if (!checkRequired(root)) return false;
        return true;
    }
    bool checkRequired(GameObject* go) {
        const FieldRegistry& fields = FieldRegistry::Get();
        for (auto& owned : go->components()) {
            const Component& c = *owned;
            if (c.destroyed()) continue;
            for (const FieldDesc* f : fields.Required(c)) {
                if (f->isSet(c)) continue;
                const ComponentType* ct = TypeRegistry::Get().Find(typeid(c));
                // objectPath_ is rebuilt from the live hierarchy, since the object may sit inside
                // a template copy and so have no entry of its own in the file being read.
                objectPath_ = pathOf(go);
                return objectFail((ct ? ct->name : std::string("?")) + "." + f->name +
                                  ": a required reference is empty");
            }
        }
        for (Transform* ch : go->transform()->children())
            if (!checkRequired(ch->gameObject())) return false;
        return true;
    }
    // "Root/Child/Grandchild" from the object's file root.
    static std::string pathOf(const GameObject* go) {
        std::string path = go->name;
        for (const Transform* p = go->transform()->parent(); p; p = p->parent())
            path = p->gameObject()->name + "/" + path;
        return path;
    }

    Scene& scene_;
    std::string label_;
    std::string error_;
    std::string objectPath_;
    std::string field_;
    GameObject* fileRoot_ = nullptr;
    std::vector<std::string> notes_;
    std::vector<Deferred> deferred_;
    std::vector<GameObject*> roots_;
};

bool parse(const std::string& text, const std::string& label, JsonDoc& doc, std::string& error) {
    std::string what;
    // The message from the parser is reduced to one line and put behind the label, the same form
    // that FileLoader's errors have.
    if (doc.Parse(text, what)) return true;
    error = label + ": " + oneLine(what);
    return false;
}

bool report(const std::string& line, std::string* error) {
    // A caller that passes a string gets the message there and nothing is logged; without one it
    // goes to the log. The result is false in both cases, so a failing function can return
    // report(...) directly.
    if (error)
        *error = line;
    else
        Log::Error(line);
    return false;
}

}  // namespace

// ---------------------------------------------------------------- loading

bool LoadSceneText(Scene& scene, const std::string& text, const std::string& label, std::string* error) {
    JsonDoc doc;
    std::string err;
    // Text that does not parse is turned away before BeginBuild, so the scene is not touched. The
    // document is a local that outlives Build, because the values the loader reads live in its
    // blocks.
    if (!parse(text, label, doc, err)) return report(err, error);
    scene.BeginBuild();
    FileLoader loader(scene, label);
    bool ok = loader.Build(doc.root(), false);
    // EndBuild runs after a failed build as well, so each BeginBuild has its partner.
    scene.EndBuild();
    return ok ? true : report(loader.error(), error);
}

bool LoadSceneFile(Scene& scene, const std::string& path, std::string* error) {
    std::string text;
    if (!readText(contentFile(path), text)) return report(path + ": cannot be read", error);
    return LoadSceneText(scene, text, path, error);
}

Scene& TemplateStore() {
    static Scene* store = [] {
        auto* s = new Scene("(templates)");  // lives as long as the program: copies refer to its assets
        s->isTemplateStore = true;
        return s;
    }();
    return *store;
}

const GameObject* LoadTemplate(const std::string& path, std::string* error) {
    TemplateCache& c = cache();
    const std::string file = contentFile(path);
    // An entry whose root is no longer set does not count as loaded: the file is read again and
    // the entry replaced.
    if (auto it = c.loaded.find(file); it != c.loaded.end() && it->second.root) return it->second.root.get();
    // If A places B and B places A, building A loads B, which asks for A while A is still in the
    // loading set. Without this test the two would go on loading each other without end.
    if (c.loading.count(file)) {
        report(path + ": the template contains itself", error);
        return nullptr;
    }
    std::string text;
    if (!readText(contentFile(path), text)) {
        report(path + ": cannot be read", error);
        return nullptr;
    }
    JsonDoc doc;
    std::string err;
    if (!parse(text, path, doc, err)) {
        report(err, error);
        return nullptr;
    }
    Scene& store = TemplateStore();
    c.loading.insert(file);
    // A template that places another one comes through here again before its own EndBuild, so
    // these pairs nest on the store.
    store.BeginBuild();
    FileLoader loader(store, path);
    bool ok = loader.Build(doc.root(), true);
    store.EndBuild();
    // Taken out on failure as well; otherwise the next attempt at this file would be reported as a
    // template that contains itself.
    c.loading.erase(file);
    if (!ok) {
        report(loader.error(), error);
        return nullptr;
    }
    // A successful build of a single object leaves exactly one root, so front() has something to
    // return.
    GameObject* root = loader.roots().front();
    c.loaded[file] = {path, root};
    return root;
}

// Replaces whatever entry the file had. With owned set to false the root still belongs to the
// caller, and ClearTemplates forgets it without destroying it.
void AddTemplate(const std::string& path, GameObject* root) { cache().loaded[contentFile(path)] = {path, root, false}; }

// Destroys the roots built in the store and empties the cache, so the next LoadTemplate reads its
// file again. Pointers that LoadTemplate returned for those roots must not be used afterwards.
void ClearTemplates() {
    TemplateCache& c = cache();
    Scene& store = TemplateStore();
    for (auto& [file, e] : c.loaded)
        if (e.root && e.owned) store.DestroyImmediate(e.root.get());
    c.loaded.clear();
}

// ---------------------------------------------------------------- writing

namespace {

// The shortest decimal text that reads back as the same float: 0.1f is written "0.1".
double tidy(double v) {
    float f = (float)v;
    // A value that no float holds exactly was not widened from one, so it is returned with all its
    // digits. NaN leaves here too, as it compares unequal to itself.
    if ((double)f != v || !std::isfinite(f)) return v;
    char buf[32];
    // 0.1f widened to double is about 0.10000000149. Six digits print it as "0.1", which reads
    // back as the same float, so the double 0.1 is returned. Nine significant digits are enough to
    // tell any two floats apart, so the loop goes no further.
    for (int prec = 6; prec <= 9; ++prec) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, f);
        if (std::strtof(buf, nullptr) == f) return std::strtod(buf, nullptr);
    }
    return v;
}

// Builds a JSON value from a field's write calls. Open containers wait on a stack, and put hands
// each finished value to the innermost one, or to result when none is open. result is therefore
// complete only after every Begin has had its End, and inside an object Key must come before each
// value.
class JsonWriter final : public FieldWriter {
public:
    explicit JsonWriter(const std::map<const GameObject*, std::string>& paths) : paths_(paths) {}
    JsonText::Json result;

    void Null() override { put(JsonText::Json()); }
    void Bool(bool v) override { put(JsonText::Json(v)); }
    void Integer(long long v) override { put(JsonText::Json(v)); }
    void Number(double v) override {
        // Whole numbers below 1e15 in size are turned into integers. That is well within long
        // long, and below the point where doubles begin to skip whole numbers, so the conversion
        // is exact.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            put(JsonText::Json((long long)v));  // 2 rather than 2.0
        else
            put(JsonText::Json(tidy(v)));
    }
    void String(const std::string& v) override { put(JsonText::Json(v)); }
    void BeginArray() override { open(JsonText::Json::array()); }
    void EndArray() override { close(); }
    void BeginObject() override { open(JsonText::Json::object()); }
    void Key(const std::string& k) override { key_ = k; }
    void EndObject() override { close(); }
    void Reference(const GameObject* go) override {
        if (!go) return Null();
        // An object within the text being written goes by its path, and the root of a loaded
        // template by its asset path. Anything else has no name that a file could use and is
        // written as null.
        auto it = paths_.find(go);
        if (it != paths_.end()) return String(it->second);
        for (auto& [file, e] : cache().loaded)
            if (e.root.get() == go) return String(e.assetPath);
        Null();
    }

private:
    void put(JsonText::Json v) {
        if (stack_.empty()) {
            result = std::move(v);
        } else if (stack_.back().is_array()) {
            stack_.back().push_back(std::move(v));
        } else {
            stack_.back()[key_] = std::move(v);
        }
    }
    void open(JsonText::Json container) {
        // The keys inside the new container will overwrite key_, so the container's own key is
        // kept until close. For Key("a"), BeginObject, Key("x"), Integer(1), EndObject, close
        // brings back "a" and stores {"x":1} under it. keys_ and stack_ grow and shrink together.
        keys_.push_back(key_);
        stack_.push_back(std::move(container));
    }
    void close() {
        JsonText::Json done = std::move(stack_.back());
        stack_.pop_back();
        key_ = keys_.back();
        keys_.pop_back();
        put(std::move(done));
    }
    // Only a reference is held, so the map has to outlive the writer.
    const std::map<const GameObject*, std::string>& paths_;
    std::vector<JsonText::Json> stack_;
    std::vector<std::string> keys_;
    std::string key_;
};

// Field values of a fresh component of each type, to leave out what a file need not say.
const JsonText::Json& defaultsOf(const ComponentType& type) {
    // Filled once per type and kept for the whole run. References to elements of a std::map stay
    // valid when others are added, so the caller may hold on to the result.
    static std::map<std::string, JsonText::Json> known;
    auto it = known.find(type.name);
    if (it != known.end()) return it->second;
    static Scene* scratch = [] {
        auto* s = new Scene("(defaults)");
        s->isTemplateStore = true;
        return s;
    }();
    // The defaults are taken from a real component, made on a temporary object in a scene of its
    // own and destroyed once its fields are written. The path map is empty because nothing in that
    // scene can be named by a file.
    GameObject* go = scratch->CreateGameObject(type.name);
    Component* c = type.create(*go);
    std::map<const GameObject*, std::string> none;
    JsonText::Json values = JsonText::Json::object();
    for (const FieldDesc* f : FieldRegistry::Get().Fields(*c)) {
        JsonWriter w(none);
        f->write(*c, w);
        values[f->name] = w.result;
    }
    scratch->DestroyImmediate(go);
    return known[type.name] = values;
}

void collectPaths(const GameObject* go, const std::string& path, std::map<const GameObject*, std::string>& out) {
    // Starting from "Player", a child is recorded as "Player/Rotor2"; starting from the empty path
    // it is just "Rotor2". Destroyed children are left out together with all that is below them.
    out.emplace(go, path);
    for (const Transform* ch : go->transform()->children()) {
        const GameObject* c = ch->gameObject();
        if (!c->destroyed()) collectPaths(c, path.empty() ? c->name : path + "/" + c->name, out);
    }
}

// Writes an object in the form that readObject takes, leaving out what equals the value of a fresh
// object. A copy of a template is written out in full, since no "template" key is produced here.
JsonText::Json objectJson(const GameObject* go, const std::map<const GameObject*, std::string>& paths) {
    JsonText::Json o = JsonText::Json::object();
    o["name"] = go->name;
    if (go->tag != "Untagged") o["tag"] = go->tag;
    if (go->layer != 0) {
        std::string n = LayerMask::LayerToName(go->layer);
        // A layer without a name is written as its number, which readHeader accepts as well.
        o["layer"] = n.empty() ? JsonText::Json(go->layer) : JsonText::Json(n);
    }
    if (!go->activeSelf()) o["active"] = false;
    const Transform* t = go->transform();
    JsonText::Json tr = JsonText::Json::object();
    std::map<const GameObject*, std::string> none;
    // Taking v by value strips const and reference from its type, so decltype(v) names the plain
    // type that FieldCodec is chosen by.
    auto value = [&](auto v) {
        JsonWriter w(none);
        FieldCodec<decltype(v)>::Write(v, w);
        return w.result;
    };
    if (t->localPosition() != Vector3::zero()) tr["position"] = value(t->localPosition());
    if (t->localRotation() != Quaternion::identity()) tr["rotation"] = value(t->localRotation());
    if (t->localScale() != Vector3::one()) tr["scale"] = value(t->localScale());
    if (!tr.empty()) o["transform"] = tr;

    JsonText::Json comps = JsonText::Json::array();
    for (auto& c : go->components()) {
        // The transform has its own key above, and readComponent refuses a component entry named
        // Transform.
        if (c.get() == t || c->destroyed()) continue;
        const Component& comp = *c;
        const ComponentType* type = TypeRegistry::Get().Find(typeid(comp));
        if (!type) {
            Log::Once(std::string("saving: component type ") + typeid(comp).name() +
                      " is not registered and is left out");
            continue;
        }
        JsonText::Json cj = JsonText::Json::object();
        cj["type"] = type->name;
        const JsonText::Json& defaults = defaultsOf(*type);
        for (const FieldDesc* f : FieldRegistry::Get().Fields(*c)) {
            JsonWriter w(paths);
            f->write(*c, w);
            auto d = defaults.find(f->name);
            // A field is written when it differs from the fresh component's value, or when the
            // defaults have no entry for it. Changing a default in code therefore also changes
            // what files saved earlier without that field will load as.
            if (d == defaults.end() || *d != w.result) cj[f->name] = w.result;
        }
        comps.push_back(cj);
    }
    if (!comps.empty()) o["components"] = comps;

    JsonText::Json kids = JsonText::Json::array();
    for (const Transform* ch : t->children())
        if (!ch->gameObject()->destroyed()) kids.push_back(objectJson(ch->gameObject(), paths));
    if (!kids.empty()) o["children"] = kids;
    return o;
}

}  // namespace

std::string SaveSceneText(const Scene& scene) {
    std::map<const GameObject*, std::string> paths;
    std::vector<GameObject*> roots = scene.rootObjects();
    // The paths of all roots are collected before any object is written, because a reference may
    // point to an object under a later root.
    for (GameObject* r : roots) collectPaths(r, r->name, paths);
    JsonText::Json doc = JsonText::Json::object();
    doc["objects"] = JsonText::Json::array();
    for (GameObject* r : roots) doc["objects"].push_back(objectJson(r, paths));
    return JsonText::Write(doc, JsonText::kSaved);
}

std::string SaveTemplateText(const GameObject* root) {
    if (!root) return "";
    std::map<const GameObject*, std::string> paths;
    // Paths start empty at the root, so references within the template do not depend on the root's
    // name and still hold when a copy is renamed.
    collectPaths(root, "", paths);
    return JsonText::Write(objectJson(root, paths), JsonText::kSaved);
}

bool WriteContentFile(const std::string& path, const std::string& text, std::string* error) {
    // Binary mode keeps line ends as "\n" on platforms whose text mode would write "\r\n", so the
    // same content gives the same bytes everywhere.
    std::ofstream out(contentFile(path), std::ios::binary | std::ios::trunc);
    if (out) out << text;
    if (!out) return report(path + ": cannot be written", error);
    return true;
}

// ---------------------------------------------------------------- field text

namespace {
// Reads a value into a live component: every object already exists, so references resolve
// at once against the component's scene.
class LiveContext final : public FieldContext {
public:
    explicit LiveContext(Component& c) : c_(c) {}
    std::vector<std::string> notes;
    bool Fail(const std::string& what) override {
        notes.push_back(what);
        return false;
    }
    void DeferObject(const std::string& path, std::function<std::string(GameObject*)> bind) override {
        // This function returns nothing, so a reference that cannot be bound shows only in notes;
        // SetFieldText has to look there as well.
        GameObject* go = find(path);
        std::string err = go ? bind(go) : "no object \"" + path + "\" in the scene";
        if (!err.empty()) Fail(err);
    }
    const GameObject* Template(const std::string& assetPath) override {
        std::string err;
        const GameObject* t = LoadTemplate(assetPath, &err);
        if (!t) Fail("template \"" + assetPath + "\" did not load (" + err + ")");
        return t;
    }
    std::string message() const {
        std::string what;
        for (size_t i = notes.size(); i-- > 0;) what += (what.empty() ? "" : ": ") + notes[i];
        return what.empty() ? "bad value" : what;
    }

private:
    GameObject* find(const std::string& path) {
        // The same search as FileLoader::findInFile, but on live objects: first below the root of
        // the component's own hierarchy, then from the scene's root objects by name.
        GameObject* root = c_.transform()->root()->gameObject();
        if (path.empty() || path == ".") return root;
        if (Transform* t = root->transform()->Find(path)) return t->gameObject();
        std::string first = path.substr(0, path.find('/'));
        for (GameObject* r : c_.gameObject()->scene()->rootObjects()) {
            if (r->name != first) continue;
            if (first.size() == path.size()) return r;
            if (Transform* t = r->transform()->Find(path.substr(first.size() + 1))) return t->gameObject();
        }
        return nullptr;
    }
    Component& c_;
};

std::string typeNameOf(const Component& c) {
    const ComponentType* t = TypeRegistry::Get().Find(typeid(c));
    return t ? t->name : std::string("(unregistered)");
}
}  // namespace

bool GetFieldText(const Component& c, const std::string& field, std::string& text, std::string* error) {
    const FieldDesc* f = FieldRegistry::Get().Find(c, field);
    if (!f) return report(typeNameOf(c) + "." + field + ": unknown field", error);
    std::map<const GameObject*, std::string> paths;
    const GameObject* root = c.transform()->root()->gameObject();
    // Paths are counted from the root of the component's hierarchy, which is also where
    // LiveContext::find begins, so a reference in this text has the form SetFieldText looks up.
    collectPaths(root, "", paths);
    JsonWriter w(paths);
    f->write(c, w);
    text = w.result.dump();
    return true;
}

bool SetFieldText(Component& c, const std::string& field, const std::string& text, std::string* error) {
    std::string label = typeNameOf(c) + "." + field;
    const FieldDesc* f = FieldRegistry::Get().Find(c, field);
    if (!f) return report(label + ": unknown field", error);
    JsonDoc doc;
    std::string what;
    if (!doc.Parse(text, what)) return report(label + ": not a value: " + text, error);
    LiveContext ctx(c);
    // read can succeed while a reference in the value failed to bind, so the notes are checked
    // even when it returns true.
    if (!f->read(c, doc.root(), ctx) || !ctx.notes.empty()) return report(label + ": " + ctx.message(), error);
    return true;
}

// ---------------------------------------------------------------- scene fallback

void InstallSceneFileLoader() {
    SceneManager::SetFallbackBuilder([](Scene& scene, const std::string& name) {
        std::string err;
        // The scene name "Level1" leads to "scenes/Level1.json". Because err is passed, the load
        // does not log by itself, and the message is logged once, on the next line.
        if (LoadSceneFile(scene, "scenes/" + name + ".json", &err)) return true;
        Log::Error(err);
        return false;
    });
}
