#pragma once
// Sound: clips of mono 16-bit samples, sources that play them, the listener's master
// volume, and a float mixer that sums the playing voices. Everything runs on the main
// thread: each frame the mixer renders just ahead of the device's queue (or, without a
// device, only advances its voices by real time so that isPlaying stays truthful).
//     AudioSource* s = go->AddComponent<AudioSource>();
//     s->clip = Assets::Find<AudioClip>("coin");   // synthesised from content/sounds/coin.json
//     s->Play();
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    // Mono, 16-bit: sample(i) = samples[i] / 32768 in [-1, 1). Half the memory of floats
    // for the music beds, and what a WAV file holds.
    std::vector<int16_t> samples;
    float sample(size_t i) const { return (float)samples[i] * (1.0f / 32768.0f); }
    // v in [-1, 1] to the nearest sample (clamped).
    static int16_t ToSample(float v);
    void SetSamples(const std::vector<float>& values);
    // False while the samples are still being made (see SoundSynthesis): a voice started on
    // it waits, silent, and plays from the start once they are in.
    bool ready = true;
    float length() const { return sampleRate > 0 ? (float)samples.size() / sampleRate : 0; }
};

class AudioSource : public Behaviour {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    AudioSource() = default;
    // A copy has the settings, not the voices.
    AudioSource(const AudioSource& o);

    // Starts `clip` from the beginning (restarts it when already playing).
    void Play();
    void Stop();
    // Plays a clip over whatever this source plays; it ends with the source.
    void PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale = 1);
    // A clip that belongs to no source and plays to its end even across a scene load (a
    // button that changes the scene); the listener's volume still applies.
    static void PlayDetached(const std::shared_ptr<AudioClip>& c, float volume = 1);
    bool isPlaying() const;
    // Seconds into the current clip.
    float time() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class Mixer;
    uint64_t voice_ = 0;  // the main voice, 0 when none
};

// The listener: its static volume scales everything (the settings' sound switch).
class AudioListener : public Behaviour {
public:
    static inline float volume = 1;
    static inline bool pause = false;
};

class Mixer {
public:
    static Mixer& Get();

    int sampleRate = 44100;
    int channels = 2;  // the output is interleaved; mono voices go to every channel

    // Sums every playing voice into `out` (frames x channels floats, overwritten) and
    // advances them; ended voices are dropped.
    void Mix(float* out, int frames);
    // Advances the voices by `frames` without producing samples (no device).
    void Advance(int frames);

    uint64_t Start(AudioSource* owner, const std::shared_ptr<AudioClip>& clip, float gain, bool loop, bool oneShot);
    uint64_t StartDetached(const std::shared_ptr<AudioClip>& clip, float gain);
    // Told of every voice that starts (a recording's cue sheet).
    std::function<void(const AudioClip&)> onStart;
    void StopVoice(uint64_t id);
    void StopAll(const AudioSource* owner);
    bool playing(uint64_t id) const;
    bool anyPlaying(const AudioSource* owner) const;
    double position(uint64_t id) const;  // seconds into the clip
    size_t voiceCount() const { return voices_.size(); }
    void Reset();

private:
    struct Voice {
        uint64_t id;
        std::shared_ptr<AudioClip> clip;
        Ref<AudioSource> owner;
        double pos = 0;  // in clip samples
        float gain = 1;
        bool loop = false;
        bool oneShot = false;
        bool detached = false;  // owned by no source: plays once at pitch 1, then ends
    };
    void run(float* out, int frames);
    void limit(float* out, int frames);
    std::vector<Voice> voices_;
    float limiterGain_ = 1;
    uint64_t next_ = 1;
};

namespace Audio {
// Opens the SDL audio device (SDL_AUDIODRIVER picks the driver; "dummy" in CI). Without
// one the game runs silent and says so in one line. False when silent. A run that is not
// headless calls this by itself on its first frame.
bool Start();
void Shutdown();
bool deviceOpen();
std::string driverName();
// Once per frame with real seconds: keeps the device fed or, silent, advances the voices.
// Installed as a frame hook; call by hand only in tests.
void Pump(float realSeconds);
// Without a device: mixes into `into` (interleaved, appended) instead of only advancing the
// voices, so a headless run can be listened to afterwards. nullptr stops it.
void Capture(std::vector<float>* into);
std::vector<float>* capturing();
}  // namespace Audio
