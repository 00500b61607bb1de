#pragma once
// Component fields as data: how a scene or template file sets a component's fields by
// their names in code. One line per component type, next to its GF_COMPONENT inside the
// file's GF_INSTALL block (see engine/core/registry.h):
//     GF_FIELDS(FollowSmooth, ObjToFollow, smooth, accuracy, x, y, z, offset);
// A property behind a getter and a setter (the value type is the setter's parameter):
//     GF_PROPERTY(Rigidbody, velocity, velocity, SetVelocity);
// A plain struct used inside fields (catalogue entries, lists of settings):
//     GF_RECORD(UpgradeVar, id, value, price);
// An enum read by its value names (a number is accepted too):
//     GF_ENUM(TitanKind, Small, Big, Boss);
// References a component cannot work without (Ref<T> or named-asset fields, listed in its
// GF_FIELDS line before): a scene file that leaves one empty fails to load, naming file, object and
// field. Templates may leave them to the scene or the code that places a copy.
//     GF_REQUIRED(CityBase, player, CUI);
// Private members: put GF_FIELDS_FRIEND(Name); inside the class body, Name being the
// GF_INSTALL block that lists them.
// Up to 64 names per line; GF_MORE_FIELDS(T, ...) adds further public ones. T is a plain
// class name: use the macros inside T's namespace.
//
// Value forms in the files: bool, numbers (integers must be whole), strings, vectors and
// colours as arrays ([r,g,b] or [r,g,b,a], or "#RRGGBB"), rotations as an Euler triple
// or four quaternion numbers, LayerMask as a list of layer names or a number, lists as
// arrays, records as objects. Ref<T> is a path inside the file: from the top-level object
// that holds the field ("Rotor2/Main Camera"; "" is that object itself), else from any
// top-level object of the file ("Player/Rotor2"); or the asset path of a template
// ("prefabs/hook.json"); or null. A Ref to a component takes the first one of its type on
// the named object. std::shared_ptr<T> and other non-record types are
// named assets (see assets.h), given by name.
// A new value type: specialise FieldCodec<V> with
//     static bool Read(const Json& j, V& out, FieldContext& ctx);
//     static void Write(const V& v, FieldWriter& w);
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/assets/json_doc.h"
#include "engine/core/gameobject.h"
#include "engine/core/layers.h"
#include "engine/core/registry.h"

// Values as read from a file (json_doc.h). Objects keep their members in file order: fields
// are applied, and faults reported, as written.
using Json = JsonValue;

// The loader's side of reading one value: error reports and references that can only be
// resolved once every object of the file exists.
class FieldContext {
public:
    virtual ~FieldContext() = default;
    // Records what is wrong with the value being read; always returns false.
    virtual bool Fail(const std::string& what) = 0;
    // `bind` runs after the whole file is built with the object at `path` (never null) and
    // returns "" or what is wrong (e.g. the object lacks the wanted component).
    virtual void DeferObject(const std::string& path, std::function<std::string(GameObject*)> bind) = 0;
    // A template by asset path, loaded once; nullptr after a Fail.
    virtual const GameObject* Template(const std::string& assetPath) = 0;
};

// Where values are written (saving a scene or a template, the console's dumps). References
// become the path of an object inside what is written, or a template's asset path.
class FieldWriter {
public:
    virtual ~FieldWriter() = default;
    virtual void Null() = 0;
    virtual void Bool(bool v) = 0;
    virtual void Integer(long long v) = 0;
    virtual void Number(double v) = 0;
    virtual void String(const std::string& v) = 0;
    virtual void BeginArray() = 0;
    virtual void EndArray() = 0;
    virtual void BeginObject() = 0;
    virtual void Key(const std::string& k) = 0;
    virtual void EndObject() = 0;
    virtual void Reference(const GameObject* go) = 0;  // null when go is
};

