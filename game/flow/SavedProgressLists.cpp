// The city's first-launch lists read from its scene file as data, for a first start that does
// not go to the city: the objects are walked as the loader builds them (template copies and
// the changes a copy makes, objects under inactive parents too, in build order), but only the
// four kinds of component the set-up reads are made, on scratch objects that never wake, and
// only the fields it reads are set (with the fields' own readers). No object of the city is
// built and no model, mesh, sound or picture is made; the files' documents go at the end.
#include <memory>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assets/fields.h"
#include "engine/assets/json_doc.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/registry.h"
#include "game/city/Construction.h"
#include "game/city/Timer.h"
#include "game/city/Upgrades.h"
#include "game/flow/SavedProgress.h"
#include "game/menu/MenuManager.h"

namespace SavedProgress {
namespace {

const char* const kCityFile = "scenes/MENUCITY.json";

// The fields the set-up reads, by component class.
struct WantedType {
    std::type_index type;
    std::set<std::string, std::less<>> fields;
};
const std::vector<WantedType>& wantedTypes() {
    static const std::vector<WantedType> w = {
        {typeid(Upgrades), {"upgrades"}},
        {typeid(Construction), {"id"}},
        {typeid(Timer), {"id", "timeToWait"}},
        {typeid(MenuManager), {"guideArrows"}},
    };
    return w;
}
const WantedType* wanted(std::type_index t) {
    for (const WantedType& w : wantedTypes())
        if (w.type == t) return &w;
    return nullptr;
}

// Whether a template's text can hold a wanted component or a copy of another template: a
// JSON string spells such a name out as it is unless it uses \u escapes. One that cannot adds
// nothing to the lists, so it is not parsed.
bool mayAddToLists(const std::string& text) {
    if (text.find("\\u") != std::string::npos || text.find("\"template\"") != std::string::npos) return true;
    for (const WantedType& w : wantedTypes())
        if (const ComponentType* ct = TypeRegistry::Get().Find(w.type))
            if (text.find('"' + ct->name + '"') != std::string::npos) return true;
    return false;
}

// A file's document (comments allowed, as the loader allows them); for a template that adds
// nothing to the lists, an empty object.
bool readFile(const std::string& path, bool isTemplate, JsonDoc& doc, std::string& error) {
    std::string text, what;
    if (!ReadTextFile(ContentFile(path), text)) {
        error = path + ": cannot be read";
        return false;
    }
    if (isTemplate && !mayAddToLists(text)) return doc.Parse("{}", what);
    if (doc.Parse(text, what)) return true;
    error = path + ": " + what;
    return false;
}

// Places the city's objects as the loader would, keeping only the wanted components of each
// object in build order.
class CityWalk final : public FieldContext {
public:
    CityWalk() { scratch_.isTemplateStore = true; }

    bool Walk(const std::string& path) {
        JsonDoc file;
        if (!readFile(path, false, file, error_)) return false;
        const Json& doc = file.root();
        auto list = doc.is_object() ? doc.find("objects") : doc.end();
        if (list == doc.end()) return place(doc, path, nullptr);
        if (!list->is_array()) return fail(path, "\"objects\" must be an array of objects");
        for (const Json& o : *list)
            if (!place(o, path, nullptr)) return false;
        return true;
    }

    // False when the city has no catalogue.
    bool Lists(CityLists& l) const {
        l = {};
        bool catalogue = false, menu = false;
        for (const auto& slot : slots_)
            for (Component* c : slot) {
                if (auto* u = dynamic_cast<Upgrades*>(c); u && !catalogue) {
                    catalogue = true;
                    l.upgrades = u->upgrades;
                } else if (auto* k = dynamic_cast<Construction*>(c)) {
                    l.stations.push_back(k->id);
                } else if (auto* t = dynamic_cast<Timer*>(c)) {
                    l.timers.push_back({t->id, t->timeToWait});
                } else if (auto* m = dynamic_cast<MenuManager*>(c); m && !menu) {
                    menu = true;
                    l.guideArrows = m->guideArrows.size();
                }
            }
        return catalogue;
    }
    const std::string& error() const { return error_; }

    // ---- FieldContext: references are not followed (the set-up reads none of them).
    bool Fail(const std::string& what) override {
        notes_.push_back(what);
        return false;
    }
    void DeferObject(const std::string&, std::function<std::string(GameObject*)>) override {}
    const GameObject* Template(const std::string&) override {
        if (!stand_) stand_ = scratch_.CreateGameObject("(a template not loaded)");
        return stand_;
    }

private:
    bool fail(const std::string& file, const std::string& what) {
        error_ = file + ": " + what;
        return false;
    }
    static const Json* member(const Json& o, const char* key) {
        auto it = o.find(key);
        return it == o.end() ? nullptr : &*it;
    }

