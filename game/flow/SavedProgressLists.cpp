// The city's first-launch lists read from its scene file as data, for a first start that does
// not go to the city: the objects are walked as the loader builds them (template copies and
// the changes a copy makes, objects under inactive parents too, in build order), but only the
// four kinds of component the set-up reads are made, on scratch objects that never wake, and
// only the fields it reads are set (with the fields' own readers). The files are read with a
// streaming reader that keeps nothing but those components' fields: no document, no object
// of the city, no model, mesh, sound or picture.
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assets/fields.h"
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

// The fields the set-up reads, by component class.
struct WantedType {
    std::type_index type;
    std::set<std::string> fields;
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
bool anyWantedField(const std::string& key) {
    for (const WantedType& w : wantedTypes())
        if (w.fields.count(key)) return true;
    return false;
}

// What a file says of one object, as far as the set-up cares.
struct DataComponent {
    std::string type;
    std::vector<std::pair<std::string, Json>> fields;  // in file order
};
struct DataObject {
    bool copy = false;
    std::string templatePath;
    std::vector<DataComponent> components;
    std::vector<DataObject> children;
};

// Streams one file into a DataObject tree: a scene's "objects", or a template's one object.
class Skim final : public nlohmann::json_sax<Json> {
public:
    explicit Skim(bool scene) : scene_(scene) {}
    DataObject root;                  // the file's one object
    std::vector<DataObject> objects;  // a scene's "objects"
    bool listed = false;              // the file is a scene with "objects"
    std::string message;

