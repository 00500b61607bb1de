/*
 * Implements the longer quaternion and matrix operations and the colour parser. Rotations pass
 * between three forms here: basis vectors become a quaternion in fromBasis, a quaternion becomes a
 * matrix in Rotate, and eulerAngles rebuilds the needed matrix entries to read angles from them.
 * The formulas share the sign and axis conventions of the header, so a change to one has to be
 * carried through the others. Degenerate input such as a zero direction or a singular matrix
 * mostly yields the identity instead of a division by zero.
 */
#include "engine/math/math.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
// Brings an angle into [0, 360). fmod keeps the sign, so -90 stays -90 and becomes 270; a tiny
// negative such as -1e-9 rounds to 360 when added and is then brought to 0.
float wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;  // fmod can round back onto 360
    return r;
}

// Builds the quaternion of a rotation matrix; the axes must be unit length, perpendicular and
// ordered so that x cross y gives z.
Quaternion fromBasis(const Vector3& xa, const Vector3& ya, const Vector3& za) {
    // Columns are the rotated axes.
    float m00 = xa.x, m01 = ya.x, m02 = za.x;
    float m10 = xa.y, m11 = ya.y, m12 = za.y;
    float m20 = xa.z, m21 = ya.z, m22 = za.z;
    float tr = m00 + m11 + m22;
    Quaternion q;
    // Each branch divides by four times one quaternion component, and the tests pick one that is
    // not near zero. For a half turn about y the diagonal is (-1, 1, -1) and the trace -1, so the
    // third branch runs with s = 4 and gives (0, 1, 0, 0).
    if (tr > 0) {
        float s = std::sqrt(tr + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}
}  // namespace

Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // Rotation matrix entries of R = Ry * Rx * Rz.
    float m02 = 2 * (q.x * q.z + q.w * q.y);
    float m22 = 1 - 2 * (q.x * q.x + q.y * q.y);
    float m12 = 2 * (q.y * q.z - q.w * q.x);
    float m10 = 2 * (q.x * q.y + q.w * q.z);
    float m11 = 1 - 2 * (q.x * q.x + q.z * q.z);
    float m00 = 1 - 2 * (q.y * q.y + q.z * q.z);
    float m20 = 2 * (q.x * q.z - q.w * q.y);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sx) < 0.99999f) {
        ex = std::asin(sx);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down, y and z turn about the same axis and can't be told apart.
        // All of the turn goes into y: Euler(90, 30, 10) comes back as (90, 20, 0), which is the
        // same rotation.
        ex = sx > 0 ? Mathf::PI / 2 : -Mathf::PI / 2;
        ey = std::atan2(-m20, m00);
        ez = 0;
    }
    return {wrap360(ex * Mathf::Rad2Deg), wrap360(ey * Mathf::Rad2Deg), wrap360(ez * Mathf::Rad2Deg)};
}

// Shortest rotation that takes one direction to the other; lengths don't matter, and a zero vector
// gives the identity.
Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrMagnitude() == 0 || b.sqrMagnitude() == 0) return identity();
    float d = Vector3::Dot(a, b);
    if (d > 1.0f - 1e-6f) return identity();
    if (d < -1.0f + 1e-6f) {
        // Opposite directions have no unique axis, so one perpendicular to `a` is chosen. Crossing
        // with right fails when `a` lies along x, and then up is used.
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis);
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product holds the sine and 1 + d the cosine part; normalising the sum gives the
    // half angle without trigonometry. From right to up this is (0, 0, 1, 1), normalised to 90
    // degrees about z.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
    Vector3 f = forward.normalized();
    if (f.sqrMagnitude() == 0) return identity();
    Vector3 r = Vector3::Cross(up, f);
    // With `forward` parallel to `up` there is no right axis, so the shortest turn from +z is used
    // and the roll is whatever that gives.
    if (r.sqrMagnitude() < 1e-10f) return FromToRotation(Vector3::forward(), f);
    r = r.normalized();
    // Recomputed from the other two axes, so `up` only has to be a hint and need not be
    // perpendicular to `forward`.
    Vector3 u = Vector3::Cross(f, r);
    return fromBasis(r, u, f);
}

// Turns at constant speed from a to b, both expected to be unit length; t outside [0, 1] carries
// on past the ends.
Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b0, float t) {
    Quaternion b = b0;
    float d = Dot(a, b);
    // q and -q are the same rotation, so flipping the sign picks the shorter way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(th) goes towards 0 and the division would lose precision; the
    // linear blend is as good there.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float th = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quaternion{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

// The right operand acts first: (A * B) * v equals A * (B * v).
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int rr = 0; rr < 4; ++rr) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += at(rr, k) * o.at(k, c);
            r.at(rr, c) = s;
        }
    return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
            at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    // A w of 0 has no finite point; dividing by 1 instead avoids infinities.
    float w = r.w != 0 ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}
// Skips the bottom row and the divide, so it fits matrices such as TRS but not Perspective.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
}
// Leaves out the translation column, as a direction has no position.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z, at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.at(i, j) = at(j, i);
    return r;
}

