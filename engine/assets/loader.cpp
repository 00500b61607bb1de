#include "engine/assets/loader.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <unordered_map>

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

// Behaviour's switch is a field of every behaviour in the files.
GF_PROPERTY(Behaviour, enabled, enabled, SetEnabled);

namespace {

std::string contentFile(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return Application::contentPath + "/" + path;
}

bool readText(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string oneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r') c = ' ';
    return s;
}

// Templates loaded so far, by asset path; a path being loaded maps to an empty Ref.
struct TemplateCache {
    std::unordered_map<std::string, Ref<GameObject>> loaded;
    std::set<std::string> loading;
};
TemplateCache& cache() {
    static TemplateCache c;
    return c;
}

// The first thing wrong with a value while it is read.
struct Failure : std::exception {};

class FileLoader final : public FieldContext {
public:
    FileLoader(Scene& scene, std::string label) : scene_(scene), label_(std::move(label)) {}

    // Builds every object of `doc` (a scene with "objects" or one object); false with error().
    bool Build(const Json& doc, bool singleObject) {
        try {
            if (doc.is_object() && doc.contains("objects") && !singleObject) {
                const Json& list = doc["objects"];
                for (auto it = doc.begin(); it != doc.end(); ++it)
                    if (it.key() != "objects") fileFail("unknown key \"" + it.key() + "\"");
                if (!list.is_array()) fileFail("\"objects\" must be an array of objects");
                for (const Json& o : list) readObject(o, nullptr, "", nullptr);
            } else {
                if (!doc.is_object()) fileFail("expected an object, got " + FieldJson::Describe(doc));
                readObject(doc, nullptr, "", nullptr);
            }
            resolveDeferred();
        } catch (const Failure&) {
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
        notes_.push_back(what);
        return false;
    }
    void DeferObject(const std::string& path, std::function<std::string(GameObject*)> bind) override {
        deferred_.push_back({objectPath_, field_, fileRoot_, path, std::move(bind)});
    }
    const GameObject* Template(const std::string& assetPath) override {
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

    [[noreturn]] void fileFail(const std::string& what) {
        error_ = label_ + ": " + what;
        throw Failure{};
    }
    [[noreturn]] void objectFail(const std::string& what) {
        error_ = label_ + ": " + (objectPath_.empty() ? std::string("(root)") : objectPath_) + ": " + what;
        throw Failure{};
    }
    // The notes gathered while reading a value, outermost first.
    [[noreturn]] void valueFail(const std::string& field) {
        std::string what;
        for (size_t i = notes_.size(); i-- > 0;) what += (what.empty() ? "" : ": ") + notes_[i];
        notes_.clear();
        objectFail(field + ": " + (what.empty() ? "bad value" : what));
    }

    template <class V> V readValue(const Json& j, const std::string& field) {
        V v{};
        if (!FieldCodec<V>::Read(j, v, *this)) valueFail(field);
        return v;
    }

    void readTransform(const Json& j, Transform* t, bool isTemplateCopy) {
        if (!j.is_object()) objectFail("transform: expected an object, got " + FieldJson::Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& k = it.key();
            if (k == "position")
                t->SetLocalPosition(readValue<Vector3>(it.value(), "transform.position"));
            else if (k == "rotation")
                t->SetLocalRotation(readValue<Quaternion>(it.value(), "transform.rotation"));
            else if (k == "scale")
                t->SetLocalScale(readValue<Vector3>(it.value(), "transform.scale"));
            else
                objectFail("transform: unknown key \"" + k + "\" (position, rotation, scale)");
        }
        (void)isTemplateCopy;
    }

    void readHeader(const Json& j, GameObject* go) {
        if (auto it = j.find("tag"); it != j.end()) go->tag = readValue<std::string>(*it, "tag");
        if (auto it = j.find("layer"); it != j.end()) {
            if (it->is_string()) {
                int l = LayerMask::NameToLayer(it->get<std::string>());
                if (l < 0) objectFail("layer: unknown layer \"" + it->get<std::string>() + "\"");
                go->layer = l;
            } else {
                long long l = 0;
                if (!FieldJson::ReadInteger(*it, 0, 31, l, *this)) valueFail("layer");
                go->layer = (int)l;
            }
        }
        if (auto it = j.find("transform"); it != j.end()) readTransform(*it, go->transform(), false);
    }

    GameObject* placeTemplate(const Json& j, Transform* parent) {
        std::string path = readValue<std::string>(j["template"], "template");
        std::string err;
        const GameObject* t = LoadTemplate(path, &err);
        if (!t) objectFail("template \"" + path + "\" did not load (" + err + ")");
        GameObject* go = nullptr;
        if (parent) {
            go = Instantiate(t, parent, false);
        } else {
            // Instantiate places copies in the active scene unless given a parent: give it
            // one in the scene being built, then let go.
            GameObject* holder = scene_.CreateGameObject("(placing)");
            go = Instantiate(t, holder->transform(), false);
            go->transform()->SetParent(nullptr, false);
            scene_.DestroyImmediate(holder);
        }
        go->name = t->name;
        return go;
    }

    void readObject(const Json& j, Transform* parent, const std::string& parentPath, GameObject* fileRoot) {
        std::string savedPath = objectPath_;
        if (!j.is_object()) {
            objectPath_ = parentPath;
            objectFail("expected an object, got " + FieldJson::Describe(j));
        }
        std::string name = "GameObject";
        if (auto it = j.find("name"); it != j.end()) {
            objectPath_ = parentPath;
            name = readValue<std::string>(*it, "name");
        }
        bool isCopy = j.contains("template");
        if (isCopy && !j.contains("name")) {
            // Named after the template's root; known once it is loaded.
            name.clear();
        }
        objectPath_ = parentPath.empty() ? name : parentPath + "/" + name;
        for (auto it = j.begin(); it != j.end(); ++it) {
            static const std::set<std::string> keys = {"name",      "tag",        "layer",   "active",
                                                       "transform", "components", "children"};
            if (!keys.count(it.key()) && !(it.key() == "template"))
                objectFail("unknown key \"" + it.key() + "\"");
            if (isCopy && it.key() == "components")
                objectFail("components: a template copy takes the template's components");
        }

        GameObject* go = nullptr;
        if (isCopy) {
            go = placeTemplate(j, parent);
            if (j.contains("name"))
                go->name = name;
            else
                objectPath_ = parentPath.empty() ? go->name : parentPath + "/" + go->name;
        } else {
            go = scene_.CreateGameObject(name, parent);
        }
        if (!parent) {
            roots_.push_back(go);
            fileRoot = go;
        }
        GameObject* savedRoot = fileRoot_;
        fileRoot_ = fileRoot;
        readHeader(j, go);
        if (auto it = j.find("active"); it != j.end()) go->SetActive(readValue<bool>(*it, "active"));

        if (auto it = j.find("components"); it != j.end()) {
            if (!it->is_array()) objectFail("components: expected an array, got " + FieldJson::Describe(*it));
            for (const Json& cj : *it) readComponent(cj, go);
        }
        if (auto it = j.find("children"); it != j.end()) {
            if (!it->is_array()) objectFail("children: expected an array, got " + FieldJson::Describe(*it));
            std::string here = objectPath_;
            for (const Json& ch : *it) readObject(ch, go->transform(), here, fileRoot);
        }
        fileRoot_ = savedRoot;
        objectPath_ = savedPath;
    }

    void readComponent(const Json& cj, GameObject* go) {
        if (!cj.is_object()) objectFail("components: expected objects, got " + FieldJson::Describe(cj));
        auto ti = cj.find("type");
        if (ti == cj.end() || !ti->is_string()) objectFail("components: a component without a \"type\" name");
        std::string type = ti->get<std::string>();
        if (type == "Transform") objectFail("Transform: the transform is set with the object's \"transform\" key");
        const ComponentType* ct = TypeRegistry::Get().Find(type);
        if (!ct) objectFail(type + ": unknown component type");
        Component* c = ct->create(*go);
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() == "type") continue;
            field_ = type + "." + it.key();
            const FieldDesc* f = FieldRegistry::Get().Find(*c, it.key());
            if (!f) {
                std::string known;
                for (auto& n : FieldRegistry::Get().FieldNames(*c)) known += (known.empty() ? "" : ", ") + n;
                objectFail(field_ + ": unknown field" + (known.empty() ? " (this type has no fields)" : " (" + known + ")"));
            }
            notes_.clear();
            if (!f->read(*c, it.value(), *this)) valueFail(field_);
        }
        field_.clear();
    }

