/*
 * Turns JSON values into typed component fields and back, and keeps the tables that say which
 * fields, enum values and records exist. A codec's Read checks the kind and range of a value,
 * fills the target and returns true, or returns the false of ctx.Fail. Callers further out call
 * Fail again to add where the value sat, so one bad number can be reported at several levels.
 * Writing goes through FieldWriter in forms that Read accepts. Registration has to come before
 * reading, since an enum, record or component class is looked up by its C++ type at that moment.
 */
#include "engine/assets/fields.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"

// ---------------------------------------------------------------- JSON access

namespace FieldJson {
bool IsNull(const Json& j) { return j.is_null(); }
bool IsBool(const Json& j) { return j.is_boolean(); }
bool IsNumber(const Json& j) { return j.is_number(); }
bool IsString(const Json& j) { return j.is_string(); }
bool IsArray(const Json& j) { return j.is_array(); }
bool IsObject(const Json& j) { return j.is_object(); }
// Strings and other scalars count as 0, although this also answers for objects with their number
// of members.
size_t Size(const Json& j) { return j.is_array() || j.is_object() ? j.size() : 0; }
const Json& At(const Json& j, size_t i) { return j.at(i); }
bool AsBool(const Json& j) { return j.get<bool>(); }
double AsNumber(const Json& j) { return j.get<double>(); }
std::string AsString(const Json& j) { return j.get<std::string>(); }

// Anything but an object makes no calls, so a caller needs no kind check first.
void ForEachMember(const Json& j, const std::function<void(const std::string&, const Json&)>& fn) {
    if (!j.is_object()) return;
    for (auto it = j.begin(); it != j.end(); ++it) fn(std::string(it.key()), it.value());
}

// Scalars are spelled out with their value, while arrays and objects are only summarised, which
// keeps a message short however large the value is.
std::string Describe(const Json& j) {
    switch (j.kind()) {
        case Json::Kind::Null:
            return "null";
        case Json::Kind::Boolean:
            return j.get<bool>() ? "true" : "false";
        case Json::Kind::String:
            return "the string " + j.dump();
        case Json::Kind::Integer:
        case Json::Kind::Unsigned:
        case Json::Kind::Float:
            return "the number " + j.dump();
        case Json::Kind::Array:
            return "an array of " + std::to_string(j.size());
        case Json::Kind::Object:
            return "an object";
    }
    return "a value of an unexpected kind";
}

// out is assigned before the finite and range checks, so after a failure it may hold the refused
// number. The floating-point codec passes a local and copies it only on success.
bool ReadNumber(const Json& j, double& out, FieldContext& ctx, double maxMagnitude) {
    if (!j.is_number()) return ctx.Fail("expected a number, got " + Describe(j));
    out = j.get<double>();
    if (!std::isfinite(out)) return ctx.Fail("expected a finite number");
    // Checked against the type the value fills: 1e39 is a fine double and infinity as a float.
    if (std::fabs(out) > maxMagnitude) return ctx.Fail("number " + j.dump() + " is out of range");
    return true;
}

// Handles the three ways a number can be stored, because each needs its own comparison to avoid a
// lossy conversion. A float is accepted when it is whole: 3.0 gives 3, 3.5 fails. out is written
// only on success.
bool ReadInteger(const Json& j, long long lo, long long hi, long long& out, FieldContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a whole number, got " + Describe(j));
    if (j.is_number_float()) {
        double d = j.get<double>();
        // Infinity equals its own floor, so the whole-number test alone would let it through to
        // the range check.
        if (!std::isfinite(d) || d != std::floor(d)) return ctx.Fail("expected a whole number, got " + j.dump());
        // hi + 1 is exact where hi itself is not (2^63 - 1 rounds up to 2^63, past the range).
        if (d < (double)lo || d >= (double)hi + 1.0) return ctx.Fail("number " + j.dump() + " is out of range");
        out = (long long)d;
        return true;
    }
    if (j.is_number_unsigned()) {
        unsigned long long u = j.get<unsigned long long>();
        // Compared as unsigned, because a value above 2^63 - 1 would turn negative if converted
        // first. lo is not tested: the callers here pass zero or less, which no unsigned value can
        // undercut.
        if (u > (unsigned long long)hi) return ctx.Fail("number " + j.dump() + " is out of range");
        out = (long long)u;
        return true;
    }
    long long v = j.get<long long>();
    if (v < lo || v > hi) return ctx.Fail("number " + j.dump() + " is out of range");
    out = v;
    return true;
}

// out must have room for maxCount floats. A failure part way leaves the earlier elements written
// and got untouched, so the codecs below read into a local array and touch their target only after
// success.
bool ReadFloats(const Json& j, float* out, size_t minCount, size_t maxCount, size_t& got, FieldContext& ctx) {
    auto expected = [&] {
        std::string n = minCount == maxCount ? std::to_string(minCount)
                                             : std::to_string(minCount) + " or " + std::to_string(maxCount);
        return "expected an array of " + n + " numbers, got " + Describe(j);
    };
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) return ctx.Fail(expected());
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return ctx.Fail(expected());
        double d = j[i].get<double>();
        if (!std::isfinite(d)) return ctx.Fail("expected finite numbers");
        // Tested while still a double, since converting a double beyond float's range is undefined
        // behaviour.
        if (std::fabs(d) > (double)std::numeric_limits<float>::max())
            return ctx.Fail("number " + j[i].dump() + " is out of range");
        out[i] = (float)d;
    }
    got = j.size();
    return true;
}

