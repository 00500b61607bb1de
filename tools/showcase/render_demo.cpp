/*
 * Builds a renderer demo from generated meshes, generated images and computed placement.
 * BuildRenderDemo fills a scene in one pass: camera and light, a static street, trees, then two
 * humanoids whose posed bones supply the ends of a rope and the origin of the sparks.
 * BuildHumanoid makes the bones and the mesh skinned to them; PoseBones turns those bones, once
 * through PoseRun or frame by frame through DemoRunCycle. A rig has to be placed and posed before
 * other objects read its bone positions. BuildDemoPanel needs no scene and appends quads to a draw
 * list, and BuildTriangleField makes a separate load scene.
 */
#include "tools/showcase/render_demo.h"

#include <cmath>

#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/render/drawlist.h"
#include "engine/render/lighting.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"

GF_INSTALL(RenderDemo) { GF_COMPONENT(DemoRunCycle); }

namespace {

// The position is relative to `parent`, which must exist already, so BuildHumanoid creates the
// bones from the hips outwards.
Transform* MakeBone(Scene& scene, const char* name, Transform* parent, const Vector3& local) {
    GameObject* g = scene.CreateGameObject(name, parent);
    g->transform()->SetLocalPosition(local);
    return g->transform();
}

// The colour goes into the renderer's material and not into the mesh, so one shared mesh, such as
// the tree crown, can appear in several tints. The ground, road and trunks carry their colour in
// the mesh and pass white here.
GameObject* Spawn(Scene& scene, const std::string& name, const std::shared_ptr<Mesh>& mesh, const Vector3& pos,
                  const Color& color = Color::white(), bool isStatic = false, const Vector3& euler = Vector3::zero(),
                  const Vector3& scale = Vector3::one()) {
    GameObject* g = scene.CreateGameObject(name);
    g->transform()->SetPosition(pos);
    g->transform()->SetEulerAngles(euler);
    g->transform()->SetLocalScale(scale);
    auto* r = g->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->isStatic = isStatic;
    r->material().color = color;
    return g;
}

// Rounds, then clamps: 0.5 gives 127.5 and so 128, and 1.2 gives 306, held at 255 where a bare
// cast would wrap to 50.
uint8_t ToByte(float v) { return (uint8_t)Mathf::Clamp((int)std::lround(v * 255.0f), 0, 255); }

}  // namespace

