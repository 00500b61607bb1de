/*
 * Plays sound clips by keeping a list of voices in one shared Mixer and summing them into
 * interleaved float frames. AudioSource holds only the settings and the id of its main voice; Play
 * and PlayOneShot add voices to the Mixer, which reads volume, pitch and mute back from the source
 * on every run. A voice ends when its clip pointer is cleared, and it leaves the list at the end
 * of that run. Mixed blocks then pass through a limiter whose gain carries over from block to
 * block.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/fields.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

GF_INSTALL(Audio) {
    GF_COMPONENT(AudioSource);
    GF_FIELDS(AudioSource, clip, volume, pitch, loop, playOnAwake, mute);
    GF_OPERATION(AudioSource, Play);
    GF_OPERATION(AudioSource, Stop);
    GF_COMPONENT(AudioListener);
}

namespace {
// Scene files name clips by recipe: "clip": "coin" is content/sounds/coin.json.
void installLoader() {
    Assets::SetLoader<AudioClip>([](const std::string& name) { return LoadSoundRecipe(name); });
}

// Safe to call repeatedly: the static flag lets only the first call add the hook, since a second
// hook would pump twice per frame.
void installPump() {
    static bool done = false;
    if (done) return;
    done = true;
    Engine::AddFrameBeginHook([] {
        SoundSynthesis::Collect();
        Audio::Pump(Time::unscaledDeltaTime);
    });
}

// A clip still being made counts: its voice waits for it.
bool playable(const std::shared_ptr<AudioClip>& c) { return c && (!c->ready || !c->samples.empty()); }
}  // namespace

// Full scale is lopsided in 16 bits: 0.5 becomes 16384 and -1.0 becomes -32768, but 1.0 gives
// 32768, which the clamp lowers to 32767 so that it doesn't wrap to negative.
int16_t AudioClip::ToSample(float v) {
    const long s = std::lround((double)v * 32768.0);
    return (int16_t)std::clamp(s, -32768l, 32767l);
}
void AudioClip::SetSamples(const std::vector<float>& values) {
    samples.resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) samples[i] = ToSample(values[i]);
}

GF_INSTALL(AudioLoaders) {
    installLoader();
    // From the first frame on, so a windowed run opens its device (or says it is silent) at start.
    installPump();
}

// ---- AudioSource ---------------------------------------------------------------------------

AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      mute(o.mute) {}

// Restarts the main voice and leaves running one-shots alone. The old voice is stopped before the
// checks, so a call that fails them still silences it. Gain is 1 because run() applies the
// source's volume live, whereas loop is fixed here for the life of the voice.
void AudioSource::Play() {
    installPump();
    Mixer& m = Mixer::Get();
    if (voice_) m.StopVoice(voice_);
    voice_ = 0;
    if (!playable(clip) || !isActiveAndEnabled()) return;
    voice_ = m.Start(this, clip, 1, loop, false);
}

void AudioSource::Stop() {
    Mixer::Get().StopAll(this);
    voice_ = 0;
}

void AudioSource::PlayDetached(const std::shared_ptr<AudioClip>& c, float volume) {
    installPump();
    if (!playable(c)) return;
    Mixer::Get().StartDetached(c, std::max(0.0f, volume));
}

// The id is not kept, so one-shots overlap each other and the main voice, and time() doesn't
// report them.
void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& c, float volumeScale) {
    installPump();
    if (!playable(c) || !isActiveAndEnabled()) return;
    Mixer::Get().Start(this, c, volumeScale, false, true);
}

// True for one-shots too, and for a voice still waiting for its clip to be ready.
bool AudioSource::isPlaying() const { return Mixer::Get().anyPlaying(this); }

float AudioSource::time() const { return voice_ ? (float)Mixer::Get().position(voice_) : 0.0f; }

void AudioSource::OnEnable() {
    // Sources that play on awake start when they first come alive, and again each time
    // they are switched back on.
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }
void AudioSource::OnDestroy() { Stop(); }

// ---- Mixer -------------------------------------------------------------------------------

Mixer& Mixer::Get() {
    static Mixer m;
    return m;
}

uint64_t Mixer::Start(AudioSource* owner, const std::shared_ptr<AudioClip>& clip, float gain, bool loop, bool oneShot) {
    Voice v;
    v.id = next_++;
    v.clip = clip;
    v.owner = owner;
    v.gain = gain;
    v.loop = loop;
    v.oneShot = oneShot;
    voices_.push_back(std::move(v));
    if (onStart && clip) onStart(*clip);
    return voices_.back().id;
}

uint64_t Mixer::StartDetached(const std::shared_ptr<AudioClip>& clip, float gain) {
    if (!clip) return 0;
    uint64_t id = Start(nullptr, clip, gain, false, true);
    // Without this flag run() would take the ownerless voice for one whose source is gone and end
    // it.
    voices_.back().detached = true;
    return id;
}

void Mixer::StopVoice(uint64_t id) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; }),
                  voices_.end());
}

void Mixer::StopAll(const AudioSource* owner) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [owner](const Voice& v) { return v.owner.get() == owner || !v.owner; }),
                  voices_.end());
}

bool Mixer::playing(uint64_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return true;
    return false;
}

bool Mixer::anyPlaying(const AudioSource* owner) const {
    for (const Voice& v : voices_)
        if (v.owner.get() == owner) return true;
    return false;
}

// Seconds into the clip at its own rate, whatever the pitch: sample 11025 of a 22050 Hz clip is
// 0.5. An ended voice gives 0.
double Mixer::position(uint64_t id) const {
    for (const Voice& v : voices_)
        if (v.id == id) return v.pos / std::max(1, v.clip->sampleRate);
    return 0;
}

// next_ keeps counting, so an old id still held by a source can't match a new voice.
void Mixer::Reset() {
    voices_.clear();
    limiterGain_ = 1;
}

// Cleared first because run() adds each voice to what is already there; out must hold frames *
// channels floats.
void Mixer::Mix(float* out, int frames) {
    std::fill(out, out + (size_t)frames * channels, 0.0f);
    run(out, frames);
}

// Moves and ends voices as mixing would, but produces no sound and leaves the limiter alone.
void Mixer::Advance(int frames) { run(nullptr, frames); }

void Mixer::run(float* out, int frames) {
    // Pause only zeroes the gain here; voices keep moving through their clips.
    float master = AudioListener::pause ? 0.0f : std::max(0.0f, AudioListener::volume);
    for (Voice& v : voices_) {
        AudioSource* src = v.owner.get();
        if (!src && !v.detached) {
            v.clip = nullptr;  // its source is gone: the voice ends
            continue;
        }
        if (!v.clip->ready) continue;  // waits, silent, at the start of its clip
        const AudioClip& c = *v.clip;
        const std::vector<int16_t>& s = c.samples;
        const double n = (double)s.size();
        // Pitch and sample-rate conversion in one step, linear interpolation between samples.
        const float pitch = src ? std::max(0.0f, src->pitch) : 1.0f;
        // Clip samples per output frame: a 22050 Hz clip on a 44100 Hz output steps 0.5 at pitch 1
        // and 1.0 at pitch 2.
        double step = pitch * (double)v.clip->sampleRate / sampleRate;
        float gain = !src ? v.gain * master : src->mute ? 0.0f : v.gain * std::max(0.0f, src->volume) * master;
        if (!out) {
            // The whole block in one step: a 100-sample loop at 90 that moves 30 lands on 20.
            v.pos += step * frames;
            if (v.loop && n > 0)
                v.pos = std::fmod(v.pos, n);
            else if (v.pos >= n)
                v.clip = nullptr;
            continue;
        }
        for (int f = 0; f < frames; ++f) {
            if (v.pos >= n) {
                // An empty clip ends even when looping, as fmod by zero would make the position
                // NaN.
                if (!v.loop || n == 0) {
                    // Leave the loop at once: this may free the clip that c and s refer to.
                    v.clip = nullptr;
                    break;
                }
                // Keeps the fraction, so 100.5 in a 100-sample loop resumes at 0.5 without a
                // timing jump.
                v.pos = std::fmod(v.pos, n);
            }
            size_t i = (size_t)v.pos;
            float frac = (float)(v.pos - (double)i);
            float a = c.sample(i);
            // Past the last sample a loop blends into its first one, which avoids a click at the
            // seam; other voices blend into silence.
            float b = i + 1 < s.size() ? c.sample(i + 1) : (v.loop ? c.sample(0) : 0.0f);
            float x = (a + (b - a) * frac) * gain;
            float* o = out + (size_t)f * channels;
            for (int c = 0; c < channels; ++c) o[c] += x;
            v.pos += step;
        }
        // Ends a voice that ran out exactly on the block's last frame now, rather than a block
        // later.
        if (v.clip && !v.loop && v.pos >= n) v.clip = nullptr;
    }
    // Removal waits until here because erasing inside the loop would invalidate its iterators.
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.clip; }),
                  voices_.end());
    if (out) limit(out, frames);
}

// The master bus limiter: a sum that would pass full scale is turned down at once, by just
// enough, and the gain comes back over about a fifth of a second, so loud moments duck the
// mix instead of clipping it. Frames that never reach full scale pass untouched.
void Mixer::limit(float* out, int frames) {
    // Share of the remaining gap closed per frame; after 0.2 seconds about 63% of it is gone.
    const float release = 1.0f - std::exp(-1.0f / (0.2f * (float)std::max(1, sampleRate)));
    for (int f = 0; f < frames; ++f) {
        float* o = out + (size_t)f * channels;
        float peak = 0;
        for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(o[c]));
        // One gain for all channels keeps their balance: a peak of 2.0 wants 0.5, applied in this
        // same frame.
        const float want = peak > 1.0f ? 1.0f / peak : 1.0f;
        if (want < limiterGain_)
            limiterGain_ = want;
        else
            limiterGain_ += (want - limiterGain_) * release;
        // The gain never rises past want, so the clamp only catches rounding.
        for (int c = 0; c < channels; ++c) o[c] = std::clamp(o[c] * limiterGain_, -1.0f, 1.0f);
    }
}

namespace Audio {
namespace {
// Borrowed, not owned: the vector must outlive its use here, and Capture(nullptr) lets go of it.
std::vector<float>* g_capture = nullptr;
}
void Capture(std::vector<float>* into) { g_capture = into; }
std::vector<float>* capturing() { return g_capture; }
}  // namespace Audio