// Non-template access to a JSON value, so component sources need not parse the JSON header.
namespace FieldJson {
bool IsNull(const Json& j);
bool IsBool(const Json& j);
bool IsNumber(const Json& j);
bool IsString(const Json& j);
bool IsArray(const Json& j);
bool IsObject(const Json& j);
size_t Size(const Json& j);               // elements of an array
const Json& At(const Json& j, size_t i);  // an array element
bool AsBool(const Json& j);
double AsNumber(const Json& j);
std::string AsString(const Json& j);
// Object members in file order.
void ForEachMember(const Json& j, const std::function<void(const std::string&, const Json&)>& fn);
std::string Describe(const Json& j);  // "a string", "an array of 2", ... for messages
// Shared readers for the generic codecs below.
// A number whose magnitude fits `maxMagnitude` (the largest value of the type it fills).
bool ReadNumber(const Json& j, double& out, FieldContext& ctx, double maxMagnitude);
bool ReadInteger(const Json& j, long long lo, long long hi, long long& out, FieldContext& ctx);
bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, size_t& got, FieldContext& ctx);
bool ReadName(const Json& j, std::string& out, FieldContext& ctx);
bool IsTemplatePath(const std::string& s);
}  // namespace FieldJson

// Records (GF_RECORD) are read from objects; any class type given as a string is a named
// asset copied by value (a Material by its name).
struct RecordField {
    std::string name;
    std::function<bool(void* record, const Json& j, FieldContext& ctx)> read;
    std::function<void(const void* record, FieldWriter& w)> write;
};
struct RecordType {
    std::string name;
    std::vector<RecordField> fields;
};
RecordType* gfFindRecord(std::type_index t);
RecordType& gfRecord(std::type_index t, const char* name);
bool gfReadRecord(const Json& j, const RecordType& rt, void* record, FieldContext& ctx);
void gfWriteRecord(const RecordType& rt, const void* record, FieldWriter& w);

// The fallback for class types; the partial specialisations below cover the rest.
template <class V, class Enable = void>
struct FieldCodec {
    static_assert(std::is_class_v<V> && !std::is_base_of_v<Object, V>,
                  "no FieldCodec for this field type: hold objects through Ref<T>");
    static bool Read(const Json& j, V& out, FieldContext& ctx) {
        // A name picks a registered asset; an object spells a record out in place.
        const RecordType* rt = gfFindRecord(typeid(V));
        if (rt && !FieldJson::IsString(j)) return gfReadRecord(j, *rt, &out, ctx);
        std::string name;
        if (!FieldJson::ReadName(j, name, ctx)) return false;
        std::shared_ptr<V> a = Assets::Find<V>(name);
        if (!a) return ctx.Fail("no asset named \"" + name + "\"");
        out = *a;
        return true;
    }
    static void Write(const V& v, FieldWriter& w) {
        if (const RecordType* rt = gfFindRecord(typeid(V))) return gfWriteRecord(*rt, &v, w);
        w.Null();  // an asset copied by value keeps no trace of its name
    }
};

template <>
struct FieldCodec<bool> {
    static bool Read(const Json& j, bool& out, FieldContext& ctx);
    static void Write(const bool& v, FieldWriter& w);
};
template <>
struct FieldCodec<std::string> {
    static bool Read(const Json& j, std::string& out, FieldContext& ctx);
    static void Write(const std::string& v, FieldWriter& w);
};
template <>
struct FieldCodec<Vector2> {
    static bool Read(const Json& j, Vector2& out, FieldContext& ctx);
    static void Write(const Vector2& v, FieldWriter& w);
};
template <>
struct FieldCodec<Vector3> {
    static bool Read(const Json& j, Vector3& out, FieldContext& ctx);
    static void Write(const Vector3& v, FieldWriter& w);
};
template <>
struct FieldCodec<Vector4> {
    static bool Read(const Json& j, Vector4& out, FieldContext& ctx);
    static void Write(const Vector4& v, FieldWriter& w);
};
template <>
struct FieldCodec<Quaternion> {
    static bool Read(const Json& j, Quaternion& out, FieldContext& ctx);
    static void Write(const Quaternion& v, FieldWriter& w);
};
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& out, FieldContext& ctx);
    static void Write(const Color& v, FieldWriter& w);
};
template <>
struct FieldCodec<LayerMask> {
    static bool Read(const Json& j, LayerMask& out, FieldContext& ctx);
    static void Write(const LayerMask& v, FieldWriter& w);
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
    static bool Read(const Json& j, V& out, FieldContext& ctx) {
        long long v = 0;
        long long lo = std::is_signed_v<V> ? (long long)std::numeric_limits<V>::min() : 0;
        long long hi = sizeof(V) >= sizeof(long long) ? std::numeric_limits<long long>::max()
                                                      : (long long)std::numeric_limits<V>::max();
        if (!FieldJson::ReadInteger(j, lo, hi, v, ctx)) return false;
        out = (V)v;
        return true;
    }
    static void Write(const V& v, FieldWriter& w) { w.Integer((long long)v); }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
    static bool Read(const Json& j, V& out, FieldContext& ctx) {
        double v = 0;
        if (!FieldJson::ReadNumber(j, v, ctx, (double)std::numeric_limits<V>::max())) return false;
        out = (V)v;
        return true;
    }
    static void Write(const V& v, FieldWriter& w) { w.Number((double)v); }
};

