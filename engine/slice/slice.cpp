/*
 * Cuts a skinned mesh in two with a plane and drops the halves as physics objects. Enabling the
 * component runs the whole path: a renderer is found, its pose is baked into world space, the
 * baked triangles are sorted or split by the plane, and each half that has triangles becomes a new
 * object with mesh, collider and body. Baking comes first because the splitter ignores bones and
 * needs plane and vertices in one space. A flag remembers a finished cut, so enabling again does
 * not repeat it.
 */
#include "engine/slice/slice.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/fields.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"

GF_INSTALL(Slice) {
    GF_COMPONENT(MeshSlicer);
    GF_FIELDS(MeshSlicer, target, capColor, pieceMass, pieceAbove, pieceBelow);
    GF_OPERATION(MeshSlicer, Slice);
}

namespace {

// Gives each triangle three vertices of its own for flat shading, so an empty vertex list means
// that no triangle was kept.
struct Builder {
    std::shared_ptr<Mesh> m = std::make_shared<Mesh>();
    void Tri(const Vector3& a, const Vector3& b, const Vector3& c, Color32 col) {
        Vector3 n = Vector3::Cross(b - a, c - a);
        // The cross product's length is twice the area. Slivers have no usable normal and are
        // dropped, such as the one left when a lone corner lies exactly on the plane.
        if (n.sqrMagnitude() < 1e-12f) return;
        n = n.normalized();
        for (const Vector3* p : {&a, &b, &c}) {
            m->indices.push_back((uint32_t)m->vertices.size());
            m->vertices.push_back(*p);
            m->normals.push_back(n);
            m->colors.push_back(col);
        }
    }
};

}  // namespace

SliceResult SliceMesh(const Mesh& mesh, const Vector3& point, const Vector3& normalIn, const Color& capColor) {
    const Vector3 n = normalIn.normalized();
    Builder up, down;
    std::vector<std::pair<Vector3, Vector3>> cut;  // segments of the outline, oriented for the upper cap
    auto colorOf = [&](uint32_t i) { return i < mesh.colors.size() ? mesh.colors[i] : Color32{}; };
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        uint32_t idx[3] = {mesh.indices[t], mesh.indices[t + 1], mesh.indices[t + 2]};
        Vector3 p[3];
        float d[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = mesh.vertices[idx[k]];
            d[k] = Vector3::Dot(p[k] - point, n);
        }
        Color32 col = colorOf(idx[0]);
        // A corner exactly on the plane counts as up. The two ends of a cut edge thus have one
        // distance >= 0 and one strictly below, and the division in at() cannot be by zero.
        int nUp = (d[0] >= 0) + (d[1] >= 0) + (d[2] >= 0);
        if (nUp == 3) {
            up.Tri(p[0], p[1], p[2], col);
            continue;
        }
        if (nUp == 0) {
            down.Tri(p[0], p[1], p[2], col);
            continue;
        }
        // Rotate so that vertex 0 is the lone one on its side.
        bool loneUp = nUp == 1;
        int lone = 0;
        for (int k = 0; k < 3; ++k)
            if ((d[k] >= 0) == loneUp) lone = k;
        // Going round from the lone corner keeps the winding, so the three new triangles face the
        // way the old one did.
        int a = lone, b = (lone + 1) % 3, c = (lone + 2) % 3;
        // Distances of 3 and -1 give 3 / (3 + 1): the crossing lies 0.75 of the way from i to j.
        auto at = [&](int i, int j) { return p[i] + (p[j] - p[i]) * (d[i] / (d[i] - d[j])); };
        Vector3 ab = at(a, b), ac = at(a, c);
        Builder& single = loneUp ? up : down;
        Builder& pair = loneUp ? down : up;
        single.Tri(p[a], ab, ac, col);
        pair.Tri(ab, p[b], p[c], col);
        pair.Tri(ab, p[c], ac, col);
        // Keep the cap's winding facing out of each piece: the upper piece's cap faces -n.
        if (loneUp)
            cut.push_back({ac, ab});
        else
            cut.push_back({ab, ac});
    }
    if (!cut.empty()) {
        Vector3 centre;
        for (auto& s : cut) centre += s.first + s.second;
        centre = centre / (float)(2 * cut.size());
        Color32 cap = Color32::From(capColor);
        for (auto& s : cut) {
            // Orient each fan triangle by the plane normal rather than trusting the input winding.
            Vector3 a = s.first, b = s.second;
            // With n = (0, 1, 0) and arms (0, 0, 1) and (1, 0, 0) the cross product is (0, 1, 0),
            // which faces +n, so a and b swap.
            if (Vector3::Dot(Vector3::Cross(a - centre, b - centre), n) > 0) std::swap(a, b);
            up.Tri(centre, a, b, cap);    // faces -n
            down.Tri(centre, b, a, cap);  // faces +n
        }
    }
    SliceResult r;
    if (!up.m->vertices.empty()) r.above = up.m;
    if (!down.m->vertices.empty()) r.below = down.m;
    for (auto* m : {&r.above, &r.below})
        if (*m) (*m)->RecalculateBounds();
    return r;
}

