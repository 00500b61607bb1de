/*
 * Builds triangle meshes on the CPU and edits them: flat shading, merging, colouring and freeing
 * the arrays. The primitives start with corners shared between triangles; the round ones turn a
 * profile of radius and height pairs around y. A common last step then turns the triangles
 * outward, colours the vertices and splits the corners so that each face has its own normal. The
 * winding has to be settled before that split, because the normals are computed from it. Shading,
 * merging and colouring end by marking the mesh changed, whereas recomputing the bounds or freeing
 * the arrays does not.
 */
#include "engine/render/mesh.h"

#include <cmath>

Color32 Color32::From(const Color& c) {
    // Clamping comes first, so 1.7 gives 255 instead of wrapping round in the byte. Halves round
    // up: 0.5 becomes 127.5 and then 128.
    auto b = [](float v) { return (uint8_t)Mathf::Clamp((int)std::lround(Mathf::Clamp01(v) * 255.0f), 0, 255); };
    return {b(c.r), b(c.g), b(c.b), b(c.a)};
}

void Mesh::RecalculateBounds() {
    if (vertices.empty()) {
        bounds = Bounds{};
        return;
    }
    // Starting from a real vertex and not from zero keeps the origin out of the box of a mesh that
    // lies away from it. Extents are half sizes: x from 2 to 6 gives centre 4 and extent 2.
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& v : vertices) {
        lo = Vector3::Min(lo, v);
        hi = Vector3::Max(hi, v);
    }
    bounds.center = (lo + hi) * 0.5f;
    bounds.extents = (hi - lo) * 0.5f;
}

void Mesh::FlatShade() {
    std::vector<Vector3> v, n;
    std::vector<Color32> c;
    std::vector<Vector2> t;
    std::vector<std::array<uint8_t, 4>> bi;
    std::vector<std::array<float, 4>> bw;
    // An optional array is carried over only when it has one entry per vertex; otherwise it comes
    // out empty, as its entries could not be matched to corners.
    const bool hasC = colors.size() == vertices.size(), hasT = uv.size() == vertices.size();
    const bool hasB = boneIndices.size() == vertices.size() && boneWeights.size() == vertices.size();
    std::vector<uint32_t> idx;
    idx.reserve(indices.size());
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const uint32_t k[3] = {indices[i], indices[i + 1], indices[i + 2]};
        Vector3 a = vertices[k[0]], b = vertices[k[1]], cc = vertices[k[2]];
        Vector3 fn = Vector3::Cross(b - a, cc - a).normalized();
        for (uint32_t j : k) {
            // Each corner gets a vertex of its own, since neighbouring faces need different
            // normals at the same point. A box goes from 8 vertices to 36, and a vertex no
            // triangle uses disappears.
            idx.push_back((uint32_t)v.size());
            v.push_back(vertices[j]);
            n.push_back(fn);
            if (hasC) c.push_back(colors[j]);
            if (hasT) t.push_back(uv[j]);
            if (hasB) {
                bi.push_back(boneIndices[j]);
                bw.push_back(boneWeights[j]);
            }
        }
    }
    vertices = std::move(v);
    normals = std::move(n);
    colors = std::move(c);
    uv = std::move(t);
    boneIndices = std::move(bi);
    boneWeights = std::move(bw);
    indices = std::move(idx);
    RecalculateBounds();
    MarkChanged();
}

void Mesh::Append(const Mesh& o, const Matrix4x4& m, const Color* tint) {
    // The old vertex count is the offset for the appended indices: with 24 vertices present, index
    // 3 of o becomes 27. o must be another mesh, because the loop runs to its vertex count while
    // this one grows. Its bone data and submeshes are not copied.
    const uint32_t base = (uint32_t)vertices.size();
    const bool hadColors = !colors.empty() || !o.colors.empty() || tint;
    // Vertices that had no colour get the default one, so that the colours pushed below line up
    // with their vertices.
    if (hadColors && colors.size() < vertices.size()) colors.resize(vertices.size());
    if (!uv.empty() || !o.uv.empty()) uv.resize(vertices.size());
    for (size_t i = 0; i < o.vertices.size(); ++i) {
        vertices.push_back(m.MultiplyPoint3x4(o.vertices[i]));
        Vector3 nn = i < o.normals.size() ? m.MultiplyVector(o.normals[i]).normalized() : Vector3::up();
        normals.push_back(nn);
        if (hadColors) {
            Color32 c = i < o.colors.size() ? o.colors[i] : Color32{};
            if (tint) {
                // The tint is clamped to 0..1, so the product still fits the byte: 200 with a tint
                // of 0.5 gives 100.
                c.r = (uint8_t)std::lround(c.r * Mathf::Clamp01(tint->r));
                c.g = (uint8_t)std::lround(c.g * Mathf::Clamp01(tint->g));
                c.b = (uint8_t)std::lround(c.b * Mathf::Clamp01(tint->b));
                c.a = (uint8_t)std::lround(c.a * Mathf::Clamp01(tint->a));
            }
            colors.push_back(c);
        }
        if (!uv.empty()) uv.push_back(i < o.uv.size() ? o.uv[i] : Vector2{});
    }
    for (uint32_t k : o.indices) indices.push_back(base + k);
    // The bounds grow by the appended vertices alone: a batch built from many parts stays
    // linear in its size.
    if (base == 0) {
        RecalculateBounds();
    } else if (vertices.size() > base) {
        // Growing the old box relies on the bounds being right for the vertices already present,
        // so code that edits vertices directly must recalculate them before appending.
        Vector3 lo = bounds.center - bounds.extents, hi = bounds.center + bounds.extents;
        for (size_t i = base; i < vertices.size(); ++i) {
            lo = Vector3::Min(lo, vertices[i]);
            hi = Vector3::Max(hi, vertices[i]);
        }
        bounds.center = (lo + hi) * 0.5f;
        bounds.extents = (hi - lo) * 0.5f;
    }
    MarkChanged();
}

