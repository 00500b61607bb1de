// Reading JSON text into a JsonDoc (see json_doc.h).
//
// The reader walks the text once with a stack of its own (no call per nesting level, so any
// depth reads), keeps the values of the containers it is inside on two scratch lists and,
// as each container closes, moves them into the document's blocks at their final size.
// Most numbers become values without strtod: digits that fit a double exactly, scaled by
// an exactly representable power of ten, round once, as strtod does. Text it refuses goes
// to nlohmann's parser for the message.
#include "engine/assets/json_doc.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

namespace {

using Library = nlohmann::ordered_json;

// Builds a library tree by recursion, one call per nesting level, so dump() can use the library's
// writer. The library type keeps members in insertion order, so they come out in the order the
// document holds them.
Library toLibrary(const JsonValue& v) {
    switch (v.kind()) {
        case JsonValue::Kind::Null:
            return Library();
        case JsonValue::Kind::Boolean:
            return Library(v.get<bool>());
        case JsonValue::Kind::Integer:
            return Library((Library::number_integer_t)v.get<long long>());
        case JsonValue::Kind::Unsigned:
            return Library((Library::number_unsigned_t)v.get<unsigned long long>());
        case JsonValue::Kind::Float:
            return Library(v.get<double>());
        case JsonValue::Kind::String:
            return Library(v.get<std::string>());
        case JsonValue::Kind::Array: {
            Library a = Library::array();
            for (const JsonValue& e : v) a.push_back(toLibrary(e));
            return a;
        }
        case JsonValue::Kind::Object: {
            Library o = Library::object();
            for (auto it = v.begin(); it != v.end(); ++it) o[std::string(it.key())] = toLibrary(*it);
            return o;
        }
    }
    return Library();
}

// Collects the parser's message without exceptions (the web build cannot catch them).
struct ParseErrorSax : nlohmann::json_sax<Library> {
    std::string message;
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // The message is copied out because the exception object belongs to the library. Returning
    // false stops the parse at this first error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        return false;
    }
};

// Parses the refused text a second time, just for the library's wording. No values are built,
// since the handler's other callbacks do nothing but return true.
std::string libraryMessage(const std::string& text) {
    ParseErrorSax sax;
    // The last two arguments ask for the whole text to be consumed and for comments to be skipped,
    // which matches what Reader accepts.
    Library::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, true);
    // The message is empty if the library finds no error in text the reader refused, so a general
    // one stands in.
    std::string what = sax.message.empty() ? "not valid JSON" : sax.message;
    // Drops the library's prefix: "[json.exception.parse_error.101] parse error at..." becomes
    // "parse error at...". The rfind with position 0 is a starts-with test, so a message without
    // that prefix stays whole.
    if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
        what = what.substr(p + 2);
    return what;
}

}  // namespace

// ---------------------------------------------------------------- values

const JsonValue& JsonValue::null() {
    // One shared value serves every failed lookup, so at() can return a reference without
    // allocating or dangling.
    static const JsonValue none{};
    return none;
}

// Any other kind reads as false. Numbers are not converted, so 1 is false here too.
template <>
bool JsonValue::get<bool>() const {
    return is_boolean() && b_;
}
// Values that are not numbers read as 0. A 64-bit integer beyond 2^53 may round, as a double holds
// 53 significant bits.
template <>
double JsonValue::get<double>() const {
    switch (kind_) {
        case Kind::Integer:
            return (double)i_;
        case Kind::Unsigned:
            return (double)u_;
        case Kind::Float:
            return d_;
        default:
            return 0;
    }
}
// A float loses its fraction toward zero: 2.9 gives 2 and -2.9 gives -2. Values that are not
// numbers give 0.
template <>
long long JsonValue::get<long long>() const {
    switch (kind_) {
        case Kind::Integer:
            return (long long)i_;
        case Kind::Unsigned:
            return (long long)u_;
        case Kind::Float:
            return (long long)d_;
        default:
            return 0;
    }
}
// A negative integer wraps modulo 2^64, so -1 reads as 18446744073709551615. Check the kind first
// where the sign matters.
template <>
unsigned long long JsonValue::get<unsigned long long>() const {
    switch (kind_) {
        case Kind::Integer:
            return (unsigned long long)i_;
        case Kind::Unsigned:
            return (unsigned long long)u_;
        case Kind::Float:
            return (unsigned long long)d_;
        default:
            return 0;
    }
}
template <>
std::string JsonValue::get<std::string>() const {
    return std::string(string());
}