// Adjugate divided by the determinant. The index pattern works for row-major and column-major
// storage alike, because the inverse of a transpose is the transpose of the inverse.
Matrix4x4 Matrix4x4::inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 r;
    // A singular matrix returns the identity, since r hasn't been filled yet.
    if (det == 0) return r;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) r.m[i] = inv[i] * det;
    return r;
}

Matrix4x4 Matrix4x4::Rotate(const Quaternion& q0) {
    // Without this a quaternion that is not unit length would distort the matrix.
    Quaternion q = q0.normalized();
    Matrix4x4 r;
    r.at(0, 0) = 1 - 2 * (q.y * q.y + q.z * q.z);
    r.at(0, 1) = 2 * (q.x * q.y - q.w * q.z);
    r.at(0, 2) = 2 * (q.x * q.z + q.w * q.y);
    r.at(1, 0) = 2 * (q.x * q.y + q.w * q.z);
    r.at(1, 1) = 1 - 2 * (q.x * q.x + q.z * q.z);
    r.at(1, 2) = 2 * (q.y * q.z - q.w * q.x);
    r.at(2, 0) = 2 * (q.x * q.z - q.w * q.y);
    r.at(2, 1) = 2 * (q.y * q.z + q.w * q.x);
    r.at(2, 2) = 1 - 2 * (q.x * q.x + q.y * q.y);
    return r;
}
Matrix4x4 Matrix4x4::Translate(const Vector3& t) {
    Matrix4x4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}
Matrix4x4 Matrix4x4::Scale(const Vector3& s) {
    Matrix4x4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
}
Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
    Matrix4x4 r = Rotate(q);
    // Scaling the rotation's columns gives the same result as Translate * Rotate * Scale without
    // two full products: a point is scaled, then rotated, then moved.
    for (int row = 0; row < 3; ++row) {
        r.at(row, 0) *= s.x;
        r.at(row, 1) *= s.y;
        r.at(row, 2) *= s.z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
}
Matrix4x4 Matrix4x4::Perspective(float fovYDeg, float aspect, float n, float f) {
    // Maps view space (camera looks along +z) to GL clip space with depth in [-1, 1].
    float t = 1.0f / std::tan(fovYDeg * Mathf::Deg2Rad * 0.5f);
    Matrix4x4 r;
    // The default matrix is the identity, whose 1 in the bottom right corner would spoil w.
    for (float& v : r.m) v = 0;
    r.at(0, 0) = t / aspect;
    r.at(1, 1) = t;
    r.at(2, 2) = (f + n) / (f - n);
    r.at(2, 3) = -2.0f * f * n / (f - n);
    // Copies view z into w for the divide. With n = 1 and f = 3 the depth row is 2z - 3, so z = 1
    // gives -1 / 1 = -1 and z = 3 gives 3 / 3 = 1.
    r.at(3, 2) = 1.0f;
    return r;
}
// Maps the box linearly to [-1, 1] and leaves w at 1. With l = 0 and rr = 800, x = 0 lands on -1
// and x = 800 on 1.
Matrix4x4 Matrix4x4::Ortho(float l, float rr, float b, float t, float n, float f) {
    Matrix4x4 r;
    r.at(0, 0) = 2 / (rr - l);
    r.at(1, 1) = 2 / (t - b);
    r.at(2, 2) = 2 / (f - n);
    r.at(0, 3) = -(rr + l) / (rr - l);
    r.at(1, 3) = -(t + b) / (t - b);
    r.at(2, 3) = -(f + n) / (f - n);
    return r;
}

bool Color::Parse(const char* text, Color& out) {
    if (!text) return false;
    struct Named {
        const char* n;
        Color c;
    };
    static const Named names[] = {{"white", white()}, {"black", black()},          {"red", red()},   {"green", green()},
                                  {"blue", blue()},   {"yellow", yellow()},        {"grey", grey()}, {"gray", grey()},
                                  {"clear", clear()}, {"orange", {1, 0.65f, 0, 1}}};
    // Names must match exactly in lower case, while hex digits may be in either case.
    if (text[0] != '#') {
        for (const auto& n : names)
            if (std::strcmp(n.n, text) == 0) {
                out = n.c;
                return true;
            }
        return false;
    }
    size_t len = std::strlen(text + 1);
    if (len != 6 && len != 8) return false;
    // Alpha starts at 255, so six digits give an opaque colour.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < len / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            char ch = (char)std::tolower((unsigned char)text[1 + i * 2 + k]);
            int d = ch >= '0' && ch <= '9' ? ch - '0' : (ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1);
            if (d < 0) return false;
            byte = byte * 16 + (unsigned)d;
        }
        v[i] = byte;
    }
    // Written only after every digit has been checked, so a failed parse leaves `out` alone.
    // "#FF8000" gives 255, 128, 0, 255 and thus about (1, 0.502, 0, 1).
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}
