// Reading JSON text into a document: a direct reader for the common case, and nlohmann's
// parser for anything the reader does not take (it then gives the document or the message).
//
// nlohmann's parser spends most of its time per character (every character of a token is
// also copied for its messages, numbers go through strtod, members are looked up one by one
// and containers grow an element at a time). The reader walks the text once, makes each
// container at its final size and turns most numbers into values without strtod. It
// accepts exactly what nlohmann accepts with comments allowed, and gives the same document
// (the same value types: unsigned for plain whole numbers, signed for negative ones, float
// for the rest and for whole numbers too large for 64 bits; a repeated key keeps its first
// place and its last value). Where it is not sure (a nesting deeper than it walks, bytes it
// does not expect) it gives up and lets nlohmann decide.
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/assets/json_text.h"

namespace JsonText {
namespace {

class Reader {
public:
    Reader(const char* begin, const char* end) : p_(begin), end_(end) {}

    bool Document(Json& out) {
        // A UTF-8 byte-order mark is skipped; a partial one is an error.
        if (end_ - p_ >= 3 && (unsigned char)p_[0] == 0xEF && (unsigned char)p_[1] == 0xBB &&
            (unsigned char)p_[2] == 0xBF)
            p_ += 3;
        if (!value(out, 0)) return false;
        if (!space()) return false;
        return p_ == end_;
    }

private:
    // Deeper nesting is left to nlohmann's parser, which keeps no call per level (the web
    // build's stack is small).
    static constexpr int kMaxDepth = 64;