// A linear scan over two parallel arrays: keys_[i] names items_[i]. Reader::close() leaves no
// duplicate keys, so the first match is the sole one. Anything but an object gives end().
JsonValue::Iterator JsonValue::find(std::string_view key) const {
    if (!is_object()) return end();
    for (uint32_t i = 0; i < n_; ++i)
        if (keys_[i] == key) return {items_ + i, keys_ + i};
    return end();
}

// A missing key, or a value that is not an object, yields the shared null, so lookups can be
// chained: at("a").at("b") is null if either step fails. A member that is present but null looks
// the same here; use find() to tell them apart.
const JsonValue& JsonValue::at(std::string_view key) const {
    auto it = find(key);
    return it == end() ? null() : *it;
}

std::string JsonValue::dump() const { return toLibrary(*this).dump(); }

// ---------------------------------------------------------------- reading

void* JsonDoc::allocate(size_t bytes) {
    // Rounds up to a multiple of 8, so 13 becomes 16. As every request is rounded, used_ stays a
    // multiple of 8 and each piece starts on an 8-byte boundary.
    bytes = (bytes + 7) & ~size_t(7);
    if (bytes == 0) return nullptr;
    if (used_ + bytes > capacity_) {
        // Blocks grow with the document: a small file takes one small block.
        size_t size = std::max<size_t>(bytes, std::max<size_t>(4096, capacity_ * 2));
        // used_ and capacity_ describe the newest block alone. Older blocks stay where they are,
        // so pointers already handed out remain valid, and whatever was left at the end of the
        // previous block goes unused. A first request of 104 bytes opens a 4096-byte block; if
        // 5000 bytes come next, the new block has 8192.
        blocks_.emplace_back(new uint64_t[size / 8]);
        used_ = 0;
        capacity_ = size;
    }
    void* p = reinterpret_cast<char*>(blocks_.back().get()) + used_;
    used_ += bytes;
    return p;
}

// Turns one text into values stored in the document. p_ moves forward through the text, and a step
// that returns false ends the whole read, so nothing restores p_ or the scratch lists after a
// refusal.
class JsonDoc::Reader {
public:
    Reader(JsonDoc& doc, const char* begin, const char* end) : doc_(doc), p_(begin), end_(end) {}

    // The outer loop starts a value and the inner loop deals with one that has ended. For
    // [1,{"a":2}], the array opens at item 0 and 1 is pushed; the object opens at item 1 and 2 is
    // pushed. Its brace closes it over that one item, the finished object is pushed as the array's
    // second item, and the bracket closes the array over both.
    bool Document(JsonValue& out) {
        // A UTF-8 byte-order mark is skipped; a partial one is an error.
        if (end_ - p_ >= 3 && (unsigned char)p_[0] == 0xEF && (unsigned char)p_[1] == 0xBB &&
            (unsigned char)p_[2] == 0xBF)
            p_ += 3;
        JsonValue v;
        for (;;) {
            // A value begins here.
            if (!space() || p_ == end_) return false;
            if (*p_ == '{' || *p_ == '[') {
                const bool object = *p_++ == '{';
                // The current list sizes are recorded before any content is read, so everything
                // above them at closing time belongs to this container.
                open_.push_back({object, items_.size(), keys_.size()});
                if (!space() || p_ == end_) return false;
                if (*p_ == (object ? '}' : ']')) {
                    ++p_;
                    v = close();
                } else {
                    // The key is read before its value, which keeps the lists in step: the
                    // container's i-th key belongs to its i-th value.
                    if (object && !key()) return false;
                    continue;
                }
            } else if (!scalar(v)) {
                return false;
            }
            // A value ended: it is the document, or the next element or member of a container.
            for (;;) {
                if (open_.empty()) {
                    // The result is stored before the rest of the text is checked. If anything but
                    // space or comments follows, this returns false and Parse() resets the root.
                    out = v;
                    // nlohmann's parser takes a NUL byte as the end of the text.
                    return space() && (p_ == end_ || *p_ == '\0');
                }
                items_.push_back(v);
                const bool object = open_.back().object;
                if (!space() || p_ == end_) return false;
                if (*p_ == ',') {
                    ++p_;
                    // After a comma a closing bracket is not looked for, so a trailing comma is
                    // refused: {"a":1,} fails here in key(), and [1,] fails in scalar() at the
                    // bracket.
                    if (object && (!space() || !key())) return false;
                    break;
                }
                if (*p_ != (object ? '}' : ']')) return false;
                ++p_;
                // The closed container becomes the value that just ended, and the inner loop goes
                // round again. A run such as ]]] therefore unwinds without recursion.
                v = close();
            }
        }
    }

private:
    struct Open {
        bool object;
        size_t items, keys;  // where its values and keys start on the scratch lists
    };