// Each vertex follows a single bone at full weight, so the limbs move as rigid blocks. The rig is
// returned in its bind pose for the caller to move, scale or pose.
HumanoidRig BuildHumanoid(Scene& scene, const std::string& name, const HumanoidLook& look, Transform* parent) {
    HumanoidRig rig;
    rig.root = scene.CreateGameObject(name, parent);
    Transform* root = rig.root->transform();
    std::vector<Transform*>& b = rig.bones;
    b.resize(HumanoidRig::Count);
    b[HumanoidRig::Hips] = MakeBone(scene, "Hips", root, {0, 0.95f, 0});
    b[HumanoidRig::Spine] = MakeBone(scene, "Spine", b[HumanoidRig::Hips], {0, 0.1f, 0});
    b[HumanoidRig::Head] = MakeBone(scene, "Head", b[HumanoidRig::Spine], {0, 0.55f, 0});
    b[HumanoidRig::UpperArmL] = MakeBone(scene, "UpperArm.L", b[HumanoidRig::Spine], {-0.28f, 0.5f, 0});
    b[HumanoidRig::ForeArmL] = MakeBone(scene, "ForeArm.L", b[HumanoidRig::UpperArmL], {0, -0.31f, 0});
    b[HumanoidRig::UpperArmR] = MakeBone(scene, "UpperArm.R", b[HumanoidRig::Spine], {0.28f, 0.5f, 0});
    b[HumanoidRig::ForeArmR] = MakeBone(scene, "ForeArm.R", b[HumanoidRig::UpperArmR], {0, -0.31f, 0});
    b[HumanoidRig::ThighL] = MakeBone(scene, "Thigh.L", b[HumanoidRig::Hips], {-0.11f, -0.04f, 0});
    b[HumanoidRig::ShinL] = MakeBone(scene, "Shin.L", b[HumanoidRig::ThighL], {0, -0.45f, 0});
    b[HumanoidRig::ThighR] = MakeBone(scene, "Thigh.R", b[HumanoidRig::Hips], {0.11f, -0.04f, 0});
    b[HumanoidRig::ShinR] = MakeBone(scene, "Shin.R", b[HumanoidRig::ThighR], {0, -0.45f, 0});

    // Parts are boxes laid out in the root's space at the bind pose, each bound to one bone.
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name + "Mesh";
    // Working in the root's space cancels the position, turn or scale that `parent` gives the
    // root. The head bone sits at 0.95 + 0.1 + 0.55 = 1.6, so an offset of 0.17 centres the head
    // box at 1.77.
    const Matrix4x4 toRoot = root->worldToLocalMatrix();
    auto part = [&](int bone, const Vector3& size, const Vector3& offset, const Color& c) {
        Vector3 at = toRoot.MultiplyPoint3x4(b[(size_t)bone]->position()) + offset;
        // Read before Append grows the mesh: the vertices from here on belong to this part. The
        // resizes keep one index and one weight entry per vertex, and the loop then points the new
        // ones at `bone`.
        size_t first = mesh->vertices.size();
        mesh->Append(*Primitives::Box(size, c), Matrix4x4::Translate(at));
        mesh->boneIndices.resize(mesh->vertices.size(), {0, 0, 0, 0});
        mesh->boneWeights.resize(mesh->vertices.size(), {1, 0, 0, 0});
        for (size_t i = first; i < mesh->vertices.size(); ++i) mesh->boneIndices[i] = {(uint8_t)bone, 0, 0, 0};
    };
    const Color dark(0.12f, 0.12f, 0.16f);
    part(HumanoidRig::Hips, {0.36f, 0.22f, 0.22f}, {0, 0.02f, 0}, look.pants);
    part(HumanoidRig::Spine, {0.44f, 0.52f, 0.25f}, {0, 0.26f, 0}, look.shirt);
    part(HumanoidRig::Head, {0.3f, 0.32f, 0.3f}, {0, 0.17f, 0}, look.skin);
    part(HumanoidRig::Head, {0.33f, 0.1f, 0.33f}, {0, 0.35f, -0.01f}, look.hair);
    part(HumanoidRig::Head, {0.33f, 0.2f, 0.08f}, {0, 0.24f, -0.14f}, look.hair);
    part(HumanoidRig::Head, {0.05f, 0.06f, 0.02f}, {-0.07f, 0.19f, 0.155f}, dark);
    part(HumanoidRig::Head, {0.05f, 0.06f, 0.02f}, {0.07f, 0.19f, 0.155f}, dark);
    for (int side = 0; side < 2; ++side) {
        int ua = side ? HumanoidRig::UpperArmR : HumanoidRig::UpperArmL;
        int th = side ? HumanoidRig::ThighR : HumanoidRig::ThighL;
        part(ua, {0.13f, 0.33f, 0.13f}, {0, -0.14f, 0}, look.shirt);
        // Adding 1 reaches the forearm, and below the shin, because the Bone enum lists a lower
        // limb straight after its upper one. Reordering the enum would bind these boxes to the
        // wrong bones.
        part(ua + 1, {0.11f, 0.3f, 0.11f}, {0, -0.14f, 0}, look.skin);
        part(th, {0.17f, 0.47f, 0.17f}, {0, -0.21f, 0}, look.pants);
        part(th + 1, {0.14f, 0.44f, 0.14f}, {0, -0.21f, 0}, look.pants);
        part(th + 1, {0.16f, 0.09f, 0.26f}, {0, -0.44f, 0.05f}, dark);
    }
    // A bind pose takes a vertex from the root's space to the bone's space at rest: the head
    // centre at 1.77 becomes 0.17 above the head bone. The current transforms count as the rest
    // pose, so this must run before any posing. The order must match `bones`, since vertices refer
    // to bones by index.
    for (size_t i = 0; i < b.size(); ++i) {
        mesh->bindposes.push_back(b[i]->worldToLocalMatrix() * root->localToWorldMatrix());
        mesh->boneNames.push_back(b[i]->gameObject()->name);
    }
    mesh->RecalculateBounds();
    auto* smr = rig.root->AddComponent<SkinnedMeshRenderer>();
    smr->sharedMesh = mesh;
    for (Transform* t : b) smr->bones.push_back(t);
    smr->rootBone = b[HumanoidRig::Hips];
    return rig;
}