// Enums: names registered with GF_ENUM, or the underlying number.
struct EnumType {
    std::string name;
    std::vector<std::pair<std::string, long long>> values;
};
const EnumType* gfFindEnum(std::type_index t);
bool gfRegisterEnum(std::type_index t, const char* name, std::vector<std::pair<std::string, long long>> values);
bool gfReadEnum(const Json& j, std::type_index t, long long& out, FieldContext& ctx);
void gfWriteEnum(std::type_index t, long long v, FieldWriter& w);

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
    static bool Read(const Json& j, V& out, FieldContext& ctx) {
        long long v = 0;
        if (!gfReadEnum(j, typeid(V), v, ctx)) return false;
        out = (V)v;
        return true;
    }
    static void Write(const V& v, FieldWriter& w) { gfWriteEnum(typeid(V), (long long)v, w); }
};

template <class X>
struct FieldCodec<std::vector<X>> {
    static bool Read(const Json& j, std::vector<X>& out, FieldContext& ctx) {
        if (!FieldJson::IsArray(j)) return ctx.Fail("expected an array, got " + FieldJson::Describe(j));
        // Sized once before reading: deferred references keep pointers to the elements.
        out.clear();
        out.resize(FieldJson::Size(j));
        for (size_t i = 0; i < out.size(); ++i) {
            if constexpr (std::is_same_v<X, bool>) {
                bool value = false;
                if (!FieldCodec<bool>::Read(FieldJson::At(j, i), value, ctx))
                    return ctx.Fail("element " + std::to_string(i));
                out[i] = value;
            } else {
                if (!FieldCodec<X>::Read(FieldJson::At(j, i), out[i], ctx))
                    return ctx.Fail("element " + std::to_string(i));
            }
        }
        return true;
    }
    static void Write(const std::vector<X>& v, FieldWriter& w) {
        w.BeginArray();
        for (size_t i = 0; i < v.size(); ++i) {
            if constexpr (std::is_same_v<X, bool>)
                w.Bool(v[i]);
            else
                FieldCodec<X>::Write(v[i], w);
        }
        w.EndArray();
    }
};

// References to objects of the file or to templates.
template <class T>
struct FieldCodec<Ref<T>> {
    static T* pick(GameObject* go) {
        if constexpr (std::is_same_v<T, GameObject>)
            return go;
        else if constexpr (std::is_same_v<T, Transform>)
            return go->transform();
        else
            return go->GetComponent<T>();
    }
    static bool Read(const Json& j, Ref<T>& out, FieldContext& ctx) {
        out = nullptr;
        if (FieldJson::IsNull(j)) return true;
        if (!FieldJson::IsString(j))
            return ctx.Fail("expected an object path or a template path, got " + FieldJson::Describe(j));
        std::string path = FieldJson::AsString(j);
        if (FieldJson::IsTemplatePath(path)) {
            const GameObject* t = ctx.Template(path);
            if (!t) return false;
            T* p = pick(const_cast<GameObject*>(t));
            if (!p) return ctx.Fail("template \"" + path + "\" has no component of the field's type");
            out = p;
            return true;
        }
        Ref<T>* slot = &out;
        ctx.DeferObject(path, [slot, path](GameObject* go) -> std::string {
            T* p = pick(go);
            if (!p) return "object \"" + path + "\" has no component of the field's type";
            *slot = p;
            return "";
        });
        return true;
    }
    static void Write(const Ref<T>& v, FieldWriter& w) {
        T* p = v.get();
        if constexpr (std::is_same_v<T, GameObject>)
            w.Reference(p);
        else
            w.Reference(p ? p->gameObject() : nullptr);
    }
};