    // The container on top of the stack, closed: its values (and keys) into the document.
    JsonValue close() {
        const Open o = open_.back();
        open_.pop_back();
        JsonValue v;
        v.kind_ = o.object ? JsonValue::Kind::Object : JsonValue::Kind::Array;
        // Nested containers have closed by now and removed their own entries, so what lies above
        // the recorded start is exactly this container's direct values.
        const size_t n = items_.size() - o.items;
        auto* values = static_cast<JsonValue*>(doc_.allocate(n * sizeof(JsonValue)));
        if (!o.object) {
            // A shallow copy is enough: strings and nested containers already live in the
            // document's blocks, which do not move.
            std::memcpy(static_cast<void*>(values), items_.data() + o.items, n * sizeof(JsonValue));
            v.n_ = (uint32_t)n;
        } else {
            auto* keys = static_cast<std::string_view*>(doc_.allocate(n * sizeof(std::string_view)));
            size_t kept = 0;
            // A repeated key keeps its first place and takes its last value. For
            // {"a":1,"b":2,"a":3}, the third key matches slot 0, so values[0] becomes 3 and kept
            // stays 2. The search over the kept keys makes the cost quadratic in the number of
            // members.
            for (size_t i = 0; i < n; ++i) {
                const std::string_view k = keys_[o.keys + i];
                size_t at = 0;
                while (at < kept && keys[at] != k) ++at;
                if (at == kept) keys[kept++] = k;
                values[at] = items_[o.items + i];
            }
            v.n_ = (uint32_t)kept;
            v.keys_ = keys;
        }
        v.items_ = values;
        // Shrinks the lists to where this container began, uncovering the parent's entries. This
        // must follow the copying above.
        items_.resize(o.items);
        keys_.resize(o.keys);
        return v;
    }

    // Whitespace and comments; false inside a broken comment.
    bool space() {
        // Loops because spaces and comments can alternate. Reaching the end of the text counts as
        // success, so callers test p_ against end_ before reading a character.
        for (;;) {
            while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
            if (p_ == end_ || *p_ != '/') return true;
            if (end_ - p_ < 2) return false;
            if (p_[1] == '/') {
                // To the end of the line (a NUL ends it too), the ending character included.
                p_ += 2;
                while (p_ < end_) {
                    const char c = *p_++;
                    if (c == '\n' || c == '\r' || c == '\0') break;
                }
            } else if (p_[1] == '*') {
                p_ += 2;
                for (;;) {
                    if (end_ - p_ < 2 || *p_ == '\0') return false;
                    if (p_[0] == '*' && p_[1] == '/') break;
                    ++p_;
                }
                p_ += 2;
            } else {
                return false;
            }
        }
    }

    // A member's key and its colon.
    bool key() {
        if (p_ == end_ || *p_ != '"') return false;
        std::string_view k;
        if (!string(k)) return false;
        if (!space() || p_ == end_ || *p_ != ':') return false;
        ++p_;
        keys_.push_back(k);
        return true;
    }

