// Registration of the render components with their scene's lists.
#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/camera.h"
#include "engine/render/lighting.h"
#include "engine/render/particles.h"
#include "engine/render/render_lists.h"
#include "engine/render/renderers.h"

// render::Install() runs this block after it has installed core, assets and anim, and it stops
// before getting here when FirstInstall returns false.
GF_INSTALL(RenderComponents) {
    GF_COMPONENT(Camera);
    GF_COMPONENT(Light);
    GF_COMPONENT(RenderSettings);
    GF_COMPONENT(MeshRenderer);
    GF_COMPONENT(SkinnedMeshRenderer);
    GF_COMPONENT(SpriteRenderer);
    GF_COMPONENT(LineRenderer);
    GF_COMPONENT(BlobShadow);
    GF_COMPONENT(ParticleSystem);
    GF_OPERATION(ParticleSystem, Play);
    GF_OPERATION(ParticleSystem, Stop);

    // Field names in scene files are the names in code.
    using ParticleBurst = ParticleSystem::Burst;
    using ParticleShape = ParticleSystem::Shape;
    using ParticleRenderMode = ParticleSystem::RenderMode;
    GF_FIELDS(Camera, fieldOfView, nearClipPlane, farClipPlane, backgroundColor, depth);
    // Aspect is registered through its getter and setter because the field behind it is private
    // and holds 0 while the camera follows the screen. A read therefore gives the ratio in use,
    // not that 0.
    GF_PROPERTY(Camera, aspect, aspect, SetAspect);
    GF_FIELDS(Light, color, intensity);
    GF_FIELDS(RenderSettings, ambientSkyColor, ambientGroundColor, fog, fogColor, fogStartDistance, fogEndDistance);
    GF_RECORD(Material, name, color, mainTexture, unlit);
    GF_FIELDS(Renderer3D, materials, castShadows);
    GF_FIELDS(MeshRenderer, mesh, isStatic);
    GF_FIELDS(SkinnedMeshRenderer, sharedMesh, bones, rootBone);
    GF_REQUIRED(MeshRenderer, mesh);
    GF_REQUIRED(SkinnedMeshRenderer, sharedMesh);
    GF_FIELDS(SpriteRenderer, sprite, color, billboard, size);
    GF_FIELDS(LineRenderer, useWorldSpace, startWidth, endWidth, startColor, endColor);
    GF_PROPERTY(LineRenderer, positions, positions, SetPositions);
    GF_FIELDS(BlobShadow, radius, opacity, groundHeight, fadeHeight, offset, followGround);
    GF_RECORD(ParticleBurst, time, count);
    GF_ENUM(ParticleShape, Sphere, Cone, Box);
    GF_ENUM(ParticleRenderMode, Billboard, Stretched);
    GF_FIELDS(ParticleSystem, duration, loop, playOnAwake, startLifetime, startLifetimeMax, startSpeed, startSpeedMax,
              startSize, startSizeMax, startColor, endColor, endSizeFactor, gravityModifier, drag, rateOverTime, bursts,
              shape, shapeRadius, shapeAngle, boxSize, worldSpace, renderMode, lengthScale, maxParticles, texture,
              seed);
}

void RenderLists::OnObjectDestroyed(Object* o) {
    // Components unregister in OnDisable; this catches anything destroyed without one.
    auto drop = [o](auto& v) {
        // The cast goes up from the list's own pointer type to Object, so one lambda serves lists
        // of different types and the type of o need not be known.
        v.erase(std::remove_if(v.begin(), v.end(), [o](auto* c) { return static_cast<Object*>(c) == o; }), v.end());
    };
    drop(cameras);
    drop(lights);
    drop(settings);
    // The lambda reports nothing, so a removal shows only as a smaller size. staticVersion then
    // goes up whether or not the lost mesh was static, unlike in MeshRenderer::OnDisable, which
    // looks at isStatic first.
    size_t before = meshes.size();
    drop(meshes);
    if (meshes.size() != before) ++staticVersion;
    drop(skinned);
    drop(sprites);
    drop(lines);
    drop(particles);
    drop(shadows);
}

// Camera::main() searches this list, so a camera can be found there only between its OnEnable and
// OnDisable. The components below pair their two calls in the same way, each with its own list.
void Camera::OnEnable() { RenderLists::Add(RenderLists::Of(this).cameras, this); }
void Camera::OnDisable() { RenderLists::Remove(RenderLists::Of(this).cameras, this); }
void Light::OnEnable() { RenderLists::Add(RenderLists::Of(this).lights, this); }
void Light::OnDisable() { RenderLists::Remove(RenderLists::Of(this).lights, this); }
void RenderSettings::OnEnable() { RenderLists::Add(RenderLists::Of(this).settings, this); }
void RenderSettings::OnDisable() { RenderLists::Remove(RenderLists::Of(this).settings, this); }
void MeshRenderer::OnEnable() {
    auto& l = RenderLists::Of(this);
    RenderLists::Add(l.meshes, this);
    // The version changes when a static mesh joins or leaves the list; moving meshes come and go
    // without touching it. isStatic is read at this moment, so flipping it on an enabled renderer
    // does not count here.
    if (isStatic) ++l.staticVersion;
}
void MeshRenderer::OnDisable() {
    auto& l = RenderLists::Of(this);
    RenderLists::Remove(l.meshes, this);
    if (isStatic) ++l.staticVersion;
}
void SkinnedMeshRenderer::OnEnable() { RenderLists::Add(RenderLists::Of(this).skinned, this); }
void SkinnedMeshRenderer::OnDisable() { RenderLists::Remove(RenderLists::Of(this).skinned, this); }
void SpriteRenderer::OnEnable() { RenderLists::Add(RenderLists::Of(this).sprites, this); }
void SpriteRenderer::OnDisable() { RenderLists::Remove(RenderLists::Of(this).sprites, this); }
void LineRenderer::OnEnable() { RenderLists::Add(RenderLists::Of(this).lines, this); }
void LineRenderer::OnDisable() { RenderLists::Remove(RenderLists::Of(this).lines, this); }
void BlobShadow::OnEnable() { RenderLists::Add(RenderLists::Of(this).shadows, this); }
void BlobShadow::OnDisable() { RenderLists::Remove(RenderLists::Of(this).shadows, this); }