    // One object of `file` and what is under it; `rootSlot` gets the slot of the object itself.
    bool place(const Json& o, const std::string& file, size_t* rootSlot) {
        if (!o.is_object()) return fail(file, "expected an object");
        const Json* templatePath = member(o, "template");
        const bool copy = templatePath && templatePath->is_string();
        size_t slot = slots_.size();
        if (copy) {
            const std::string path = templatePath->get<std::string>();
            const Json* t = templateOf(path);
            if (!t) return false;
            open_.insert(path);
            const bool ok = place(*t, path, &slot);
            open_.erase(path);
            if (!ok) return false;
        } else {
            slots_.emplace_back();
            hosts_.push_back(nullptr);
        }
        if (const Json* components = member(o, "components"); components && components->is_array())
            for (const Json& cj : *components) {
                const Json* type = cj.is_object() ? member(cj, "type") : nullptr;
                const ComponentType* ct =
                    type && type->is_string() ? TypeRegistry::Get().Find(type->get<std::string>()) : nullptr;
                const WantedType* w = ct ? wanted(ct->type) : nullptr;
                if (!w) continue;
                // On a copy, a component of a type the copy already has changes that one.
                Component* c = nullptr;
                if (copy)
                    for (Component* e : slots_[slot])
                        if (std::type_index(typeid(*e)) == ct->type) {
                            c = e;
                            break;
                        }
                if (!c) {
                    if (!hosts_[slot]) hosts_[slot] = scratch_.CreateGameObject("(city object)");
                    c = ct->create(*hosts_[slot]);
                    slots_[slot].push_back(c);
                }
                for (auto it = cj.begin(); it != cj.end(); ++it) {
                    if (!w->fields.count(it.key())) continue;
                    const FieldDesc* f = FieldRegistry::Get().Find(*c, it.key());
                    notes_.clear();
                    if (!f || !f->read(*c, it.value(), *this)) {
                        std::string what;
                        for (size_t i = notes_.size(); i-- > 0;) what += (what.empty() ? "" : ": ") + notes_[i];
                        return fail(
                            file, ct->name + "." + std::string(it.key()) + ": " + (what.empty() ? "bad value" : what));
                    }
                }
            }
        if (const Json* children = member(o, "children"); children && children->is_array())
            for (const Json& child : *children)
                if (!place(child, file, nullptr)) return false;
        if (rootSlot) *rootSlot = slot;
        return true;
    }

    const Json* templateOf(const std::string& path) {
        if (open_.count(path)) {
            error_ = path + ": the template contains itself";
            return nullptr;
        }
        auto it = templates_.find(path);
        if (it != templates_.end()) return &it->second->root();
        auto doc = std::make_unique<JsonDoc>();
        if (!readFile(path, true, *doc, error_)) return nullptr;
        return &(templates_[path] = std::move(doc))->root();
    }

    Scene scratch_{"(city lists)"};
    std::vector<std::vector<Component*>> slots_;  // each object's wanted components, in build order
    std::vector<GameObject*> hosts_;              // the scratch object holding them
    GameObject* stand_ = nullptr;                 // stands for any template a field names
    std::unordered_map<std::string, std::unique_ptr<JsonDoc>> templates_;  // each file read once
    std::set<std::string> open_;
    std::vector<std::string> notes_;
    std::string error_;
};

}  // namespace

void LoadCityTemplates() {
    std::string text;
    if (!ReadTextFile(ContentFile(kCityFile), text)) return;
    // Every string naming a template (a copy's "template", a field's reference): "<path>.json".
    std::set<std::string> done;
    const std::string tail = ".json\"";
    for (size_t end = text.find(tail); end != std::string::npos; end = text.find(tail, end + 1)) {
        const size_t open = text.rfind('"', end);
        if (open == std::string::npos) break;
        const std::string path = text.substr(open + 1, end + 5 - open - 1);
        if (path.find_first_of("\\\n") != std::string::npos || !done.insert(path).second) continue;
        std::string ignored;
        LoadTemplate(path, &ignored);
    }
}

bool ReadCityLists(CityLists& out, std::string* error) {
    CityWalk walk;
    if (!walk.Walk(kCityFile)) {
        if (error) *error = walk.error();
        return false;
    }
    if (walk.Lists(out)) return true;
    if (error) *error = std::string(kCityFile) + ": no upgrade catalogue";
    return false;
}

}  // namespace SavedProgress