namespace {
// Sets absolute local transforms, so repeated calls do not accumulate; a full stride is 2 pi of
// `t`. `a` scales the motion: at 0 the angles are zero and the hips sit at 0.95, which is the bind
// pose. A list with too few bones is left alone, but its pointers must not be null.
void PoseBones(const std::vector<Transform*>& b, float t, float a) {
    if (b.size() < HumanoidRig::Count) return;
    float s = std::sin(t), c = std::cos(t);
    // The absolute cosine makes the hips bob twice a stride: with `a` at 1 they are at 0.95 when t
    // is 0 and at 0.89 a quarter turn later, when the legs are furthest apart.
    b[HumanoidRig::Hips]->SetLocalPosition({0, 0.95f - 0.06f * a + 0.06f * a * std::fabs(c), 0});
    b[HumanoidRig::Spine]->SetLocalEulerAngles({12 * a, -8 * a * s, 0});
    b[HumanoidRig::Head]->SetLocalEulerAngles({-8 * a, 6 * a * s, 0});
    b[HumanoidRig::ThighL]->SetLocalEulerAngles({-40 * a * s, 0, 0});
    b[HumanoidRig::ThighR]->SetLocalEulerAngles({40 * a * s, 0, 0});
    // The sign of the cosine makes the knees take turns. At t = 0 and full amount the left shin
    // bends 25 + 35 = 60 degrees while the right stays at 25; half a stride later they swap.
    b[HumanoidRig::ShinL]->SetLocalEulerAngles({a * (25 + 35 * std::max(0.0f, c)), 0, 0});
    b[HumanoidRig::ShinR]->SetLocalEulerAngles({a * (25 + 35 * std::max(0.0f, -c)), 0, 0});
    // Each arm swings against the thigh on its own side: a quarter turn in, the left thigh is at
    // -40 degrees and the left arm at 45.
    b[HumanoidRig::UpperArmL]->SetLocalEulerAngles({45 * a * s, 0, -8 * a});
    b[HumanoidRig::UpperArmR]->SetLocalEulerAngles({-45 * a * s, 0, 8 * a});
    b[HumanoidRig::ForeArmL]->SetLocalEulerAngles({-70 * a, 0, 0});
    b[HumanoidRig::ForeArmR]->SetLocalEulerAngles({-70 * a, 0, 0});
}
}  // namespace

void PoseRun(const HumanoidRig& rig, float t, float amount) { PoseBones(rig.bones, t, amount); }

// Phase advances with frame time, so the default speed of 9 gives a stride about every 0.7 seconds
// at any frame rate. One null bone leaves the whole rig unposed for that frame, though the phase
// still moves on. An empty list is stopped by the size check in PoseBones.
void DemoRunCycle::Update() {
    phase += Time::deltaTime * speed;
    std::vector<Transform*> b;
    for (auto& r : bones) b.push_back(r.get());
    for (Transform* t : b)
        if (!t) return;
    PoseBones(b, phase, 1);
}

std::shared_ptr<Image2D> MakeCoinImage(int size) {
    auto img = std::make_shared<Image2D>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Sampling at pixel centres keeps the disc symmetric: at size 64 the first column
            // lands at -0.984 and the last at 0.984.
            float dx = ((float)x + 0.5f) / (float)size * 2 - 1, dy = ((float)y + 0.5f) / (float)size * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy);
            uint8_t* p = img->at(x, y);
            // r is in half-widths, so multiplying by size / 2 turns the distance to the rim into
            // pixels. Beyond r = 1 it clamps to 0, which is transparent.
            float edge = Mathf::Clamp01((1 - r) * (float)size * 0.5f);  // one pixel of soft edge
            Color c = r > 0.78f ? Color(0.93f, 0.62f, 0.1f) : Color(1.0f, 0.82f, 0.2f);
            // A lighter bar across the face reads as shine.
            if (r < 0.62f && std::fabs(dx + dy * 0.3f) < 0.12f) c = Color(1.0f, 0.95f, 0.6f);
            p[0] = ToByte(c.r);
            p[1] = ToByte(c.g);
            p[2] = ToByte(c.b);
            p[3] = ToByte(edge);
        }
    return img;
}