void Mesh::ReleaseGeometry() {
    // Swapping with an empty temporary gives the memory back, which clear() would not do, as it
    // keeps the capacity. The bounds are left as they were.
    std::vector<Vector3>().swap(vertices);
    std::vector<Vector3>().swap(normals);
    std::vector<Color32>().swap(colors);
    std::vector<Vector2>().swap(uv);
    std::vector<uint32_t>().swap(indices);
    std::vector<SubMesh>().swap(subMeshes);
    std::vector<std::array<uint8_t, 4>>().swap(boneIndices);
    std::vector<std::array<float, 4>>().swap(boneWeights);
}

void Mesh::SetColor(const Color& c) {
    colors.assign(vertices.size(), Color32::From(c));
    MarkChanged();
}

namespace {

// Every primitive here is convex (or a plane with a known facing), so the winding of each
// triangle can be fixed from its position relative to a point inside: front faces are
// clockwise seen from outside, as the renderer culls.
void OrientAndFinish(Mesh& m, const Vector3& inside, const Color& c, const Vector3* fixedNormal = nullptr) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        Vector3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], cc = m.vertices[m.indices[i + 2]];
        Vector3 n = Vector3::Cross(b - a, cc - a);
        // Outward is the direction from the inside point to the triangle's centre. A plane needs
        // the fixed normal, because its inside point lies in the plane itself and the dot product
        // would be 0.
        Vector3 out = fixedNormal ? *fixedNormal : ((a + b + cc) * (1.0f / 3.0f) - inside);
        // Swapping two corners reverses the winding. On a box of half size 1, corners 0, 1, 3 give
        // n = (0, 0, 4) against an outward z of -1, so the dot product is -4 and they are swapped.
        if (Vector3::Dot(n, out) < 0) std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
    m.SetColor(c);
    m.FlatShade();
}

void Quad(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // The corners must follow the outline, in either direction, since the split runs along the
    // diagonal from a to c.
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A surface of revolution around y: rings of (radius, height) pairs, closed at both ends.
std::shared_ptr<Mesh> Lathe(const std::vector<std::pair<float, float>>& profile, int segments, const Color& c,
                            const char* name) {
    auto m = std::make_shared<Mesh>();
    m->name = name;
    std::vector<uint32_t> ringStart;
    for (auto [r, y] : profile) {
        ringStart.push_back((uint32_t)m->vertices.size());
        // A ring of no radius becomes a single pole vertex, which avoids a circle of coinciding
        // points. isPole below has to use the same limit, as it decides how many vertices a ring
        // is taken to have.
        if (r <= 1e-6f) {
            m->vertices.push_back({0, y, 0});
            continue;
        }
        for (int s = 0; s < segments; ++s) {
            float a = 2 * Mathf::PI * (float)s / (float)segments;
            m->vertices.push_back({r * std::cos(a), y, r * std::sin(a)});
        }
    }
    auto isPole = [&](size_t i) { return profile[i].first <= 1e-6f; };
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        for (int s = 0; s < segments; ++s) {
            // The last segment wraps to the ring's first vertex, so no seam vertex is stored
            // twice.
            uint32_t s1 = (uint32_t)((s + 1) % segments);
            if (isPole(i) && isPole(i + 1)) continue;
            if (isPole(i)) {
                m->indices.insert(m->indices.end(), {ringStart[i], ringStart[i + 1] + s, ringStart[i + 1] + s1});
            } else if (isPole(i + 1)) {
                m->indices.insert(m->indices.end(), {ringStart[i] + s, ringStart[i + 1], ringStart[i] + s1});
            } else {
                Quad(*m, ringStart[i] + s, ringStart[i + 1] + s, ringStart[i + 1] + s1, ringStart[i] + s1);
            }
        }
    }
    // Flat caps on open ends.
    auto cap = [&](size_t i) {
        if (isPole(i)) return;
        // The cap is a fan from the ring's first vertex: 6 segments give 4 triangles. A pole end
        // is already closed by the triangles that meet there.
        for (int s = 1; s + 1 < segments; ++s)
            m->indices.insert(m->indices.end(), {ringStart[i], ringStart[i] + s, ringStart[i] + s + 1});
    };
    cap(0);
    cap(profile.size() - 1);
    float y0 = profile.front().second, y1 = profile.back().second;
    OrientAndFinish(*m, {0, (y0 + y1) * 0.5f, 0}, c);
    return m;
}

}  // namespace