// Named assets held by shared pointer (meshes, sprites, clips, controllers).
template <class T>
struct FieldCodec<std::shared_ptr<T>> {
    static bool Read(const Json& j, std::shared_ptr<T>& out, FieldContext& ctx) {
        out = nullptr;
        if (FieldJson::IsNull(j)) return true;
        std::string name;
        if (!FieldJson::ReadName(j, name, ctx)) return false;
        out = Assets::Find<T>(name);
        if (!out) return ctx.Fail("no asset named \"" + name + "\"");
        return true;
    }
    static void Write(const std::shared_ptr<T>& v, FieldWriter& w) {
        std::string name = v ? Assets::NameOf<T>(v.get()) : std::string();
        if (name.empty())
            w.Null();
        else
            w.String(name);
    }
};

template <class R, class C, class V>
void gfAddRecordField(RecordType& rt, const char* name, V C::*member) {
    rt.fields.push_back(
        {name,
         [member](void* rec, const Json& j, FieldContext& ctx) {
             return FieldCodec<V>::Read(j, static_cast<R*>(rec)->*member, ctx);
         },
         [member](const void* rec, FieldWriter& w) { FieldCodec<V>::Write(static_cast<const R*>(rec)->*member, w); }});
}

// ---- component fields ------------------------------------------------------------------

struct FieldDesc {
    std::string name;
    std::function<bool(Component& c, const Json& j, FieldContext& ctx)> read;
    std::function<void(const Component& c, FieldWriter& w)> write;
    // Only for a required reference (GF_REQUIRED): whether the field holds something.
    std::function<bool(const Component& c)> isSet;
};

// The fields one component class declares; a component also has the fields of its bases.
struct FieldSet {
    std::string typeName;
    std::type_index type = typeid(void);
    std::function<bool(const Component&)> isInstance;
    std::vector<FieldDesc> fields;
    const FieldDesc* Find(std::string_view name) const {
        for (auto& f : fields)
            if (f.name == name) return &f;
        return nullptr;
    }
};

class FieldRegistry {
public:
    static FieldRegistry& Get();
    template <class T>
    FieldSet& For(const char* typeName) {
        FieldSet& s = sets_[typeid(T)];
        if (s.typeName.empty()) {
            s.typeName = typeName;
            s.type = typeid(T);
            s.isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
            order_.push_back(&s);
            byClass_.clear();
        }
        required_.clear();  // the caller may add fields (moving them) or mark them required
        return s;
    }
    // The field `name` of this component (its own class or a base), or nullptr.
    const FieldDesc* Find(const Component& c, std::string_view name) const;
    // Every field a component accepts (for messages and the console).
    std::vector<std::string> FieldNames(const Component& c) const;
    // Every field of a component, its own class first, then what it inherits.
    std::vector<const FieldDesc*> Fields(const Component& c) const;
    // The fields of Fields(c) that are required references (GF_REQUIRED), worked out once per
    // class: most classes have none, and a scene checks every component it builds.
    const std::vector<const FieldDesc*>& Required(const Component& c) const;

private:
    // The sets that apply to a component class, its own first (worked out once per class).
    const std::vector<const FieldSet*>& setsFor(const Component& c) const;
    std::unordered_map<std::type_index, FieldSet> sets_;
    std::vector<FieldSet*> order_;
    mutable std::unordered_map<const std::type_info*, std::vector<const FieldSet*>> byClass_;
    mutable std::unordered_map<const std::type_info*, std::vector<const FieldDesc*>> required_;
};

template <class T, class C, class V>
void gfAddField(FieldSet& s, const char* name, V C::*member) {
    s.fields.push_back(
        {name,
         [member](Component& c, const Json& j, FieldContext& ctx) {
             return FieldCodec<V>::Read(j, static_cast<T&>(c).*member, ctx);
         },
         [member](const Component& c, FieldWriter& w) { FieldCodec<V>::Write(static_cast<const T&>(c).*member, w); },
         {}});
}

// Says (once, at start-up) that GF_REQUIRED names a field its GF_FIELDS line does not list.
void gfRequiredUnlisted(const std::string& type, const char* field);
template <class V>
struct gfIsReference : std::false_type {};
template <class X>
struct gfIsReference<Ref<X>> : std::true_type {};
template <class X>
struct gfIsReference<std::shared_ptr<X>> : std::true_type {};

