#pragma once
// The compact binary form of content the generators write beside nothing else (models,
// clips): values and vectors as they lie in memory (little-endian on every target), a
// vector or string led by its count. Reading checks every count against what is left, so a
// file cut short or damaged fails (ok false) instead of reading past its end.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/math/math.h"

static_assert(sizeof(Vector3) == 12 && sizeof(Quaternion) == 16, "packed maths types");

struct CompactWriter {
    std::string out;
    template <class T>
    void pod(const T& v) {
        out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void str(const std::string& s) {
        pod((uint32_t)s.size());
        out += s;
    }
    template <class T>
    void vec(const std::vector<T>& v) {
        pod((uint32_t)v.size());
        out.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    }
};

struct CompactReader {
    const std::string& in;
    size_t at;
    bool ok = true;
    template <class T>
    void pod(T& v) {
        if (!(ok = ok && at + sizeof v <= in.size())) return;
        std::memcpy(&v, in.data() + at, sizeof v);
        at += sizeof v;
    }
    uint32_t count(size_t each) {
        uint32_t n = 0;
        pod(n);
        ok = ok && (size_t)n * each <= in.size() - at;
        return ok ? n : 0;
    }
    void str(std::string& s) {
        // The count first, in its own statement: as two arguments of one call the compiler
        // may read `at` before or after count() moves it past the length (clang reads it
        // before, and every name came back with its length in front).
        const uint32_t n = count(1);
        s.assign(in.data() + at, n);
        at += n;
    }
    template <class T>
    void vec(std::vector<T>& v) {
        v.resize(count(sizeof(T)));
        // An empty vector's data() may be null, which memcpy may not be given even for 0 bytes.
        if (!v.empty()) std::memcpy(v.data(), in.data() + at, v.size() * sizeof(T));
        at += v.size() * sizeof(T);
    }
};