    bool null() override { return value(Json()); }
    bool boolean(bool v) override { return value(Json(v)); }
    bool number_integer(number_integer_t v) override { return value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
    bool string(string_t& v) override { return value(Json(std::move(v))); }
    bool binary(binary_t&) override { return true; }
    bool key(string_t& k) override {
        stack_.back().key = k;
        return true;
    }
    bool start_object(std::size_t) override {
        Frame f;
        if (stack_.empty()) {
            f.kind = Kind::Object;
            f.obj = &root;
        } else {
            Frame& top = stack_.back();
            if (top.kind == Kind::Objects) {
                top.list->emplace_back();
                f.kind = Kind::Object;
                f.obj = &top.list->back();
            } else if (top.kind == Kind::Components) {
                top.comps->emplace_back();
                f.kind = Kind::Component;
                f.comp = &top.comps->back();
            } else if (top.kind == Kind::Capture || (top.kind == Kind::Component && anyWantedField(top.key))) {
                f.kind = Kind::Capture;
                f.value = Json::object();
            }
        }
        stack_.push_back(std::move(f));
        return true;
    }
    bool start_array(std::size_t) override {
        Frame f;
        if (stack_.empty()) {
            stack_.push_back(std::move(f));
            return true;
        }
        Frame& top = stack_.back();
        if (top.kind == Kind::Object && top.key == "children") {
            f.kind = Kind::Objects;
            f.list = &top.obj->children;
        } else if (top.kind == Kind::Object && top.key == "objects" && scene_ && stack_.size() == 1) {
            f.kind = Kind::Objects;
            f.list = &objects;
            listed = true;
        } else if (top.kind == Kind::Object && top.key == "components") {
            f.kind = Kind::Components;
            f.comps = &top.obj->components;
        } else if (top.kind == Kind::Capture || (top.kind == Kind::Component && anyWantedField(top.key))) {
            f.kind = Kind::Capture;
            f.value = Json::array();
        }
        stack_.push_back(std::move(f));
        return true;
    }
    bool end_object() override { return end(); }
    bool end_array() override { return end(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        return false;
    }

private:
    enum class Kind { Skip, Object, Objects, Component, Components, Capture };
    struct Frame {
        Kind kind = Kind::Skip;
        DataObject* obj = nullptr;
        DataComponent* comp = nullptr;
        std::vector<DataObject>* list = nullptr;
        std::vector<DataComponent>* comps = nullptr;
        std::string key;
        Json value;
    };

    bool value(Json v) {
        if (stack_.empty()) return true;
        Frame& top = stack_.back();
        if (top.kind == Kind::Object && top.key == "template" && v.is_string()) {
            top.obj->copy = true;
            top.obj->templatePath = v.get<std::string>();
        } else if (top.kind == Kind::Component) {
            if (top.key == "type" && v.is_string())
                top.comp->type = v.get<std::string>();
            else if (anyWantedField(top.key))
                top.comp->fields.push_back({top.key, std::move(v)});
        } else if (top.kind == Kind::Capture) {
            put(top, std::move(v));
        }
        return true;
    }
    static void put(Frame& into, Json v) {
        if (into.value.is_array())
            into.value.push_back(std::move(v));
        else
            into.value[into.key] = std::move(v);
    }
    bool end() {
        Frame done = std::move(stack_.back());
        stack_.pop_back();
        if (done.kind != Kind::Capture) return true;
        Frame& top = stack_.back();
        if (top.kind == Kind::Capture)
            put(top, std::move(done.value));
        else
            top.comp->fields.push_back({top.key, std::move(done.value)});
        return true;
    }

    bool scene_;
    std::vector<Frame> stack_;
};

bool skimFile(const std::string& path, Skim& skim, std::string& error) {
    std::string text;
    if (!ReadTextFile(ContentFile(path), text)) {
        error = path + ": cannot be read";
        return false;
    }
    // Comments allowed, as the loader allows them.
    if (Json::sax_parse(text, &skim, nlohmann::detail::input_format_t::json, true, true)) return true;
    error = path + ": " + (skim.message.empty() ? std::string("not valid JSON") : skim.message);
    return false;
}

// Places the city's objects as the loader would, keeping only the wanted components of each
// object in build order.
class CityWalk final : public FieldContext {
public:
    CityWalk() { scratch_.isTemplateStore = true; }

    bool Walk(const std::string& path) {
        Skim skim(true);
        if (!skimFile(path, skim, error_)) return false;
        if (!skim.listed) return place(skim.root, path, nullptr);
        for (const DataObject& o : skim.objects)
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
    const GameObject* Template(const std::string& assetPath) override {
        std::string err;
        const GameObject* t = LoadTemplate(assetPath, &err);
        if (!t) Fail("template \"" + assetPath + "\" did not load (" + err + ")");
        return t;
    }

private:
    // One object of `file` and what is under it; `rootSlot` gets the slot of the object itself.
    bool place(const DataObject& o, const std::string& file, size_t* rootSlot) {
        size_t slot = slots_.size();
        if (o.copy) {
            const DataObject* t = templateOf(o.templatePath);
            if (!t) return false;
            open_.insert(o.templatePath);
            const bool ok = place(*t, o.templatePath, &slot);
            open_.erase(o.templatePath);
            if (!ok) return false;
        } else {
            slots_.emplace_back();
            hosts_.push_back(nullptr);
        }
        for (const DataComponent& dc : o.components) {
            const ComponentType* ct = TypeRegistry::Get().Find(dc.type);
            const WantedType* w = ct ? wanted(ct->type) : nullptr;
            if (!w) continue;
            // On a copy, a component of a type the copy already has changes that one.
            Component* c = nullptr;
            if (o.copy)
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
            for (const auto& [name, value] : dc.fields) {
                if (!w->fields.count(name)) continue;
                const FieldDesc* f = FieldRegistry::Get().Find(*c, name);
                notes_.clear();
                if (!f || !f->read(*c, value, *this)) {
                    std::string what;
                    for (size_t i = notes_.size(); i-- > 0;) what += (what.empty() ? "" : ": ") + notes_[i];
                    error_ = file + ": " + dc.type + "." + name + ": " + (what.empty() ? "bad value" : what);
                    return false;
                }
            }
        }
        for (const DataObject& child : o.children)
            if (!place(child, file, nullptr)) return false;
        if (rootSlot) *rootSlot = slot;
        return true;
    }

    const DataObject* templateOf(const std::string& path) {
        if (open_.count(path)) {
            error_ = path + ": the template contains itself";
            return nullptr;
        }
        auto it = templates_.find(path);
        if (it != templates_.end()) return it->second.get();
        Skim skim(false);
        if (!skimFile(path, skim, error_)) return nullptr;
        auto made = std::make_unique<DataObject>(std::move(skim.root));
        return (templates_[path] = std::move(made)).get();
    }

    Scene scratch_{"(city lists)"};
    std::vector<std::vector<Component*>> slots_;  // each object's wanted components, in build order
    std::vector<GameObject*> hosts_;              // the scratch object holding them
    std::unordered_map<std::string, std::unique_ptr<DataObject>> templates_;
    std::set<std::string> open_;
    std::vector<std::string> notes_;
    std::string error_;
};

}  // namespace

bool ReadCityLists(CityLists& out, std::string* error) {
    const std::string city = "scenes/MENUCITY.json";
    CityWalk walk;
    if (!walk.Walk(city)) {
        if (error) *error = walk.error();
        return false;
    }
    if (walk.Lists(out)) return true;
    if (error) *error = city + ": no upgrade catalogue";
    return false;
}

}  // namespace SavedProgress