    // Whitespace and comments; false inside a broken comment.
    bool space() {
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

    bool literal(const char* word, size_t n) {
        if ((size_t)(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    bool value(Json& out, int depth) {
        if (!space() || p_ == end_) return false;
        switch (*p_) {
            case '{':
                return object(out, depth + 1);
            case '[':
                return array(out, depth + 1);
            case '"': {
                std::string s;
                if (!string(s)) return false;
                out = Json(std::move(s));
                return true;
            }
            case 't':
                if (!literal("true", 4)) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null", 4)) return false;
                out = nullptr;
                return true;
            default:
                return number(out);
        }
    }

    bool object(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '{'
        const size_t base = members_.size();
        if (!space() || p_ == end_) return false;
        if (*p_ != '}') {
            for (;;) {
                if (p_ == end_ || *p_ != '"') return false;
                std::string key;
                if (!string(key)) return false;
                if (!space() || p_ == end_ || *p_ != ':') return false;
                ++p_;
                Json v;
                if (!value(v, depth)) return false;
                members_.emplace_back(std::move(key), std::move(v));
                if (!space() || p_ == end_) return false;
                if (*p_ == '}') break;
                if (*p_ != ',') return false;
                ++p_;
                if (!space()) return false;
            }
        }
        ++p_;  // '}'
        out = Json(Json::value_t::object);
        auto& m = out.get_ref<Json::object_t&>();
        m.reserve(members_.size() - base);
        for (size_t i = base; i < members_.size(); ++i) {
            auto& [k, v] = members_[i];
            bool repeated = false;
            for (auto& e : m)
                if (e.first == k) {
                    e.second = std::move(v);
                    repeated = true;
                    break;
                }
            if (!repeated) m.emplace_back(std::move(k), std::move(v));
        }
        members_.resize(base);
        return true;
    }

    bool array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '['
        const size_t base = items_.size();
        if (!space() || p_ == end_) return false;
        if (*p_ != ']') {
            for (;;) {
                Json v;
                if (!value(v, depth)) return false;
                items_.push_back(std::move(v));
                if (!space() || p_ == end_) return false;
                if (*p_ == ']') break;
                if (*p_ != ',') return false;
                ++p_;
            }
        }
        ++p_;  // ']'
        out = Json(Json::value_t::array);
        auto& a = out.get_ref<Json::array_t&>();
        a.reserve(items_.size() - base);
        for (size_t i = base; i < items_.size(); ++i) a.push_back(std::move(items_[i]));
        items_.resize(base);
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }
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
        auto cont = [&](size_t i, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
            return i < left && u[i] >= lo && u[i] <= hi;
        };
        const unsigned char c = u[0];
        if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
        if (c == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2) ? 3 : 0;
        if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return cont(1) && cont(2) ? 3 : 0;
        if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
        if (c == 0xF0) return cont(1, 0x90, 0xBF) && cont(2) && cont(3) ? 4 : 0;
        if (c >= 0xF1 && c <= 0xF3) return cont(1) && cont(2) && cont(3) ? 4 : 0;
        if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
        return 0;
    }

    bool string(std::string& s) {
        ++p_;  // '"'
        const char* start = p_;
        while (p_ < end_) {
            const auto c = (unsigned char)*p_;
            if (c == '"') {
                s.assign(start, p_);
                ++p_;
                return true;
            }
            if (c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p_;
        }
        s.assign(start, p_);
        while (p_ < end_) {
            const auto c = (unsigned char)*p_;
            if (c == '"') {
                ++p_;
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
                    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned lo = 0;
                        if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
                        p_ += 2;
                        if (!hex4(lo) || lo < 0xDC00 || lo > 0xDFFF) return false;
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

    bool number(Json& out) {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_ || !digit(*p_)) return false;
        // Significant digits (up to 19 kept exactly), and where the decimal point sits.
        uint64_t mantissa = 0;
        int kept = 0, dropped = 0, fractionDigits = 0;
        auto take = [&](char c) {
            if (kept < 19) {
                if (mantissa != 0 || c != '0') {
                    mantissa = mantissa * 10 + (uint64_t)(c - '0');
                    ++kept;
                }
            } else {
                ++dropped;
            }
        };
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
                if (exponent < 100000) exponent = exponent * 10 + (*p_ - '0');
                ++p_;
            }
            if (expNegative) exponent = -exponent;
        }
        if (!isFloat) {
            // Whole numbers: unsigned, or signed when negative; too large for 64 bits, a float.
            uint64_t v = 0;
            bool fits = true;
            for (const char* d = negative ? start + 1 : start; d < intEnd && fits; ++d)
                fits = !__builtin_mul_overflow(v, 10u, &v) && !__builtin_add_overflow(v, (uint64_t)(*d - '0'), &v);
            if (fits && !negative) {
                out = Json((Json::number_unsigned_t)v);
                return true;
            }
            if (fits && v <= (uint64_t)INT64_MAX + 1) {
                out = Json(v == (uint64_t)INT64_MAX + 1 ? INT64_MIN : -(Json::number_integer_t)v);
                return true;
            }
        }
        // Digits that fit a double exactly, scaled by an exactly representable power of ten:
        // one rounding, the same as strtod's.
        static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const long scale = exponent - fractionDigits;
        if (dropped == 0 && mantissa <= (1ull << 53) && scale >= -22 && scale <= 22) {
            double d = (double)mantissa;
            d = scale < 0 ? d / kPow10[-scale] : d * kPow10[scale];
            out = Json(negative ? -d : d);
            return true;
        }
        // The rest as nlohmann reads it: strtod on the token, with the locale's decimal point.
        std::string token(start, p_);
        const char point = *std::localeconv()->decimal_point;
        if (point != '.')
            for (char& c : token)
                if (c == '.') c = point;
        const double d = std::strtod(token.c_str(), nullptr);
        if (!std::isfinite(d)) return false;  // nlohmann's "number overflow"
        out = Json(d);
        return true;
    }

    const char* p_;
    const char* end_;
    std::vector<Json> items_;
    std::vector<std::pair<std::string, Json>> members_;
};

// Collects the parser's message without exceptions (the web build cannot catch them).
struct ParseErrorSax : nlohmann::json_sax<Json> {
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
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        return false;
    }
};

}  // namespace

bool Parse(const std::string& text, Json& doc, std::string& what) {
    {
        Reader reader(text.data(), text.data() + text.size());
        Json fast;
        if (reader.Document(fast)) {
            doc = std::move(fast);
            return true;
        }
    }
    doc = Json::parse(text, nullptr, false, true);
    if (!doc.is_discarded()) return true;
    ParseErrorSax sax;
    Json::sax_parse(text, &sax, nlohmann::detail::input_format_t::json, true, true);
    what = sax.message.empty() ? "not valid JSON" : sax.message;
    if (auto p = what.find("] "); what.rfind("[json.exception", 0) == 0 && p != std::string::npos)
        what = what.substr(p + 2);
    return false;
}

}  // namespace JsonText