    bool literal(const char* word, size_t n) {
        // What follows the word is not examined here: truex passes as true, and Document() then
        // refuses the x.
        if ((size_t)(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    bool scalar(JsonValue& v) {
        // v still holds the previous value, so it is cleared first. The null case relies on this,
        // as it sets no kind.
        v = JsonValue();
        switch (*p_) {
            case '"': {
                std::string_view s;
                if (!string(s)) return false;
                v.kind_ = JsonValue::Kind::String;
                v.str_ = s.data();
                v.n_ = (uint32_t)s.size();
                return true;
            }
            case 't':
                v.kind_ = JsonValue::Kind::Boolean;
                v.b_ = true;
                return literal("true", 4);
            case 'f':
                v.kind_ = JsonValue::Kind::Boolean;
                v.b_ = false;
                return literal("false", 5);
            case 'n':
                return literal("null", 4);
            default:
                return number(v);
        }
    }

    // Copies the bytes into the document, so values do not depend on the input text after parsing.
    // No terminating NUL is added; the length travels with the pointer. An empty string takes no
    // space and points at a literal instead of null.
    std::string_view keep(const char* s, size_t n) {
        char* d = static_cast<char*>(doc_.allocate(n));
        if (n) std::memcpy(d, s, n);
        return {n ? d : "", n};
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
    // Reads four hex digits, first digit highest: 00e9 gives 14 * 16 + 9 = 233. p_ moves on
    // success alone.
    bool hex4(unsigned& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(p_[i]);
            if (h < 0) return false;
            out = out * 16 + (unsigned)h;
        }
        p_ += 4;
        return true;
    }
    // Appends a code point as one to four bytes. For 0xE9 the top bits give 0xC0 | 3 = 0xC3 and
    // the low six give 0x80 | 0x29 = 0xA9.
    static void utf8(unsigned cp, std::string& s) {
        if (cp < 0x80) {
            s += (char)cp;
        } else if (cp < 0x800) {
            s += (char)(0xC0 | (cp >> 6));
            s += (char)(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += (char)(0xE0 | (cp >> 12));
            s += (char)(0x80 | ((cp >> 6) & 0x3F));
            s += (char)(0x80 | (cp & 0x3F));
        } else {
            s += (char)(0xF0 | (cp >> 18));
            s += (char)(0x80 | ((cp >> 12) & 0x3F));
            s += (char)(0x80 | ((cp >> 6) & 0x3F));
            s += (char)(0x80 | (cp & 0x3F));
        }
    }
    // The length of the well-formed UTF-8 sequence at p_ (lead byte 0x80 or above), 0 if none.
    size_t sequence() const {
        const auto* u = (const unsigned char*)p_;
        const size_t left = (size_t)(end_ - p_);
        // Tests one following byte against a range, and fails past the end of the text, so a
        // cut-off sequence is refused.
        auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return i < left && u[i] >= lo && u[i] <= hi;
        };
        const unsigned char c = u[0];
        // Leads 0xC0 and 0xC1 could only begin overlong forms and fall through to 0. The narrowed
        // second-byte ranges below do similar work: after 0xE0 and 0xF0 they bar overlong forms,
        // after 0xED surrogates, and after 0xF4 code points above 0x10FFFF.
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
        if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0) return cont(1, 0x90, 0xBF) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    // A string at p_ (its opening quote), kept in the document.
    bool string(std::string_view& out) {
        // Plain ASCII without escapes is copied straight from the text. The first backslash,
        // control character or non-ASCII byte ends that loop, and the slower one below continues
        // from the same place.
        ++p_;  // '"'
        const char* start = p_;
        while (p_ < end_) {
            const auto c = (unsigned char)*p_;
            if (c == '"') {
                out = keep(start, (size_t)(p_ - start));
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p_;
        }
        // Carries over the plain part already scanned, so the second loop need not start again.
        std::string s(start, p_);
        while (p_ < end_) {
            const auto c = (unsigned char)*p_;
            if (c == '"') {
                ++p_;
                out = keep(s.data(), s.size());
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                size_t n = sequence();
                if (!n) return false;
                s.append(p_, n);
                p_ += n;
                continue;
            }
            if (c != '\\') {
                s += (char)c;
                ++p_;
                continue;
            }
            if (++p_ == end_) return false;
            const char e = *p_++;
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    s += e;
                    break;
                case 'b':
                    s += '\b';
                    break;
                case 'f':
                    s += '\f';
                    break;
                case 'n':
                    s += '\n';
                    break;
                case 'r':
                    s += '\r';
                    break;
                case 't':
                    s += '\t';
                    break;
                case 'u': {
                    unsigned cp = 0;
                    if (!hex4(cp)) return false;
                    // A low surrogate is valid only as the second half of a pair, so one standing
                    // first is refused.
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned lo = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
                        // Joins the two halves, ten bits each: D83D and DE00 give 0x10000 + (0x3D
                        // << 10) + 0x200 = 0x1F600.
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                    }
                    utf8(cp, s);
                    break;
                }
                default:
                    return false;
            }
        }
        return false;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    bool number(JsonValue& v) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        // scalar() sends every unrecognised first character here, so this also refuses stray text,
        // as well as a lone minus.
        if (p_ == end_ || !digit(*p_)) return false;
        // Significant digits (up to 19 kept exactly), and where the decimal point sits.
        uint64_t mantissa = 0;
        int kept = 0, dropped = 0, fractionDigits = 0;
        auto take = [&](char c) {
            if (kept < 19) {
                // Leading zeros use up none of the 19 digits: 0.001 has mantissa 1 with one digit
                // kept.
                if (mantissa != 0 || c != '0') {
                    mantissa = mantissa * 10 + (uint64_t)(c - '0');
                    ++kept;
                }
            } else {
                ++dropped;
            }
        };
        // Nothing is read after a leading zero, so 012 ends at the 1, which Document() refuses.
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && digit(*p_)) take(*p_++);
        }
        const char* intEnd = p_;
        bool isFloat = false;
        if (p_ < end_ && *p_ == '.') {
            isFloat = true;
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ < end_ && digit(*p_)) {
                // Must run before take(), which may raise kept to 19; the digit that fills the
                // last place still has to be counted.
                if (kept < 19) ++fractionDigits;
                take(*p_++);
            }
        }
        long exponent = 0;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            isFloat = true;
            ++p_;
            bool expNegative = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) expNegative = *p_++ == '-';
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ < end_ && digit(*p_)) {
                // Stops growing once it reaches 100000, so a long run of exponent digits cannot
                // overflow.
                if (exponent < 100000) exponent = exponent * 10 + (*p_ - '0');
                ++p_;
            }
            if (expNegative) exponent = -exponent;
        }
        if (!isFloat) {
            // Whole numbers: unsigned, or signed when negative; too large for 64 bits, a float.
            uint64_t u = 0;
            bool fits = true;
            // The builtins return true on overflow. 18446744073709551615 fits, and one more ends
            // the loop and leaves the number to be read as a float.
            for (const char* d = negative ? start + 1 : start; d < intEnd && fits; ++d)
                fits = !__builtin_mul_overflow(u, 10u, &u) && !__builtin_add_overflow(u, (uint64_t)(*d - '0'), &u);
            if (fits && !negative) {
                v.kind_ = JsonValue::Kind::Unsigned;
                v.u_ = u;
                return true;
            }
            if (fits && u <= (uint64_t)INT64_MAX + 1) {
                v.kind_ = JsonValue::Kind::Integer;
                // Negating 2^63 as a signed value would overflow, so the lowest integer is given
                // directly.
                v.i_ = u == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(int64_t)u;
                return true;
            }
        }
        v.kind_ = JsonValue::Kind::Float;
        static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const long scale = exponent - fractionDigits;
        // 12.5e3 has mantissa 125, one fraction digit and exponent 3, so scale is 2 and the result
        // 125 * 100 = 12500. Mantissas up to 2^53 and powers up to 10^22 are exact in a double, so
        // the single multiplication or division is the only rounding.
        if (dropped == 0 && mantissa <= (1ull << 53) && scale >= -22 && scale <= 22) {
            double d = (double)mantissa;
            d = scale < 0 ? d / kPow10[-scale] : d * kPow10[scale];
            // The sign goes on last, so -0.0 keeps its minus.
            v.d_ = negative ? -d : d;
            return true;
        }
        // The rest as nlohmann reads it: strtod on the token, with the locale's decimal point.
        std::string token(start, p_);
        const char point = *std::localeconv()->decimal_point;
        if (point != '.')
            for (char& c : token)
                if (c == '.') c = point;
        v.d_ = std::strtod(token.c_str(), nullptr);
        // 1e400 becomes infinite and is refused, while a number too small for a double is accepted
        // as zero or a tiny value.
        return std::isfinite(v.d_);  // nlohmann refuses an overflow
    }

    JsonDoc& doc_;
    const char* p_;
    const char* end_;
    std::vector<Open> open_;
    // One flat list serves all open containers, each owning the stretch from its recorded start up
    // to the next one's. keys_ is shared the same way.
    std::vector<JsonValue> items_;
    std::vector<std::string_view> keys_;
};

// Frees the blocks of any earlier parse, so values and string views taken from this document
// before the call must not be used after it. On failure the partly built blocks are dropped, the
// root is null and what receives the message; on success what is left untouched.
bool JsonDoc::Parse(const std::string& text, std::string& what) {
    blocks_.clear();
    used_ = capacity_ = 0;
    root_ = JsonValue();
    Reader reader(*this, text.data(), text.data() + text.size());
    if (reader.Document(root_)) return true;
    blocks_.clear();
    used_ = capacity_ = 0;
    root_ = JsonValue();
    what = libraryMessage(text);
    return false;
}