bool ReadName(const Json& j, std::string& out, FieldContext& ctx) {
    if (!j.is_string()) return ctx.Fail("expected a name, got " + Describe(j));
    out = j.get<std::string>();
    return true;
}

// The name must have something before the suffix: "a.json" passes, ".json" alone does not, and
// case matters. Ref fields use this to choose between a template and an object path, so an object
// path ending this way is taken for a template.
bool IsTemplatePath(const std::string& s) { return s.size() > 5 && s.compare(s.size() - 5, 5, ".json") == 0; }
}  // namespace FieldJson

// ---------------------------------------------------------------- codecs

bool FieldCodec<bool>::Read(const Json& j, bool& out, FieldContext& ctx) {
    if (!j.is_boolean()) return ctx.Fail("expected true or false, got " + FieldJson::Describe(j));
    out = j.get<bool>();
    return true;
}

bool FieldCodec<std::string>::Read(const Json& j, std::string& out, FieldContext& ctx) {
    if (!j.is_string()) return ctx.Fail("expected a string, got " + FieldJson::Describe(j));
    out = j.get<std::string>();
    return true;
}

bool FieldCodec<Vector2>::Read(const Json& j, Vector2& out, FieldContext& ctx) {
    float v[2];
    size_t n = 0;
    if (!FieldJson::ReadFloats(j, v, 2, 2, n, ctx)) return false;
    out = {v[0], v[1]};
    return true;
}

