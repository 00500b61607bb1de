/*
 * Simulates particles on the CPU and hands them to the renderer through the scene's RenderLists
 * while enabled. Each Simulate step first ages, moves and compacts the living particles, then
 * emits, so a new particle first moves on the following step. emitting_ says whether the clock,
 * bursts and rate run; playing_ outlasts it until the last particle has died.
 */
#include "engine/render/particles.h"

#include <cmath>

#include "engine/render/render_lists.h"

namespace {
uint32_t g_nextSeed = 0x9E3779B9u;
}

void ParticleSystem::Awake() {
    // Each unseeded system advances the shared g_nextSeed, so its sequence depends on the order of
    // Awake calls. A seed must be set before Awake to count.
    rng_ = seed ? seed : (g_nextSeed = g_nextSeed * 1664525u + 1013904223u);
    if (playOnAwake) Play();
}
void ParticleSystem::OnEnable() { RenderLists::Add(RenderLists::Of(this).particles, this); }
void ParticleSystem::OnDisable() { RenderLists::Remove(RenderLists::Of(this).particles, this); }
void ParticleSystem::Update() { Simulate(Time::deltaTime); }

float ParticleSystem::Random01() {
    // xorshift32: small, fast, and independent of the game's random source.
    if (rng_ == 0) rng_ = 0x12345678u;
    // Zero would map to itself forever, hence the replacement above.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The top 24 bits fit a float exactly, so the result reaches at most 16777215/16777216 and
    // never 1.
    return (float)(rng_ >> 8) / 16777216.0f;
}
float ParticleSystem::RandomRange(float a, float b) { return b <= a ? a : a + (b - a) * Random01(); }

void ParticleSystem::Play() {
    // No effect while emitting; after Stop() it restarts the clock and keeps the particles still
    // alive.
    if (playing_ && emitting_) return;
    playing_ = emitting_ = true;
    time_ = 0;
    emitDebt_ = 0;
    nextBurst_ = 0;
}

void ParticleSystem::Stop(bool clear) {
    emitting_ = false;
    if (clear) {
        particles_.clear();
        playing_ = false;
    }
}

// Works without Play. Particles beyond maxParticles are dropped, not queued for later.
void ParticleSystem::Emit(int count) {
    const Transform* t = transform();
    const Vector3 origin = worldSpace ? t->position() : Vector3::zero();
    const Quaternion rot = worldSpace ? t->rotation() : Quaternion::identity();
    for (int i = 0; i < count && (int)particles_.size() < maxParticles; ++i) {
        Particle p;
        Vector3 dir, local;
        switch (shape) {
            case Shape::Sphere: {
                // A uniform z with a uniform angle spreads directions evenly over the sphere.
                float z = RandomRange(-1, 1), a = RandomRange(0, 2 * Mathf::PI),
                      r = std::sqrt(std::max(0.0f, 1 - z * z));
                dir = {r * std::cos(a), r * std::sin(a), z};
                local = dir * (shapeRadius * Random01());
                break;
            }
            case Shape::Cone: {
                // The square root spreads points evenly over the disc's area. The same rr tilts
                // the direction: at 45 degrees spread is 1, so a rim particle leaves along (0.707,
                // 0, 0.707) for a = 0, a central one straight ahead.
                float a = RandomRange(0, 2 * Mathf::PI), rr = std::sqrt(Random01());
                float spread = std::tan(shapeAngle * Mathf::Deg2Rad);
                local = {std::cos(a) * rr * shapeRadius, std::sin(a) * rr * shapeRadius, 0};
                dir = Vector3{std::cos(a) * rr * spread, std::sin(a) * rr * spread, 1}.normalized();
                break;
            }
            case Shape::Box:
                local = {RandomRange(-0.5f, 0.5f) * boxSize.x, RandomRange(-0.5f, 0.5f) * boxSize.y,
                         RandomRange(-0.5f, 0.5f) * boxSize.z};
                dir = Vector3::forward();
                break;
        }
        p.position = origin + rot * local;
        p.velocity = rot * dir * RandomRange(startSpeed, startSpeedMax);
        // The floor keeps age / lifetime from dividing by zero.
        p.lifetime = std::max(0.01f, RandomRange(startLifetime, startLifetimeMax));
        p.size = RandomRange(startSize, startSizeMax);
        particles_.push_back(p);
    }
    playing_ = true;
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    const Vector3 g = Vector3{0, -9.81f, 0} * gravityModifier;
    // Clamped so that a long step stops a particle instead of reversing it: drag 5 gives 0.5 at dt
    // 0.1 and 0 at dt 0.3.
    const float dragK = std::max(0.0f, 1 - drag * dt);
    size_t w = 0;
    for (size_t i = 0; i < particles_.size(); ++i) {
        Particle p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) continue;
        p.velocity = (p.velocity + g * dt) * dragK;
        p.position = p.position + p.velocity * dt;
        particles_[w++] = p;
    }
    particles_.resize(w);

    if (emitting_) {
        float before = time_;
        time_ += dt;
        // Needs bursts sorted by time, as the scan stops at the first one still to come.
        while (nextBurst_ < bursts.size() && bursts[nextBurst_].time <= time_) {
            if (bursts[nextBurst_].time >= before || before == 0) Emit(bursts[nextBurst_].count);
            ++nextBurst_;
        }
        // Carries fractions between steps: rate 10 at dt 0.016 adds 0.16, so the seventh step
        // reaches 1.12, emits one and keeps 0.12.
        emitDebt_ += rateOverTime * dt;
        int n = (int)emitDebt_;
        if (n > 0) {
            emitDebt_ -= (float)n;
            Emit(n);
        }
        if (time_ >= duration) {
            if (loop) {
                time_ = std::fmod(time_, std::max(duration, 1e-3f));
                nextBurst_ = 0;
                while (nextBurst_ < bursts.size() && bursts[nextBurst_].time < time_) ++nextBurst_;
            } else {
                emitting_ = false;
            }
        }
    }
    if (!emitting_ && particles_.empty()) playing_ = false;
}

Color ParticleSystem::ColorAt(const Particle& p) const { return Color::Lerp(startColor, endColor, p.age / p.lifetime); }
float ParticleSystem::SizeAt(const Particle& p) const {
    return p.size * Mathf::Lerp(1.0f, endSizeFactor, p.age / p.lifetime);
}
