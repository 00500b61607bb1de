#pragma once
// JSON documents as the loaders read them: scene, template and field text, read-only.
// Every value of a document lives in a few large blocks the document owns, so reading a
// file makes a handful of allocations instead of one per string, list and record, and
// dropping it frees those blocks. The reader accepts exactly what nlohmann's parser accepts
// with comments allowed and gives the same values: unsigned for plain whole numbers, signed
// for negative ones, float for the rest and for whole numbers too large for 64 bits; a
// repeated key keeps its first place and its last value. For text it refuses, the message
// is nlohmann's ("parse error at line 1, column 31: ...").
// The accessors follow nlohmann's names (is_string, get<double>, find, key/value on a
// member iterator) so that code reading values reads the same either way.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class JsonValue {
public:
    enum class Kind : uint8_t { Null, Boolean, Integer, Unsigned, Float, String, Array, Object };

    // Over an array's elements or an object's members (key() and value()), in file order.
    class Iterator {
    public:
        Iterator(const JsonValue* v, const std::string_view* k) : v_(v), k_(k) {}
        const JsonValue& operator*() const { return *v_; }
        const JsonValue* operator->() const { return v_; }
        const JsonValue& value() const { return *v_; }
        std::string_view key() const { return k_ ? *k_ : std::string_view(); }
        Iterator& operator++() {
            ++v_;
            if (k_) ++k_;
            return *this;
        }
        bool operator==(const Iterator& o) const { return v_ == o.v_; }
        bool operator!=(const Iterator& o) const { return v_ != o.v_; }

    private:
        const JsonValue* v_;
        const std::string_view* k_;
    };

    Kind kind() const { return kind_; }
    bool is_null() const { return kind_ == Kind::Null; }
    bool is_boolean() const { return kind_ == Kind::Boolean; }
    bool is_number() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned || kind_ == Kind::Float; }
    bool is_number_integer() const { return kind_ == Kind::Integer || kind_ == Kind::Unsigned; }
    bool is_number_unsigned() const { return kind_ == Kind::Unsigned; }
    bool is_number_float() const { return kind_ == Kind::Float; }
    bool is_string() const { return kind_ == Kind::String; }
    bool is_array() const { return kind_ == Kind::Array; }
    bool is_object() const { return kind_ == Kind::Object; }
    bool is_structured() const { return is_array() || is_object(); }

    // Elements of an array or members of an object; 0 for anything else.
    size_t size() const { return is_structured() ? n_ : 0; }
    bool empty() const { return size() == 0; }
    // An array's element or an object member's value; a null for a place that is not there.
    const JsonValue& operator[](size_t i) const { return i < size() ? items_[i] : null(); }
    const JsonValue& at(size_t i) const { return (*this)[i]; }

    // bool, double (from any number), long long, unsigned long long, std::string; a value
    // of another kind gives the type's zero.
    template <class T>
    T get() const;
    std::string_view string() const { return is_string() ? std::string_view(str_, n_) : std::string_view(); }

    Iterator begin() const { return {is_structured() ? items_ : nullptr, is_object() ? keys_ : nullptr}; }
    Iterator end() const { return {is_structured() ? items_ + n_ : nullptr, nullptr}; }
    // An object's member, or end().
    Iterator find(std::string_view key) const;
    bool contains(std::string_view key) const { return find(key) != end(); }
    // An object member's value; a null when there is none.
    const JsonValue& at(std::string_view key) const;

    // The value as nlohmann writes it compactly ("1.5", "\"fast\"", "[1,2]"): for messages.
    std::string dump() const;

    static const JsonValue& null();

private:
    friend class JsonDoc;
    Kind kind_ = Kind::Null;
    uint32_t n_ = 0;  // string bytes, elements or members
    union {
        bool b_;
        int64_t i_;
        uint64_t u_;
        double d_;
        const char* str_;
        const JsonValue* items_ = nullptr;
    };
    const std::string_view* keys_ = nullptr;  // an object's keys, beside its values
};

template <>
bool JsonValue::get<bool>() const;
template <>
double JsonValue::get<double>() const;
template <>
long long JsonValue::get<long long>() const;
template <>
unsigned long long JsonValue::get<unsigned long long>() const;
template <>
std::string JsonValue::get<std::string>() const;

class JsonDoc {
public:
    JsonDoc() = default;
    JsonDoc(const JsonDoc&) = delete;
    JsonDoc& operator=(const JsonDoc&) = delete;

    // Reads `text` (comments allowed); false with `what` (the parser's message) when it is
    // not JSON. What was read before is dropped.
    bool Parse(const std::string& text, std::string& what);
    const JsonValue& root() const { return root_; }

private:
    class Reader;
    void* allocate(size_t bytes);

    std::vector<std::unique_ptr<uint64_t[]>> blocks_;
    size_t used_ = 0, capacity_ = 0;  // in the last block, bytes
    JsonValue root_;
};