bool FieldCodec<Vector3>::Read(const Json& j, Vector3& out, FieldContext& ctx) {
    float v[3];
    size_t n = 0;
    if (!FieldJson::ReadFloats(j, v, 3, 3, n, ctx)) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

bool FieldCodec<Vector4>::Read(const Json& j, Vector4& out, FieldContext& ctx) {
    float v[4];
    size_t n = 0;
    if (!FieldJson::ReadFloats(j, v, 4, 4, n, ctx)) return false;
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

// The element count picks the form: three numbers are Euler angles, four are x, y, z, w, which
// need not have unit length because they are normalised here.
bool FieldCodec<Quaternion>::Read(const Json& j, Quaternion& out, FieldContext& ctx) {
    float v[4];
    size_t n = 0;
    if (!FieldJson::ReadFloats(j, v, 3, 4, n, ctx)) return false;
    if (n == 3) {
        out = Quaternion::Euler(v[0], v[1], v[2]);
        return true;
    }
    Quaternion q{v[0], v[1], v[2], v[3]};
    // The dot product is the squared length, so anything shorter than 1e-4 is refused, not just
    // exact zeros: {0, 0, 0, 0.00005} gives 2.5e-9 and fails.
    if (Quaternion::Dot(q, q) < 1e-8f) return ctx.Fail("a rotation of four zeros is not a rotation");
    out = q.normalized();
    return true;
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, FieldContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (!Color::Parse(s.c_str(), out)) return ctx.Fail("\"" + s + "\" is not a colour");
        return true;
    }
    float v[4];
    size_t n = 0;
    // Checked ahead of ReadFloats so that the message can mention the string form as well.
    if (!j.is_array())
        return ctx.Fail("expected a colour ([r, g, b], [r, g, b, a] or \"#RRGGBB\"), got " + FieldJson::Describe(j));
    if (!FieldJson::ReadFloats(j, v, 3, 4, n, ctx)) return false;
    // Alpha defaults to opaque when left out. Components are not clamped, so values above 1 pass
    // through.
    out = Color(v[0], v[1], v[2], n == 4 ? v[3] : 1.0f);
    return true;
}

// Accepts a raw 32-bit number, the word "Everything" or an array of names. A single layer still
// has to be in an array, as any other plain string is refused. An empty array gives a mask of 0.
bool FieldCodec<LayerMask>::Read(const Json& j, LayerMask& out, FieldContext& ctx) {
    if (j.is_number()) {
        long long v = 0;
        if (!FieldJson::ReadInteger(j, 0, 0xFFFFFFFFll, v, ctx)) return false;
        out = LayerMask((uint32_t)v);
        return true;
    }
    if (j.is_string() && j.get<std::string>() == "Everything") {
        out = LayerMask(LayerMask::kEverything);
        return true;
    }
    if (!j.is_array()) return ctx.Fail("expected a list of layer names or a number, got " + FieldJson::Describe(j));
    uint32_t bits = 0;
    for (auto& e : j) {
        if (!e.is_string()) return ctx.Fail("expected layer names, got " + FieldJson::Describe(e));
        int l = LayerMask::NameToLayer(e.get<std::string>());
        if (l < 0) return ctx.Fail("unknown layer \"" + e.get<std::string>() + "\"");
        // Layers 0 and 3 give 1 | 8 = 9; naming a layer twice changes nothing.
        bits |= 1u << l;
    }
    out = LayerMask(bits);
    return true;
}

void FieldCodec<bool>::Write(const bool& v, FieldWriter& w) { w.Bool(v); }
void FieldCodec<std::string>::Write(const std::string& v, FieldWriter& w) { w.String(v); }

static void writeFloats(std::initializer_list<float> v, FieldWriter& w) {
    w.BeginArray();
    for (float f : v) w.Number(f);
    w.EndArray();
}
void FieldCodec<Vector2>::Write(const Vector2& v, FieldWriter& w) { writeFloats({v.x, v.y}, w); }
void FieldCodec<Vector3>::Write(const Vector3& v, FieldWriter& w) { writeFloats({v.x, v.y, v.z}, w); }
void FieldCodec<Vector4>::Write(const Vector4& v, FieldWriter& w) { writeFloats({v.x, v.y, v.z, v.w}, w); }
void FieldCodec<Color>::Write(const Color& v, FieldWriter& w) { writeFloats({v.r, v.g, v.b, v.a}, w); }

void FieldCodec<Quaternion>::Write(const Quaternion& v, FieldWriter& w) {
    // Euler degrees read better, but only exact when they rebuild the same rotation.
    // Rounded to a ten-thousandth of a degree so that writing what was read changes nothing.
    Vector3 e = v.eulerAngles();
    for (float* a : {&e.x, &e.y, &e.z}) {
        *a = std::round(*a * 1e4f) / 1e4f;
        // Rounding can push an angle just under a full turn up to 360: 359.99997 becomes 360, then
        // 0.
        if (*a >= 360) *a -= 360;
        if (*a == 0) *a = 0;  // no "-0"
    }
    Quaternion back = Quaternion::Euler(e);
    // A quaternion and its negation are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so the limit below tolerates about
    // 0.16 degrees before falling back to the four numbers.
    float d = std::fabs(Quaternion::Dot(back, v.normalized()));
    if (d > 1 - 1e-6f)
        writeFloats({e.x, e.y, e.z}, w);
    else
        writeFloats({v.x, v.y, v.z, v.w}, w);
}

void FieldCodec<LayerMask>::Write(const LayerMask& v, FieldWriter& w) {
    if (v.value == LayerMask::kEverything) return w.String("Everything");
    // Names are gathered before anything is written, because one unnamed layer switches the whole
    // value to a number and an array already begun could not be taken back. A mask of 0 becomes an
    // empty array.
    std::vector<std::string> names;
    for (int l = 0; l < 32; ++l) {
        if (!((v.value >> l) & 1u)) continue;
        std::string n = LayerMask::LayerToName(l);
        if (n.empty()) return w.Integer(v.value);  // an unnamed layer: only the number says it
        names.push_back(n);
    }
    w.BeginArray();
    for (auto& n : names) w.String(n);
    w.EndArray();
}

// ---------------------------------------------------------------- enums and records

namespace {
// A function-local static is built on first use, so registration works even during static
// initialisation of another source file. Elements of an unordered_map keep their address when it
// grows, so pointers handed out by the find functions stay valid as more types register.
std::unordered_map<std::type_index, EnumType>& enums() {
    static std::unordered_map<std::type_index, EnumType> m;
    return m;
}
std::unordered_map<std::type_index, RecordType>& records() {
    static std::unordered_map<std::type_index, RecordType> m;
    return m;
}
}  // namespace

const EnumType* gfFindEnum(std::type_index t) {
    auto it = enums().find(t);
    return it == enums().end() ? nullptr : &it->second;
}

// Registering the same type again replaces its name and values.
bool gfRegisterEnum(std::type_index t, const char* name, std::vector<std::pair<std::string, long long>> values) {
    EnumType& e = enums()[t];
    e.name = name;
    e.values = std::move(values);
    return true;
}

// out may already hold a refused number when this fails; the enum codec passes a local for that
// reason.
bool gfReadEnum(const Json& j, std::type_index t, long long& out, FieldContext& ctx) {
    const EnumType* e = gfFindEnum(t);
    if (j.is_number()) {
        // The range is that of a 32-bit signed int, whatever the enum's underlying type. Without
        // registered names, any number in it is accepted.
        if (!FieldJson::ReadInteger(j, -(1ll << 31), (1ll << 31) - 1, out, ctx)) return false;
        if (!e) return true;
        for (auto& v : e->values)
            if (v.second == out) return true;
        return ctx.Fail(j.dump() + " is not a value of " + e->name);
    }
    if (!j.is_string()) return ctx.Fail("expected a value name, got " + FieldJson::Describe(j));
    std::string s = j.get<std::string>();
    if (!e) return ctx.Fail("this enum has no registered names: give a number");
    for (auto& v : e->values)
        if (v.first == s) {
            out = v.second;
            return true;
        }
    std::string known;
    for (auto& v : e->values) known += (known.empty() ? "" : ", ") + v.first;
    return ctx.Fail("\"" + s + "\" is not a value of " + e->name + " (" + known + ")");
}

// When several names share a value, the one listed first is written. A value without a name is
// written as its number.
void gfWriteEnum(std::type_index t, long long v, FieldWriter& w) {
    if (const EnumType* e = gfFindEnum(t))
        for (auto& n : e->values)
            if (n.second == v) return w.String(n.first);
    w.Integer(v);
}

RecordType* gfFindRecord(std::type_index t) {
    auto it = records().find(t);
    return it == records().end() ? nullptr : &it->second;
}

// Finds or creates the entry. Fields already listed are kept, so a further call for the same type
// adds to them.
RecordType& gfRecord(std::type_index t, const char* name) {
    RecordType& r = records()[t];
    r.name = name;
    return r;
}

// record must point to an object of the type rt was registered for, since the field readers cast
// it unchecked. Members missing from the JSON keep the value they had, and a failure leaves the
// fields read before it changed.
bool gfReadRecord(const Json& j, const RecordType& rt, void* record, FieldContext& ctx) {
    if (!j.is_object()) return ctx.Fail("expected an object (a " + rt.name + "), got " + FieldJson::Describe(j));
    for (auto it = j.begin(); it != j.end(); ++it) {
        const RecordField* f = nullptr;
        for (auto& rf : rt.fields)
            if (rf.name == it.key()) f = &rf;
        if (!f) return ctx.Fail(rt.name + " has no field \"" + std::string(it.key()) + "\"");
        // The field's own reader has already reported the fault; this adds the place, such as
        // "UpgradeVar.price".
        if (!f->read(record, it.value(), ctx)) return ctx.Fail(rt.name + "." + f->name);
    }
    return true;
}

void gfWriteRecord(const RecordType& rt, const void* record, FieldWriter& w) {
    w.BeginObject();
    for (auto& f : rt.fields) {
        w.Key(f.name);
        f.write(record, w);
    }
    w.EndObject();
}

// ---------------------------------------------------------------- component fields

FieldRegistry& FieldRegistry::Get() {
    static FieldRegistry r;
    return r;
}

// Tests each registered set against the component once per class, then answers from byClass_. A
// class with no fields is cached too, as an empty list. For() empties this cache when a new class
// registers, because its set may apply to classes already worked out.
const std::vector<const FieldSet*>& FieldRegistry::setsFor(const Component& c) const {
    const std::type_info* key = &typeid(c);
    auto it = byClass_.find(key);
    if (it != byClass_.end()) return it->second;
    const std::type_index t = typeid(c);
    std::vector<const FieldSet*> own, inherited;
    // isInstance is also true for derived classes, so a component picks up the sets of its bases.
    // Only the exact type goes into own, and bases follow in registration order.
    for (const FieldSet* s : order_)
        if (s->isInstance(c)) (s->type == t ? own : inherited).push_back(s);
    own.insert(own.end(), inherited.begin(), inherited.end());
    return byClass_[key] = own;
}

// The first match wins, so a field of the component's own class hides an inherited one with the
// same name.
const FieldDesc* FieldRegistry::Find(const Component& c, std::string_view name) const {
    for (const FieldSet* s : setsFor(c))
        if (const FieldDesc* f = s->Find(name)) return f;
    return nullptr;
}

// The pointers lead into each set's fields vector, which may move when a field is added, so they
// must not be kept across registration. A hidden base field is still listed.
std::vector<const FieldDesc*> FieldRegistry::Fields(const Component& c) const {
    std::vector<const FieldDesc*> out;
    for (const FieldSet* s : setsFor(c))
        for (auto& f : s->fields) out.push_back(&f);
    return out;
}

// isSet is filled in only by GF_REQUIRED, so its presence marks a required field. For() clears
// this cache on every call, as the cached pointers could dangle once fields are added. The
// returned reference therefore lasts only until the next registration.
const std::vector<const FieldDesc*>& FieldRegistry::Required(const Component& c) const {
    const std::type_info* t = &typeid(c);
    auto it = required_.find(t);
    if (it != required_.end()) return it->second;
    std::vector<const FieldDesc*> out;
    for (const FieldDesc* f : Fields(c))
        if (f->isSet) out.push_back(f);
    return required_[t] = std::move(out);
}

std::vector<std::string> FieldRegistry::FieldNames(const Component& c) const {
    std::vector<std::string> out;
    for (const FieldDesc* f : Fields(c)) out.push_back(f->name);
    return out;
}

// Only logs: registration carries on, and the named field is not enforced as required.
void gfRequiredUnlisted(const std::string& type, const char* field) {
    Log::Error("GF_REQUIRED(" + type + ", " + field + "): the field is not in " + type + "'s GF_FIELDS");
}
