#pragma once
// Simple particle effects: bursts and streams of camera-facing (or velocity-stretched)
// quads with colour and size over their lifetime. Runs on scaled time in Update and keeps
// its own random source so effects never disturb the game's random sequence.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/render/image.h"

class ParticleSystem : public Behaviour {
public:
    struct Burst {
        float time = 0;
        int count = 10;
    };
    enum class Shape { Sphere, Cone, Box };
    enum class RenderMode { Billboard, Stretched };

    float duration = 1;
    bool loop = true;
    bool playOnAwake = true;
    float startLifetime = 1, startLifetimeMax = 0;  // max <= min: fixed
    float startSpeed = 5, startSpeedMax = 0;
    float startSize = 0.3f, startSizeMax = 0;
    Color startColor = Color::white();
    Color endColor = Color(1, 1, 1, 0);
    float endSizeFactor = 1;  // size multiplier at the end of life
    float gravityModifier = 0;
    float drag = 0;
    float rateOverTime = 10;
    std::vector<Burst> bursts;
    Shape shape = Shape::Cone;
    float shapeRadius = 0.5f;
    float shapeAngle = 25;  // cone half angle, degrees
    Vector3 boxSize = Vector3::one();
    bool worldSpace = true;
    RenderMode renderMode = RenderMode::Billboard;
    float lengthScale = 2;  // stretched: length per unit of speed factor
    int maxParticles = 500;
    std::shared_ptr<Image2D> texture;  // nullptr: a soft round dot
    uint32_t seed = 0;                 // 0: one is picked per instance

    void Play();
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return playing_ && emitting_; }
    int particleCount() const { return (int)particles_.size(); }
    // Advances the simulation; Update calls this with the scaled frame time.
    void Simulate(float dt);

    struct Particle {
        Vector3 position, velocity;
        float age = 0, lifetime = 1, size = 1;
    };
    const std::vector<Particle>& particles() const { return particles_; }
    Color ColorAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    float RandomRange(float a, float b);
    float Random01();
    std::vector<Particle> particles_;
    bool playing_ = false, emitting_ = false;
    float time_ = 0, emitDebt_ = 0;
    size_t nextBurst_ = 0;
    uint32_t rng_ = 0;
};
