/*
 * Provides the small value types for geometry and colour, with most operations inline. The types
 * build on each other: vectors use the scalar helpers, quaternions rotate vectors, and matrices
 * are composed from both. Operations return new values, apart from the assigning operators,
 * Normalize, Encapsulate and element access. Very short vectors normalise to zero and a zero
 * quaternion to the identity, and callers use those results to detect degenerate input.
 */
#pragma once
// Vectors, quaternions, matrices and the scalar helpers the game code uses.
// Conventions: x right, y up, z forward (left-handed); Euler triples in degrees applied
// z, then x, then y; every Lerp clamps its factor to [0, 1].
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Mathf {
constexpr float PI = 3.14159265358979323846f;
constexpr float Deg2Rad = PI / 180.0f;
constexpr float Rad2Deg = 180.0f / PI;
// The smallest normal float, used as a guard against dividing by zero; it is far too small to
// serve as a comparison tolerance, for which Approximately exists.
constexpr float Epsilon = 1.17549435e-38f;
constexpr float Infinity = INFINITY;
// NaN fails both comparisons and comes back unchanged.
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// a + b held to the int range: stored counters may hold anything a save was given.
inline int AddClamped(int a, int b) { return (int)Clamp((int64_t)a + b, (int64_t)INT32_MIN, (int64_t)INT32_MAX); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// Also works with a above b: InverseLerp(10, 0, 2.5) is 0.75. Equal ends give 0 instead of
// dividing by zero.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }
inline float MoveTowards(float cur, float target, float maxDelta) {
    // Returning the target itself stops the value from overshooting or hovering around it by
    // rounding. A negative maxDelta moves away from the target.
    if (std::fabs(target - cur) <= maxDelta) return target;
    return cur + (target > cur ? maxDelta : -maxDelta);
}
// Wraps t into [0, length).
inline float Repeat(float t, float length) { return Clamp(t - std::floor(t / length) * length, 0.0f, length); }
// Shortest signed difference between two angles in degrees, in [-180, 180].
inline float DeltaAngle(float current, float target) {
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it is 340, which the next
    // line turns into -20.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
// The result isn't wrapped: halfway from 350 to 10 is 360, not 0.
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline bool Approximately(float a, float b) {
    // The tolerance grows with the values, about 0.001 near 1000; the tiny floor lets two zeros
    // compare as equal.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-37f);
}
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The cubic 3t² - 2t³ is flat at both ends: t = 0.25 becomes 0.15625, so from 0 to 10 the
    // result is 1.5625.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}
inline int RoundToInt(float v) { return (int)std::nearbyint(v); }  // halves to even
inline int FloorToInt(float v) { return (int)std::floor(v); }
inline int CeilToInt(float v) { return (int)std::ceil(v); }
}  // namespace Mathf

// Plain pair of floats, zero by default; comparison is exact, with no tolerance.
struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        float m = magnitude();
        // Too short to have a dependable direction: the result is zero, not a unit vector.
        return m > 1e-5f ? *this / m : Vector2{};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return a + (b - a) * t;
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLen) {
        float m = v.magnitude();
        // Only shortens: (3, 4) held to 2.5 becomes (1.5, 2), while shorter vectors pass
        // unchanged.
        return m > maxLen && m > 0 ? v * (maxLen / m) : v;
    }
};
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