    GameObject* findInFile(GameObject* root, const std::string& path) {
        if (path.empty() || path == ".") return root;
        if (root)
            if (Transform* t = root->transform()->Find(path)) return t->gameObject();
        // A path from one of the file's roots: "Player/Rotor2".
        std::string first = path.substr(0, path.find('/'));
        for (GameObject* r : roots_) {
            if (r->name != first) continue;
            if (first.size() == path.size()) return r;
            if (Transform* t = r->transform()->Find(path.substr(first.size() + 1))) return t->gameObject();
        }
        return nullptr;
    }

    void resolveDeferred() {
        for (Deferred& d : deferred_) {
            objectPath_ = d.objectPath;
            GameObject* go = findInFile(d.root, d.path);
            if (!go) objectFail(d.field + ": no object \"" + d.path + "\" in this file");
            std::string err = d.bind(go);
            if (!err.empty()) objectFail(d.field + ": " + err);
        }
        deferred_.clear();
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

bool parse(const std::string& text, const std::string& label, Json& doc, std::string& error) {
    try {
        doc = Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        std::string what = e.what();
        if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
            what = what.substr(p + 2);
        error = label + ": " + oneLine(what);
        return false;
    }
    return true;
}

bool report(const std::string& line, std::string* error) {
    if (error)
        *error = line;
    else
        Log::Error(line);
    return false;
}

}  // namespace

bool LoadSceneText(Scene& scene, const std::string& text, const std::string& label, std::string* error) {
    Json doc;
    std::string err;
    if (!parse(text, label, doc, err)) return report(err, error);
    scene.BeginBuild();
    FileLoader loader(scene, label);
    bool ok = loader.Build(doc, false);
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
    if (auto it = c.loaded.find(path); it != c.loaded.end() && it->second) return it->second.get();
    if (c.loading.count(path)) {
        report(path + ": the template contains itself", error);
        return nullptr;
    }
    std::string text;
    if (!readText(contentFile(path), text)) {
        report(path + ": cannot be read", error);
        return nullptr;
    }
    Json doc;
    std::string err;
    if (!parse(text, path, doc, err)) {
        report(err, error);
        return nullptr;
    }
    Scene& store = TemplateStore();
    c.loading.insert(path);
    store.BeginBuild();
    FileLoader loader(store, path);
    bool ok = loader.Build(doc, true);
    store.EndBuild();
    c.loading.erase(path);
    if (!ok) {
        report(loader.error(), error);
        return nullptr;
    }
    GameObject* root = loader.roots().front();
    c.loaded[path] = root;
    return root;
}

void ClearTemplates() {
    TemplateCache& c = cache();
    Scene& store = TemplateStore();
    for (auto& [p, r] : c.loaded)
        if (r) store.DestroyImmediate(r.get());
    c.loaded.clear();
}

void InstallSceneFileLoader() {
    SceneManager::SetFallbackBuilder([](Scene& scene, const std::string& name) {
        std::string err;
        if (LoadSceneFile(scene, "scenes/" + name + ".json", &err)) return true;
        Log::Error(err);
        return false;
    });
}

[[maybe_unused]] static const bool gfSceneFiles = [] {
    InstallSceneFileLoader();
    return true;
}();