template <class T, class C, class V>
void gfRequireField(FieldSet& s, const char* name, V C::*member) {
    static_assert(gfIsReference<V>::value, "GF_REQUIRED names Ref<T> or named-asset fields only");
    FieldDesc* f = nullptr;
    for (auto& d : s.fields)
        if (d.name == name) f = &d;
    if (!f) return gfRequiredUnlisted(s.typeName, name);
    f->isSet = [member](const Component& c) { return (bool)(static_cast<const T&>(c).*member); };
}

template <class T, class CG, class G, class CS, class Arg>
bool gfAddProperty(const char* type, const char* name, G (CG::*getter)() const, void (CS::*setter)(Arg)) {
    using V = std::decay_t<Arg>;
    FieldSet& s = FieldRegistry::Get().For<T>(type);
    s.fields.push_back({name,
                        [setter](Component& c, const Json& j, FieldContext& ctx) {
                            V v{};
                            if (!FieldCodec<V>::Read(j, v, ctx)) return false;
                            (static_cast<T&>(c).*setter)(v);
                            return true;
                        },
                        [getter](const Component& c, FieldWriter& w) {
                            FieldCodec<V>::Write(V((static_cast<const T&>(c).*getter)()), w);
                        },
                        {}});
    return true;
}

template <class E>
bool gfEnum(const char* name, std::vector<std::pair<std::string, long long>> values) {
    return gfRegisterEnum(typeid(E), name, std::move(values));
}