std::shared_ptr<Image2D> MakeHeartImage(int size) {
    auto img = std::make_shared<Image2D>(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The factor 1.25 leaves room for the lobes, which reach beyond 1, and the 0.15 below
            // shifts the vertical range to -1.1..1.4. The curve's point is at py = -1, so row 0 is
            // the bottom of the heart, matching v = 0 at the lower edge in BuildDemoPanel.
            float px = (((float)x + 0.5f) / (float)size * 2 - 1) * 1.25f;
            float py = (((float)y + 0.5f) / (float)size * 2 - 1) * 1.25f + 0.15f;
            // The classic implicit heart curve: (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0.
            float a = px * px + py * py - 1;
            float f = a * a * a - px * px * py * py * py;
            uint8_t* p = img->at(x, y);
            p[0] = 235;
            p[1] = 40;
            p[2] = 60;
            p[3] = f <= 0 ? 255 : 0;
        }
    return img;
}

// Placement comes from loop counters and the particle systems get fixed seeds, so repeated builds
// lay out the same scene.
bool BuildRenderDemo(Scene& scene, const std::string&) {
    const Color sky(0.56f, 0.8f, 0.98f);
    GameObject* camGo = scene.CreateGameObject("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform()->SetPosition({0.6f, 4.4f, -6.0f});
    camGo->transform()->LookAt(Vector3{0, 0.9f, 7});
    auto* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 70;
    cam->backgroundColor = sky;
    cam->farClipPlane = 200;

    GameObject* sun = scene.CreateGameObject("Sun");
    sun->transform()->SetEulerAngles({48, -35, 0});
    sun->AddComponent<Light>()->intensity = 0.9f;
    auto* env = scene.CreateGameObject("Environment")->AddComponent<RenderSettings>();
    // Sharing the camera's background colour lets distant geometry fade into the sky, and the fog
    // ends at 75, well before the far plane at 200.
    env->fogColor = sky;
    env->fogStartDistance = 18;
    env->fogEndDistance = 75;

    // Ground, road and houses never move: the static batch.
    Spawn(scene, "Ground", Primitives::Plane(80, 160, 8, Color(0.47f, 0.78f, 0.36f)), {0, 0, 40}, Color::white(), true);
    // The slab is 0.02 thick and centred at 0.01, so its top lies just above the ground and the
    // two surfaces do not fight for depth.
    Spawn(scene, "Road", Primitives::Box({4.5f, 0.02f, 160}, Color(0.93f, 0.85f, 0.66f)), {0, 0.01f, 40},
          Color::white(), true);
    const Color walls[] = {Color(1.0f, 0.62f, 0.36f), Color(0.98f, 0.86f, 0.42f), Color(0.96f, 0.55f, 0.62f),
                           Color(0.55f, 0.82f, 0.86f), Color(0.8f, 0.66f, 0.95f)};
    const Color roofs[] = {Color(0.8f, 0.25f, 0.22f), Color(0.3f, 0.42f, 0.75f), Color(0.45f, 0.3f, 0.25f)};
    auto roofMesh = Primitives::Cone(0.72f, 1, 4);
    int k = 0;
    for (int side = -1; side <= 1; side += 2)
        for (int i = 0; i < 6; ++i, ++k) {
            // k runs on across both sides, 0 to 11, and varies size and colour. For k = 1, on the
            // left, w = 3.6, h = 2.6 + 3 * 0.9 = 5.3, x = -7.4 and z = 14. The right side is
            // shifted by 3.5 so that houses do not stand exactly opposite.
            float z = 5.0f + (float)i * 9.0f + (side > 0 ? 3.5f : 0.0f);
            float w = 3.0f + (float)(k % 3) * 0.6f, h = 2.6f + (float)((k * 7) % 4) * 0.9f;
            float x = (float)side * (6.2f + (float)(k % 2) * 1.2f);
            Spawn(scene, "House", Primitives::Box({w, h, w}), {x, h * 0.5f, z}, walls[k % 5], true);
            Spawn(scene, "Roof", roofMesh, {x, h, z}, roofs[k % 3], true, {0, 45, 0}, {w * 1.45f, 1.6f, w * 1.45f});
            // Subtracting side * w / 2 picks the wall facing the road: for the house at -7.4 with
            // w = 3.6 the door lands at -5.6. The quarter turn points its 0.1 depth into the wall.
            Spawn(scene, "Door", Primitives::Box({0.8f, 1.3f, 0.1f}), {x - (float)side * w * 0.5f, 0.65f, z},
                  Color(0.45f, 0.3f, 0.2f), true, {0, 90, 0});
        }
    // Trees repeat one trunk and one crown mesh: instanced.
    auto trunk = Primitives::Cylinder(0.14f, 1.2f, 6, Color(0.5f, 0.34f, 0.2f));
    auto crown = Primitives::Sphere(0.8f, 7, 5, Color(0.25f, 0.62f, 0.3f));
    for (int i = 0; i < 16; ++i) {
        float side = (i % 2) ? 1.0f : -1.0f;
        // Trees stand 3.6 to 4.6 from the centre line, clear of the road's half-width of 2.25.
        // Their heights are multiplied by s as well as their scale, so trunks stay on the ground:
        // at s = 0.95 the centre is at 0.57.
        float x = side * (3.6f + (float)((i * 5) % 3) * 0.5f), z = 2.0f + (float)i * 3.4f;
        float s = 0.8f + 0.15f * (float)(i % 3);
        Spawn(scene, "Trunk", trunk, {x, 0.6f * s, z}, Color::white(), false, {0, 0, 0}, {s, s, s});
        Spawn(scene, "Crown", crown, {x, 1.55f * s, z}, Color(0.85f + 0.05f * (float)(i % 3), 1, 0.85f), false,
              {0, (float)i * 40, 0}, {s, s * 1.1f, s});
    }

    // The runner and a giant further down the road.
    HumanoidRig hero = BuildHumanoid(scene, "Hero");
    hero.root->transform()->SetPosition({0, 0, 1.2f});
    // Posed now so that the rope finds the arm in its running position before any frame has run.
    // The cycle starts at the same phase, which avoids a jump.
    PoseRun(hero, 0.9f);
    auto* cycle = hero.root->AddComponent<DemoRunCycle>();
    for (Transform* t : hero.bones) cycle->bones.push_back(t);
    cycle->phase = 0.9f;
    auto* heroShadow = hero.root->AddComponent<BlobShadow>();
    heroShadow->radius = 0.55f;

    HumanoidLook giantLook;
    giantLook.skin = Color(0.93f, 0.7f, 0.55f);
    giantLook.shirt = Color(0.75f, 0.3f, 0.55f);
    giantLook.pants = Color(0.35f, 0.28f, 0.5f);
    giantLook.hair = Color(0.2f, 0.15f, 0.1f);
    HumanoidRig giant = BuildHumanoid(scene, "Giant", giantLook);
    giant.root->transform()->SetPosition({2.2f, 0, 20});
    giant.root->transform()->SetEulerAngles({0, 200, 0});
    // The mesh and bind poses are relative to the root, so scaling afterwards keeps the skin
    // intact. At 5 the head bone's rest height of 1.6 becomes 8.
    giant.root->transform()->SetLocalScale({5, 5, 5});
    auto* gcycle = giant.root->AddComponent<DemoRunCycle>();
    for (Transform* t : giant.bones) gcycle->bones.push_back(t);
    gcycle->speed = 2.5f;
    gcycle->phase = 2.0f;
    PoseBones(giant.bones, 2.0f, 1);
    auto* giantShadow = giant.root->AddComponent<BlobShadow>();
    giantShadow->radius = 2.8f;
    giantShadow->fadeHeight = 30;

    // The rope from the runner's hand to the giant's neck.
    GameObject* rope = scene.CreateGameObject("Rope");
    auto* line = rope->AddComponent<LineRenderer>();
    // The ends are read here from the current pose, so both rigs must be placed and posed by now.
    // The hand offset is in world axes.
    line->SetPosition(0, hero.bones[HumanoidRig::ForeArmR]->position() + Vector3{0, -0.2f, 0.1f});
    line->SetPosition(1, giant.bones[HumanoidRig::Head]->position());
    line->startWidth = 0.06f;
    line->endWidth = 0.12f;
    line->startColor = Color(0.95f, 0.92f, 0.85f);
    line->endColor = Color(0.55f, 0.45f, 0.35f);

    // Coins above the road.
    auto coin = std::make_shared<Sprite>();
    coin->name = "Coin";
    coin->texture = MakeCoinImage(64);
    coin->pixelsPerUnit = 96;
    for (int i = 0; i < 4; ++i) {
        GameObject* g = scene.CreateGameObject("Coin");
        g->transform()->SetPosition({-0.9f + 0.6f * (float)(i % 2), 1.0f, 3.0f + 2.2f * (float)i});
        g->AddComponent<SpriteRenderer>()->sprite = coin;
    }
    auto heart = std::make_shared<Sprite>();
    heart->name = "Heart";
    heart->texture = MakeHeartImage(64);
    GameObject* hg = scene.CreateGameObject("Heart");
    hg->transform()->SetPosition({-2.2f, 1.6f, 5.0f});
    auto* hs = hg->AddComponent<SpriteRenderer>();
    hs->sprite = heart;
    hs->size = {0.8f, 0.8f};

    // Sparks bursting at the giant's neck, and speed lines streaming past the runner.
    GameObject* sparks = scene.CreateGameObject("Sparks");
    sparks->transform()->SetPosition(giant.bones[HumanoidRig::Head]->position());
    auto* sp = sparks->AddComponent<ParticleSystem>();
    sp->seed = 7;
    sp->shape = ParticleSystem::Shape::Sphere;
    sp->rateOverTime = 30;
    sp->bursts = {{0.0f, 40}};
    sp->startSpeed = 3;
    sp->startSpeedMax = 7;
    sp->startLifetime = 0.6f;
    sp->startLifetimeMax = 1.2f;
    sp->startSize = 0.5f;
    sp->startSizeMax = 0.9f;
    sp->gravityModifier = 0.4f;
    sp->startColor = Color(1, 0.9f, 0.3f, 1);
    sp->endColor = Color(1, 0.45f, 0.1f, 0);

    GameObject* speed = scene.CreateGameObject("SpeedLines");
    speed->transform()->SetPosition({0, 2.0f, 8});
    // The half turn aims the stream back towards the camera. At 22 to 28 units a second for half a
    // second a streak covers 11 to 14 units, enough to pass the runner at z = 1.2 from z = 8.
    speed->transform()->SetEulerAngles({0, 180, 0});
    auto* sl = speed->AddComponent<ParticleSystem>();
    sl->seed = 11;
    sl->shape = ParticleSystem::Shape::Box;
    sl->boxSize = {6, 4, 2};
    sl->rateOverTime = 45;
    sl->startSpeed = 22;
    sl->startSpeedMax = 28;
    sl->startLifetime = 0.5f;
    sl->startSize = 0.07f;
    sl->lengthScale = 14;
    sl->renderMode = ParticleSystem::RenderMode::Stretched;
    sl->startColor = Color(1, 1, 1, 0.9f);
    sl->endColor = Color(1, 1, 1, 0);
    return true;
}

void BuildDemoPanel(UIDrawList& list, int w, int h, float fill) {
    // Static because the draw commands keep raw texture pointers, which must outlive this call; it
    // also generates the pictures just once.
    static auto coinImg = MakeCoinImage(64);
    static auto heartImg = MakeHeartImage(64);
    const float s = (float)w / 540.0f;  // laid out for a 540-wide reference screen
    auto rect = [&](float x0, float y0, float x1, float y1, Color c, const Image2D* tex) {
        uint32_t b = (uint32_t)list.vertices.size();
        const float xs[4] = {x0, x1, x1, x0}, ys[4] = {y0, y0, y1, y1}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i)
            list.vertices.push_back(
                {xs[i] * s, ys[i] * s, us[i], vs[i], ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
        uint32_t first = (uint32_t)list.indices.size();
        list.indices.insert(list.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        // Extends the last command when the texture matches and its indices end where these begin;
        // comparing with the last one alone keeps the drawing order. Starting from an empty list,
        // the eleven or so quads of the panel collapse well: the three hearts, for instance,
        // become one command of 18 indices.
        if (!list.commands.empty() && list.commands.back().texture == tex &&
            list.commands.back().firstIndex + list.commands.back().indexCount == first)
            list.commands.back().indexCount += 6;
        else
            list.commands.push_back({tex, first, 6});
    };
    // y runs up from the bottom in reference units, so the height is divided by the same scale. A
    // 1080 x 1920 screen gives s = 2 and top = 960, which puts the hearts at 882 to 934, or pixels
    // 1764 to 1868.
    const float top = (float)h / s;
    // Top bar: hearts, and a coin counter plate.
    for (int i = 0; i < 3; ++i)
        rect(24 + 58.0f * (float)i, top - 78, 76 + 58.0f * (float)i, top - 26, Color::white(), heartImg.get());
    rect(330, top - 80, 516, top - 24, Color(0, 0, 0, 0.35f), nullptr);
    rect(338, top - 74, 382, top - 30, Color::white(), coinImg.get());
    // Progress bar: background, fill, rim.
    rect(90, top - 130, 450, top - 104, Color(0.1f, 0.1f, 0.15f, 0.55f), nullptr);
    // The clamp keeps the fill inside its background, 4 units in from the edges: 0.65 ends at 94 +
    // 228.8 = 322.8, and anything above 1 stops at 446.
    rect(94, top - 126, 94 + 352 * Mathf::Clamp01(fill), top - 108, Color(1.0f, 0.58f, 0.16f, 1), nullptr);
    // Bottom panel with a picture and a button.
    rect(40, 40, 500, 250, Color(1, 1, 1, 0.88f), nullptr);
    rect(60, 130, 160, 230, Color::white(), coinImg.get());
    rect(180, 170, 480, 200, Color(0.2f, 0.22f, 0.3f, 0.85f), nullptr);
    rect(180, 140, 400, 160, Color(0.2f, 0.22f, 0.3f, 0.45f), nullptr);
    rect(120, 58, 420, 118, Color(0.2f, 0.75f, 0.35f, 1), nullptr);
    rect(120, 58, 420, 72, Color(0.12f, 0.55f, 0.25f, 1), nullptr);
}

bool BuildTriangleField(Scene& scene, int triangles) {
    GameObject* camGo = scene.CreateGameObject("Main Camera");
    camGo->tag = "MainCamera";
    camGo->transform()->SetPosition({0, 30, -14});
    camGo->transform()->LookAt(Vector3{0, 0, 24});
    auto* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 70;
    GameObject* sun = scene.CreateGameObject("Sun");
    sun->transform()->SetEulerAngles({50, -30, 0});
    sun->AddComponent<Light>();
    Spawn(scene, "Ground", Primitives::Plane(120, 120, 4, Color(0.47f, 0.78f, 0.36f)), {0, 0, 20}, Color::white(),
          true);
    const std::shared_ptr<Mesh> kinds[] = {Primitives::Sphere(0.5f, 12, 8), Primitives::Cylinder(0.4f, 1.2f, 12),
                                           Primitives::Box()};
    const Color palette[] = {Color(1.0f, 0.6f, 0.3f), Color(0.4f, 0.7f, 1.0f), Color(0.95f, 0.85f, 0.35f),
                             Color(0.9f, 0.5f, 0.7f)};
    int placed = 0, i = 0;
    const int perRow = 14;
    // Whole meshes are added until the target is reached, so the total can exceed it by less than
    // one mesh. A target of zero or less places no props but still leaves the camera, light and
    // ground.
    while (placed < triangles) {
        // Of nine props in a row six are spheres, those at 2 and 5 are cylinders and the one at 8
        // is a box.
        const auto& m = kinds[i % 3 == 2 ? (i % 9 == 8 ? 2 : 1) : 0];
        // Fourteen columns run from -8.4 to 7.2, and the integer division below starts a new row
        // after them: i = 20 lands at x = -1.2, z = 1.2.
        float x = ((float)(i % perRow) - perRow * 0.5f) * 1.2f;
        float z = (float)(i / perRow) * 1.2f;
        Spawn(scene, "Prop", m, {x, 0.6f, z}, palette[i % 4], false, {0, (float)(i * 37 % 360), 0});
        placed += m->triangleCount();
        ++i;
    }
    return true;
}