// Used for positions, directions, scales and Euler triples alike; nothing in the type tells them
// apart.
struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Implicit on purpose of use: a Vector2 can be passed where a Vector3 is expected, with z = 0.
    // The way back is explicit because it drops z.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }
    // Indices other than 0 and 1 all reach z; there is no range check.
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    Vector3& operator-=(const Vector3& o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }
    explicit operator Vector2() const { return {x, y}; }
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        // FromToRotation and LookRotation test for this zero result to catch unusable directions.
        return m > 1e-5f ? *this / m : Vector3{};
    }
    void Normalize() { *this = normalized(); }
    static float Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order matters, as swapping the operands flips the result: right cross up is forward, and
    // up cross forward is right.
    static Vector3 Cross(const Vector3& a, const Vector3& b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(const Vector3& a, const Vector3& b) { return (a - b).magnitude(); }
    static Vector3 Lerp(const Vector3& a, const Vector3& b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 LerpUnclamped(const Vector3& a, const Vector3& b, float t) {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 MoveTowards(const Vector3& cur, const Vector3& target, float maxDelta) {
        Vector3 d = target - cur;
        float m = d.magnitude();
        // The zero check matters for a negative maxDelta, where the first test fails and the
        // division below would be by zero.
        if (m <= maxDelta || m == 0.0f) return target;
        return cur + d / m * maxDelta;
    }
    static Vector3 ClampMagnitude(const Vector3& v, float maxLen) {
        float m = v.magnitude();
        return m > maxLen && m > 0 ? v * (maxLen / m) : v;
    }
    static Vector3 Project(const Vector3& v, const Vector3& n) {
        // Dividing by n·n means `n` need not be unit length. A zero `n` projects to zero, so
        // ProjectOnPlane then returns `v` as it was.
        float d = Dot(n, n);
        return d < Mathf::Epsilon ? Vector3{} : n * (Dot(v, n) / d);
    }
    static Vector3 ProjectOnPlane(const Vector3& v, const Vector3& n) { return v - Project(v, n); }
    // Unsigned angle in degrees between two directions.
    static float Angle(const Vector3& a, const Vector3& b) {
        float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (d < 1e-15f) return 0.0f;
        // The clamp absorbs rounding, since acos of slightly more than 1 is NaN.
        return std::acos(Mathf::Clamp(Dot(a, b) / d, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    }
    static float SignedAngle(const Vector3& a, const Vector3& b, const Vector3& axis) {
        float ang = Angle(a, b);
        // Positive when a cross b points along `axis`: from right to up about forward is +90,
        // about back it is -90. A zero dot product keeps the angle positive.
        return Dot(axis, Cross(a, b)) < 0 ? -ang : ang;
    }
    // Expects a unit `n`: (1, -1, 0) reflected off up has dot -1 and becomes (1, 1, 0).
    static Vector3 Reflect(const Vector3& dir, const Vector3& n) { return dir - n * (2.0f * Dot(n, dir)); }
    static Vector3 Min(const Vector3& a, const Vector3& b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    }
    static Vector3 Max(const Vector3& a, const Vector3& b) {
        return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
    }
};
inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

// Homogeneous vector for matrix work: w = 1 lets the translation column act on it, w = 0 leaves it
// out.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    constexpr Vector4(const Vector3& v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    Vector3 xyz() const { return {x, y, z}; }
};

// Rotation as a unit quaternion, the identity by default. The constructor doesn't normalise, so
// hand-made values need normalized() before they rotate vectors.
struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    // The right operand turns first, so (a * b) * v equals a * (b * v); Euler relies on this for
    // its z, x, y order.
    Quaternion operator*(const Quaternion& q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    Vector3 operator*(const Vector3& v) const {
        // v' = v + 2w(q x v) + 2 q x (q x v)
        Vector3 q{x, y, z};
        // This short form holds for unit quaternions only; another length would also change the
        // size of the vector.
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
    bool operator==(const Quaternion& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
    bool operator!=(const Quaternion& o) const { return !(*this == o); }

    static float Dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    Quaternion normalized() const {
        float m = std::sqrt(Dot(*this, *this));
        return m < Mathf::Epsilon ? identity() : Quaternion{x / m, y / m, z / m, w / m};
    }
    static Quaternion Inverse(const Quaternion& q) {
        float n = Dot(q, q);
        if (n <= 0) return identity();
        // Dividing by the squared length makes this a true inverse even for a quaternion that is
        // not unit length; for a unit one it is just the conjugate.
        return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
    }
    // The axis may have any length above the normalising limit. Half the angle is stored: 90
    // degrees about up gives about (0, 0.707, 0, 0.707).
    static Quaternion AngleAxis(float degrees, const Vector3& axis) {
        Vector3 a = axis.normalized();
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {a.x * s, a.y * s, a.z * s, std::cos(h)};
    }
    // Rotation applying z, then x, then y (degrees).
    static Quaternion Euler(float ex, float ey, float ez) {
        return AngleAxis(ey, Vector3::up()) * AngleAxis(ex, Vector3::right()) * AngleAxis(ez, Vector3::forward());
    }
    static Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
    // Euler triple (degrees) with each component in [0, 360).
    Vector3 eulerAngles() const;
    static Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3::up());
    static Quaternion FromToRotation(const Vector3& from, const Vector3& to);
    static float Angle(const Quaternion& a, const Quaternion& b) {
        // The absolute value treats q and -q as the same rotation, so the angle stays within [0,
        // 180].
        float d = std::min(std::fabs(Dot(a.normalized(), b.normalized())), 1.0f);
        // Differences below roughly 0.16 degrees read as exactly 0, which RotateTowards tests
        // before it divides.
        return d > 1.0f - 1e-6f ? 0.0f : std::acos(d) * 2.0f * Mathf::Rad2Deg;
    }
    // Normalised linear blend along the shorter arc, factor clamped.
    static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float t) {
        return LerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Quaternion LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
        // Flipping b when the dot product is negative keeps the blend on the shorter arc. The
        // speed is not quite even along the way, unlike SlerpUnclamped.
        float s = Dot(a, b) < 0 ? -1.0f : 1.0f;
        Quaternion r{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
                     a.w + (s * b.w - a.w) * t};
        return r.normalized();
    }
    static Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
        return SlerpUnclamped(a, b, Mathf::Clamp01(t));
    }
    static Quaternion SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
    static Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
        float ang = Angle(from, to);
        if (ang == 0.0f) return to;
        // The allowed step becomes a fraction of the whole turn: 30 of 90 degrees is a third. The
        // min stops it at `to`.
        return SlerpUnclamped(from, to, std::min(1.0f, maxDegrees / ang));
    }
};

// Column-major 4x4 matrix (m[col*4+row]) acting on column vectors.
struct Matrix4x4 {
    // Starts as the identity, so Translate, Scale and Rotate only set the entries that differ.
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix4x4 identity() { return {}; }
    // Translation sits in column 3, that is m[12] to m[14].
    float& at(int row, int col) { return m[col * 4 + row]; }
    float at(int row, int col) const { return m[col * 4 + row]; }
    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(const Vector4& v) const;
    Vector3 MultiplyPoint(const Vector3& p) const;     // with perspective divide
    Vector3 MultiplyPoint3x4(const Vector3& p) const;  // affine
    Vector3 MultiplyVector(const Vector3& v) const;
    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    static Matrix4x4 Translate(const Vector3& t);
    static Matrix4x4 Scale(const Vector3& s);
    static Matrix4x4 Rotate(const Quaternion& r);
    // Perspective projection to GL clip space; fovY in degrees. The camera looks along +z.
    static Matrix4x4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
};

// Small deterministic hash-free helpers for colours.
struct Color {
    // Opaque white by default, which leaves another colour unchanged when multiplied. Components
    // aren't clamped to [0, 1].
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static Color Lerp(const Color& a, const Color& b, float t) {
        t = Mathf::Clamp01(t);
        return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
    }
    // Scales alpha together with the colour channels.
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color& o) const { return !(*this == o); }
    // Parses "#RRGGBB", "#RRGGBBAA" or a few names; false on anything else.
    static bool Parse(const char* text, Color& out);
};

// The constructor normalises the direction, so GetPoint measures in world units; a direction
// assigned to the field afterwards is used as it is.
struct Ray {
    Vector3 origin;
    Vector3 direction;  // normalised
    Ray() = default;
    Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float d) const { return origin + direction * d; }
};

// Axis-aligned box stored as its centre and half its size; size() is therefore twice `extents`.
// Points on the faces count as inside.
struct Bounds {
    Vector3 center;
    Vector3 extents;
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
    bool Contains(const Vector3& p) const {
        Vector3 a = min(), b = max();
        return p.x >= a.x && p.x <= b.x && p.y >= a.y && p.y <= b.y && p.z >= a.z && p.z <= b.z;
    }
    // Grows the box just enough to hold `p`. A default box is a point at the origin, so the origin
    // stays included unless `center` is set first.
    void Encapsulate(const Vector3& p) {
        // Both corners are taken before `center` changes, as min() and max() depend on it. For x
        // from -1 to 1 and p.x = 3, the corners -1 and 3 give centre 1 and extent 2.
        Vector3 a = Vector3::Min(min(), p), b = Vector3::Max(max(), p);
        center = (a + b) * 0.5f;
        extents = (b - a) * 0.5f;
    }
};