Vector2 SpriteRenderer::worldSize() const {
    // One positive side is enough for the explicit size to win, and it is returned as it stands:
    // {2, 0} gives a height of 0, not one derived from the sprite.
    if (size.x > 0 || size.y > 0) return size;
    if (!sprite || !sprite->texture) return {1, 1};
    // A zero or negative density falls back to 100, which also keeps the division valid. With it,
    // a sprite covering 200 by 50 pixels measures 2 by 0.5 units.
    float ppu = sprite->pixelsPerUnit > 0 ? sprite->pixelsPerUnit : 100;
    return {sprite->widthPixels() / ppu, sprite->heightPixels() / ppu};
}

float BlobShadow::GroundBelow(const Vector3& p) const {
    float y = groundHeight;
    if (followGround && probe_()) {
        float found = 0;
        // The probe starts 0.2 above p so that a point resting on the ground, or slightly sunk
        // into it, can still find it. The same 0.2 is added to the length to make up for the
        // raised start. If the probe finds nothing, groundHeight stands.
        if (probe_()(p + Vector3{0, 0.2f, 0}, fadeHeight + 0.2f, found)) y = found;
    }
    return y;
}

Vector3 LineRenderer::WorldPoint(int i) const {
    // Masking with 1 keeps the index within the two end points: 2 reads point 0 and 3 reads point
    // 1.
    return useWorldSpace ? points_[i & 1] : transform()->TransformPoint(points_[i & 1]);
}

// ---- Camera -------------------------------------------------------------------------

float Camera::aspect() const {
    if (aspect_ > 0) return aspect_;
    // The casts come before the division, since 1920 / 1080 in integers would be 1 and not 1.78. A
    // screen without height gives a square view.
    return Screen::height > 0 ? (float)Screen::width / (float)Screen::height : 1.0f;
}
int Camera::pixelWidth() const { return Screen::width; }
int Camera::pixelHeight() const { return Screen::height; }

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform* t = transform();
    // The scale is fixed at one, so a scaled camera object or parent does not stretch the view.
    return Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one()).inverse();
}
Matrix4x4 Camera::projectionMatrix() const {
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Ray Camera::ViewportPointToRay(const Vector3& vp) const {
    Matrix4x4 inv = viewProjectionMatrix().inverse();
    // Viewport 0..1 becomes -1..1, so 0.25 maps to -0.5. The point is then unprojected at both
    // depth ends, and the ray runs from the first result towards the second; vp.z plays no part.
    float nx = vp.x * 2 - 1, ny = vp.y * 2 - 1;
    Vector3 a = inv.MultiplyPoint({nx, ny, -1});
    Vector3 b = inv.MultiplyPoint({nx, ny, 1});
    return Ray(a, b - a);
}
Ray Camera::ScreenPointToRay(const Vector3& p) const {
    // The lower limit of 1 avoids a division by zero while the screen has no size.
    return ViewportPointToRay({p.x / (float)std::max(1, pixelWidth()), p.y / (float)std::max(1, pixelHeight()), 0});
}
Vector3 Camera::WorldToViewportPoint(const Vector3& w) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(w);
    Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1};
    // A point with w of 0 has no projection; the zero factor puts it at the centre, (0.5, 0.5),
    // instead of dividing by zero.
    float iw = clip.w != 0 ? 1.0f / clip.w : 0.0f;
    // The third value is the distance along the view direction, not the projected depth, so it is
    // negative for a point behind the camera.
    return {(clip.x * iw + 1) * 0.5f, (clip.y * iw + 1) * 0.5f, view.z};
}
Vector3 Camera::WorldToScreenPoint(const Vector3& w) const {
    Vector3 v = WorldToViewportPoint(w);
    return {v.x * (float)pixelWidth(), v.y * (float)pixelHeight(), v.z};
}
Vector3 Camera::ScreenToWorldPoint(const Vector3& p) const {
    // z is the distance in front of the camera, as WorldToScreenPoint returns it.
    float tanHalf = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    float nx = p.x / (float)std::max(1, pixelWidth()) * 2 - 1, ny = p.y / (float)std::max(1, pixelHeight()) * 2 - 1;
    // At distance z the view reaches tan(fov / 2) * z above its axis. With 60 degrees and z = 10
    // the top edge lies 5.77 up, and at an aspect of 2 the right edge lies 11.55 across. A z of 0
    // gives the camera's own position.
    Vector3 local{nx * tanHalf * aspect() * p.z, ny * tanHalf * p.z, p.z};
    const Transform* t = transform();
    return t->position() + t->rotation() * local;
}

Camera* Camera::main() {
    Scene* s = SceneManager::active();
    if (!s) return nullptr;
    RenderLists* l = s->findSystem<RenderLists>();
    if (!l) return nullptr;
    Camera* first = nullptr;
    for (Camera* c : l->cameras) {
        if (!c->isActiveAndEnabled()) continue;
        // A tagged camera ends the search at once, while the first enabled one is only remembered,
        // because a tagged one may follow later in the list. Depth has no say in the choice.
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}