// ---- registration macros -----------------------------------------------------------------
#define GF_FE_0(m, T)
#define GF_FE_1(m, T, a) m(T, a)
#define GF_FE_2(m, T, a, ...) m(T, a) GF_FE_1(m, T, __VA_ARGS__)
#define GF_FE_3(m, T, a, ...) m(T, a) GF_FE_2(m, T, __VA_ARGS__)
#define GF_FE_4(m, T, a, ...) m(T, a) GF_FE_3(m, T, __VA_ARGS__)
#define GF_FE_5(m, T, a, ...) m(T, a) GF_FE_4(m, T, __VA_ARGS__)
#define GF_FE_6(m, T, a, ...) m(T, a) GF_FE_5(m, T, __VA_ARGS__)
#define GF_FE_7(m, T, a, ...) m(T, a) GF_FE_6(m, T, __VA_ARGS__)
#define GF_FE_8(m, T, a, ...) m(T, a) GF_FE_7(m, T, __VA_ARGS__)
#define GF_FE_9(m, T, a, ...) m(T, a) GF_FE_8(m, T, __VA_ARGS__)
#define GF_FE_10(m, T, a, ...) m(T, a) GF_FE_9(m, T, __VA_ARGS__)
#define GF_FE_11(m, T, a, ...) m(T, a) GF_FE_10(m, T, __VA_ARGS__)
#define GF_FE_12(m, T, a, ...) m(T, a) GF_FE_11(m, T, __VA_ARGS__)
#define GF_FE_13(m, T, a, ...) m(T, a) GF_FE_12(m, T, __VA_ARGS__)
#define GF_FE_14(m, T, a, ...) m(T, a) GF_FE_13(m, T, __VA_ARGS__)
#define GF_FE_15(m, T, a, ...) m(T, a) GF_FE_14(m, T, __VA_ARGS__)
#define GF_FE_16(m, T, a, ...) m(T, a) GF_FE_15(m, T, __VA_ARGS__)
#define GF_FE_17(m, T, a, ...) m(T, a) GF_FE_16(m, T, __VA_ARGS__)
#define GF_FE_18(m, T, a, ...) m(T, a) GF_FE_17(m, T, __VA_ARGS__)
#define GF_FE_19(m, T, a, ...) m(T, a) GF_FE_18(m, T, __VA_ARGS__)
#define GF_FE_20(m, T, a, ...) m(T, a) GF_FE_19(m, T, __VA_ARGS__)
#define GF_FE_21(m, T, a, ...) m(T, a) GF_FE_20(m, T, __VA_ARGS__)
#define GF_FE_22(m, T, a, ...) m(T, a) GF_FE_21(m, T, __VA_ARGS__)
#define GF_FE_23(m, T, a, ...) m(T, a) GF_FE_22(m, T, __VA_ARGS__)
#define GF_FE_24(m, T, a, ...) m(T, a) GF_FE_23(m, T, __VA_ARGS__)
#define GF_FE_25(m, T, a, ...) m(T, a) GF_FE_24(m, T, __VA_ARGS__)
#define GF_FE_26(m, T, a, ...) m(T, a) GF_FE_25(m, T, __VA_ARGS__)
#define GF_FE_27(m, T, a, ...) m(T, a) GF_FE_26(m, T, __VA_ARGS__)
#define GF_FE_28(m, T, a, ...) m(T, a) GF_FE_27(m, T, __VA_ARGS__)
#define GF_FE_29(m, T, a, ...) m(T, a) GF_FE_28(m, T, __VA_ARGS__)
#define GF_FE_30(m, T, a, ...) m(T, a) GF_FE_29(m, T, __VA_ARGS__)
#define GF_FE_31(m, T, a, ...) m(T, a) GF_FE_30(m, T, __VA_ARGS__)
#define GF_FE_32(m, T, a, ...) m(T, a) GF_FE_31(m, T, __VA_ARGS__)
#define GF_FE_33(m, T, a, ...) m(T, a) GF_FE_32(m, T, __VA_ARGS__)
#define GF_FE_34(m, T, a, ...) m(T, a) GF_FE_33(m, T, __VA_ARGS__)
#define GF_FE_35(m, T, a, ...) m(T, a) GF_FE_34(m, T, __VA_ARGS__)
#define GF_FE_36(m, T, a, ...) m(T, a) GF_FE_35(m, T, __VA_ARGS__)
#define GF_FE_37(m, T, a, ...) m(T, a) GF_FE_36(m, T, __VA_ARGS__)
#define GF_FE_38(m, T, a, ...) m(T, a) GF_FE_37(m, T, __VA_ARGS__)
#define GF_FE_39(m, T, a, ...) m(T, a) GF_FE_38(m, T, __VA_ARGS__)
#define GF_FE_40(m, T, a, ...) m(T, a) GF_FE_39(m, T, __VA_ARGS__)
#define GF_FE_41(m, T, a, ...) m(T, a) GF_FE_40(m, T, __VA_ARGS__)
#define GF_FE_42(m, T, a, ...) m(T, a) GF_FE_41(m, T, __VA_ARGS__)
#define GF_FE_43(m, T, a, ...) m(T, a) GF_FE_42(m, T, __VA_ARGS__)
#define GF_FE_44(m, T, a, ...) m(T, a) GF_FE_43(m, T, __VA_ARGS__)
#define GF_FE_45(m, T, a, ...) m(T, a) GF_FE_44(m, T, __VA_ARGS__)
#define GF_FE_46(m, T, a, ...) m(T, a) GF_FE_45(m, T, __VA_ARGS__)
#define GF_FE_47(m, T, a, ...) m(T, a) GF_FE_46(m, T, __VA_ARGS__)
#define GF_FE_48(m, T, a, ...) m(T, a) GF_FE_47(m, T, __VA_ARGS__)
#define GF_FE_49(m, T, a, ...) m(T, a) GF_FE_48(m, T, __VA_ARGS__)
#define GF_FE_50(m, T, a, ...) m(T, a) GF_FE_49(m, T, __VA_ARGS__)
#define GF_FE_51(m, T, a, ...) m(T, a) GF_FE_50(m, T, __VA_ARGS__)
#define GF_FE_52(m, T, a, ...) m(T, a) GF_FE_51(m, T, __VA_ARGS__)
#define GF_FE_53(m, T, a, ...) m(T, a) GF_FE_52(m, T, __VA_ARGS__)
#define GF_FE_54(m, T, a, ...) m(T, a) GF_FE_53(m, T, __VA_ARGS__)
#define GF_FE_55(m, T, a, ...) m(T, a) GF_FE_54(m, T, __VA_ARGS__)
#define GF_FE_56(m, T, a, ...) m(T, a) GF_FE_55(m, T, __VA_ARGS__)
#define GF_FE_57(m, T, a, ...) m(T, a) GF_FE_56(m, T, __VA_ARGS__)
#define GF_FE_58(m, T, a, ...) m(T, a) GF_FE_57(m, T, __VA_ARGS__)
#define GF_FE_59(m, T, a, ...) m(T, a) GF_FE_58(m, T, __VA_ARGS__)
#define GF_FE_60(m, T, a, ...) m(T, a) GF_FE_59(m, T, __VA_ARGS__)
#define GF_FE_61(m, T, a, ...) m(T, a) GF_FE_60(m, T, __VA_ARGS__)
#define GF_FE_62(m, T, a, ...) m(T, a) GF_FE_61(m, T, __VA_ARGS__)
#define GF_FE_63(m, T, a, ...) m(T, a) GF_FE_62(m, T, __VA_ARGS__)
#define GF_FE_64(m, T, a, ...) m(T, a) GF_FE_63(m, T, __VA_ARGS__)
#define GF_FE_PICK(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, _21,     \
                   _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, _33, _34, _35, _36, _37, _38, _39, _40, _41, \
                   _42, _43, _44, _45, _46, _47, _48, _49, _50, _51, _52, _53, _54, _55, _56, _57, _58, _59, _60, _61, \
                   _62, _63, _64, NAME, ...)                                                                           \
    NAME