// Leaves normals and bounds unset, since SliceMesh makes both anew for its pieces. Without a
// shared mesh the result is empty, not null.
std::shared_ptr<Mesh> BakeSkinned(const SkinnedMeshRenderer& skin) {
    auto out = std::make_shared<Mesh>();
    const Mesh* src = skin.sharedMesh.get();
    if (!src) return out;
    std::vector<Matrix4x4> pose(src->bindposes.size(), Matrix4x4::identity());
    // A missing bone borrows the renderer's own matrix with no bind pose, so its vertices go where
    // the unskinned mesh would have them.
    for (size_t i = 0; i < pose.size(); ++i)
        if (i < skin.bones.size() && skin.bones[i])
            pose[i] = skin.bones[i]->localToWorldMatrix() * src->bindposes[i];
        else
            pose[i] = skin.transform()->localToWorldMatrix();
    out->vertices.resize(src->vertices.size());
    for (size_t v = 0; v < src->vertices.size(); ++v) {
        Vector3 p = src->vertices[v];
        if (v < src->boneIndices.size() && !pose.empty()) {
            Vector3 acc;
            float wsum = 0;
            for (int k = 0; k < 4; ++k) {
                float w = src->boneWeights[v][(size_t)k];
                size_t bi = src->boneIndices[v][(size_t)k];
                if (w <= 0 || bi >= pose.size()) continue;
                acc += pose[bi].MultiplyPoint3x4(p) * w;
                wsum += w;
            }
            // Dividing by the weights really used makes up for skipped bones: if only 0.5 and 0.25
            // count, the sum is divided by 0.75.
            out->vertices[v] = wsum > 0 ? acc / wsum : skin.transform()->TransformPoint(p);
        } else {
            out->vertices[v] = skin.transform()->TransformPoint(p);
        }
    }
    out->colors = src->colors;
    out->indices = src->indices;
    return out;
}

void MeshSlicer::OnEnable() {
    if (!done_) Slice();
}

void MeshSlicer::Slice() {
    SkinnedMeshRenderer* skin = target.get();
    if (!skin)
        for (Transform* t = transform()->parent(); t && !skin; t = t->parent())
            skin = t->gameObject()->GetComponentInChildren<SkinnedMeshRenderer>();
    if (!skin || !skin->sharedMesh) return;
    // Set only once there is something to cut; after an early return the next enabling tries
    // again.
    done_ = true;
    std::shared_ptr<Mesh> world = BakeSkinned(*skin);
    Color tint = skin->materials.empty() ? Color::white() : skin->materials[0].color;
    SliceResult r = SliceMesh(*world, transform()->position(), transform()->up(), capColor);
    skin->SetEnabled(false);
    Scene* scene = gameObject()->scene();
    auto drop = [&](const std::shared_ptr<Mesh>& m, const char* name) -> GameObject* {
        if (!m) return nullptr;
        // Each piece is centred on its own middle so that its body spins about it.
        Vector3 c = m->bounds.center;
        // Taking c off here and placing the object at c cancel out: with c = (2, 4, 1) a corner at
        // (2, 5, 1) is stored as (0, 1, 0).
        for (auto& v : m->vertices) v -= c;
        m->RecalculateBounds();
        GameObject* go = scene->CreateGameObject(name);
        go->transform()->SetPosition(c);
        go->layer = gameObject()->layer;
        auto* mr = go->AddComponent<MeshRenderer>();
        mr->mesh = m;
        mr->SetMaterial(Material(tint));
        auto* col = go->AddComponent<MeshCollider>();
        // A hull of a sample of the piece's corners keeps the collider cheap.
        size_t step = std::max<size_t>(1, m->vertices.size() / 96);
        // 960 vertices give a step of 10 and 96 points. Below 192 the step is 1 and all are taken;
        // it must not be 0, or the loop would not end.
        for (size_t i = 0; i < m->vertices.size(); i += step) col->vertices.push_back(m->vertices[i]);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = pieceMass;
        return go;
    };
    pieceAbove = drop(r.above, "SliceAbove");
    pieceBelow = drop(r.below, "SliceBelow");
    // Only the upper piece is pushed, along the plane's normal; a velocity change acts the same
    // whatever pieceMass is.
    if (pieceAbove)
        if (Rigidbody* rb = pieceAbove->GetComponent<Rigidbody>())
            rb->AddForce(transform()->up() * 5, ForceMode::VelocityChange);
}