namespace Primitives {

std::shared_ptr<Mesh> Box(const Vector3& size, const Color& c) {
    auto m = std::make_shared<Mesh>();
    m->name = "Box";
    Vector3 h = size * 0.5f;
    // The bits of i pick the sides: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5 is (+x, -y,
    // +z). Each quad below joins the four corners that share one bit's value.
    for (int i = 0; i < 8; ++i)
        m->vertices.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    Quad(*m, 0, 1, 3, 2);
    Quad(*m, 4, 5, 7, 6);
    Quad(*m, 0, 1, 5, 4);
    Quad(*m, 2, 3, 7, 6);
    Quad(*m, 0, 2, 6, 4);
    Quad(*m, 1, 3, 7, 5);
    OrientAndFinish(*m, Vector3::zero(), c);
    return m;
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings, const Color& c) {
    std::vector<std::pair<float, float>> p;
    // With a single ring step the profile would be just two poles, with no surface between them.
    rings = std::max(rings, 2);
    for (int i = 0; i <= rings; ++i) {
        float a = Mathf::PI * (float)i / (float)rings;
        p.push_back({i == 0 || i == rings ? 0.0f : radius * std::sin(a), -radius * std::cos(a)});
    }
    auto m = Lathe(p, std::max(segments, 3), c, "Sphere");
    return m;
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, const Color& c) {
    std::vector<std::pair<float, float>> p;
    // This is half the straight part: radius 0.5 and height 2 give 0.5. A height below twice the
    // radius gives 0, and the shape becomes a sphere taller than asked.
    float half = std::max(0.0f, height * 0.5f - radius);
    const int cap = 3;
    for (int i = 0; i <= cap; ++i) {
        float a = Mathf::PI * 0.5f * (float)i / (float)cap;
        p.push_back({i == 0 ? 0.0f : radius * std::sin(a), -half - radius * std::cos(a)});
    }
    // Counting down starts the upper half at full radius, so the side wall forms between this ring
    // and the last one of the lower half.
    for (int i = cap; i >= 0; --i) {
        float a = Mathf::PI * 0.5f * (float)i / (float)cap;
        p.push_back({i == 0 ? 0.0f : radius * std::sin(a), half + radius * std::cos(a)});
    }
    auto m = Lathe(p, std::max(segments, 3), c, "Capsule");
    return m;
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, const Color& c) {
    return Lathe({{radius, -height * 0.5f}, {radius, height * 0.5f}}, std::max(segments, 3), c, "Cylinder");
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments, const Color& c) {
    // The base sits at y = 0 and the tip at height, whereas the cylinder is centred on the origin.
    return Lathe({{radius, 0}, {0, height}}, std::max(segments, 3), c, "Cone");
}

std::shared_ptr<Mesh> Plane(float width, float depth, int cells, const Color& c) {
    auto m = std::make_shared<Mesh>();
    m->name = "Plane";
    cells = std::max(cells, 1);
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            m->vertices.push_back({width * ((float)x / cells - 0.5f), 0, depth * ((float)z / cells - 0.5f)});
    for (int z = 0; z < cells; ++z)
        for (int x = 0; x < cells; ++x) {
            // A row holds cells + 1 points. With 2 cells, the cell at x = 1, z = 1 starts at 4 and
            // uses corners 4, 7, 8 and 5.
            uint32_t a = (uint32_t)(z * (cells + 1) + x);
            Quad(*m, a, a + (uint32_t)cells + 1, a + (uint32_t)cells + 2, a + 1);
        }
    Vector3 up = Vector3::up();
    OrientAndFinish(*m, Vector3::zero(), c, &up);
    return m;
}

}  // namespace Primitives