#define GF_FOR_EACH(m, T, ...)                                                                                        \
    GF_FE_PICK(__VA_ARGS__, GF_FE_64, GF_FE_63, GF_FE_62, GF_FE_61, GF_FE_60, GF_FE_59, GF_FE_58, GF_FE_57, GF_FE_56, \
               GF_FE_55, GF_FE_54, GF_FE_53, GF_FE_52, GF_FE_51, GF_FE_50, GF_FE_49, GF_FE_48, GF_FE_47, GF_FE_46,    \
               GF_FE_45, GF_FE_44, GF_FE_43, GF_FE_42, GF_FE_41, GF_FE_40, GF_FE_39, GF_FE_38, GF_FE_37, GF_FE_36,    \
               GF_FE_35, GF_FE_34, GF_FE_33, GF_FE_32, GF_FE_31, GF_FE_30, GF_FE_29, GF_FE_28, GF_FE_27, GF_FE_26,    \
               GF_FE_25, GF_FE_24, GF_FE_23, GF_FE_22, GF_FE_21, GF_FE_20, GF_FE_19, GF_FE_18, GF_FE_17, GF_FE_16,    \
               GF_FE_15, GF_FE_14, GF_FE_13, GF_FE_12, GF_FE_11, GF_FE_10, GF_FE_9, GF_FE_8, GF_FE_7, GF_FE_6,        \
               GF_FE_5, GF_FE_4, GF_FE_3, GF_FE_2, GF_FE_1)                                                           \
    (m, T, __VA_ARGS__)

#define GF_FIELD_ENTRY_(T, f) gfAddField<T>(s, #f, &T::f);
#define GF_RECORD_ENTRY_(T, f) gfAddRecordField<T>(rt, #f, &T::f);
#define GF_ENUM_ENTRY_(T, v) {#v, (long long)T::v},

#define GF_FIELDS_FRIEND(Name) friend void gfInstall_##Name()
#define GF_FIELDS(T, ...)                              \
    do {                                               \
        FieldSet& s = FieldRegistry::Get().For<T>(#T); \
        GF_FOR_EACH(GF_FIELD_ENTRY_, T, __VA_ARGS__)   \
    } while (0)
#define GF_MORE_FIELDS(T, ...) GF_FIELDS(T, __VA_ARGS__)
#define GF_REQUIRED_ENTRY_(T, f) gfRequireField<T>(s, #f, &T::f);
#define GF_REQUIRED(T, ...)                             \
    do {                                                \
        FieldSet& s = FieldRegistry::Get().For<T>(#T);  \
        GF_FOR_EACH(GF_REQUIRED_ENTRY_, T, __VA_ARGS__) \
    } while (0)
#define GF_PROPERTY(T, name, getter, setter) gfAddProperty<T>(#T, #name, &T::getter, &T::setter)
#define GF_RECORD(T, ...)                             \
    do {                                              \
        RecordType& rt = gfRecord(typeid(T), #T);     \
        GF_FOR_EACH(GF_RECORD_ENTRY_, T, __VA_ARGS__) \
    } while (0)
#define GF_ENUM(T, ...) gfEnum<T>(#T, {GF_FOR_EACH(GF_ENUM_ENTRY_, T, __VA_ARGS__)})
