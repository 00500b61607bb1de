/*
 * Turns JSON sound recipes into 16-bit clips and delivers them at once or later. A load hashes the
 * recipe and looks in the content cache; on a miss it either synthesises on the spot or returns an
 * unready clip and queues a job. A job passes from the queue through the synthesiser to a list of
 * results, which Collect copies into the waiting clips on the main thread. The queue, the results
 * and the worker's flags share one mutex; the waiting clips, the ids and the background switch
 * belong to the main thread and need no lock.
 */
#include "engine/audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/content_cache.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class Filter { None, Lowpass, Highpass, Bandpass };

// Leaves `w` untouched on an unknown name, so the caller must test the result before reading it.
bool ParseWave(const std::string& s, Wave& w) {
    static const std::pair<const char*, Wave> kNames[] = {{"sine", Wave::Sine},
                                                          {"square", Wave::Square},
                                                          {"saw", Wave::Saw},
                                                          {"triangle", Wave::Triangle},
                                                          {"noise", Wave::Noise}};
    for (const auto& [name, wave] : kNames)
        if (s == name) {
            w = wave;
            return true;
        }
    return false;
}

// Unlike a wave, a filter name has no error path: an empty one means no filter, and one not
// matched here selects the low-pass.
Filter ParseFilter(const std::string& s) {
    if (s.empty()) return Filter::None;
    if (s == "highpass") return Filter::Highpass;
    if (s == "bandpass") return Filter::Bandpass;
    return Filter::Lowpass;
}

// sin(2 pi x) for x in [0, 1) from a table with linear interpolation (error below 3e-7,
// far under 16-bit output), several times cheaper than std::sin per sample.
double SinTurns(double x) {
    // The table has one entry more than kSize, so that entry i + 1 exists for the last interval.
    constexpr int kSize = 4096;
    // An array, not a vector: nothing to tear down while a worker may still be reading it.
    static const std::array<double, kSize + 1> table = [] {
        std::array<double, kSize + 1> t{};
        for (int i = 0; i <= kSize; ++i) t[(size_t)i] = std::sin(kTwoPi * i / kSize);
        return t;
    }();
    double p = x * kSize;
    // Rounding in the phase wrap can yield exactly 1. Then p is 4096, i is held at 4095 and f is
    // 1, which reads the closing entry instead of running past the table.
    int i = std::clamp((int)p, 0, kSize - 1);
    double f = p - i;
    return table[(size_t)i] + (table[(size_t)i + 1] - table[(size_t)i]) * f;
}

// A phase in turns (0..1); Step returns it and moves it on by the given cycles per sample.
struct Phasor {
    double phase = 0;
    double Step(double cyclesPerSample) {
        double p = phase;
        phase += cyclesPerSample;
        // Subtracting the floor also wraps negative steps: 0.1 moved by -0.3 gives -0.2, which
        // becomes 0.8.
        phase -= std::floor(phase);
        return p;
    }
};

// Second-order filter. Set replaces the coefficients but keeps the memory in z1 and z2, so a sweep
// can retune it mid-sound without restarting it.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void Set(Filter type, double fc, double q, double fs) {
        // Holds the cutoff below half the sample rate: at 44100 Hz the ceiling is 19845 Hz. The
        // floor on q below keeps alpha finite when a recipe gives 0.
        fc = std::clamp(fc, 10.0, fs * 0.45);
        double w = kTwoPi * fc / fs, cw = std::cos(w), alpha = std::sin(w) / (2 * std::max(0.05, q));
        double a0;
        if (type == Filter::Highpass) {
            b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2;
        } else if (type == Filter::Bandpass) {
            b0 = alpha, b1 = 0, b2 = -alpha;
        } else {
            b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2;
        }
        a0 = 1 + alpha, a1 = -2 * cw, a2 = 1 - alpha;
        // Run has no division by a0, so all five coefficients are normalised here.
        b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
    }
    double Run(double x) {
        // Transposed direct form II.
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Xorshift generator: the same starting state repeats the same noise. The state must not be zero,
// since the shifts would keep it there.
struct Rng {
    uint32_t s;
    float Next() {  // white noise in [-1, 1]
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        // The top 24 bits, divided by 2^23, span 0 to just under 2 before the shift down by 1.
        return (float)((s >> 8) * (1.0 / 8388608.0)) - 1.0f;
    }
};

// A value of the wrong type counts as absent: "freq": "440" in quotes yields the default, with no
// error.
double num(const nlohmann::json& j, const char* k, double def) {
    auto it = j.find(k);
    return it != j.end() && it->is_number() ? it->get<double>() : def;
}
std::string str(const nlohmann::json& j, const char* k, const std::string& def) {
    auto it = j.find(k);
    return it != j.end() && it->is_string() ? it->get<std::string>() : def;
}

// Band-limiting correction at the jumps of saw and square waves (polyBLEP), so high notes
// do not fold back into a haze of aliased partials.
double polyblep(double t, double dt) {
    if (dt <= 0) return 0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

// Envelope value at t seconds of a layer lasting `len`.
double envelope(double t, double len, double a, double d, double s, double r) {
    if (t < 0 || t > len) return 0;
    double e;
    if (t < a)
        e = t / a;
    else if (t < a + d)
        e = 1 - (1 - s) * ((t - a) / d);
    else
        e = s;
    double tr = len - t;
    // The release multiplies the level reached so far, so it may overlap the attack or decay. With
    // len 0.1 and r 0.05, the factor at t = 0.075 is 0.5.
    if (r > 0 && tr < r) e *= tr / r;
    return e;
}
}  // namespace

// Sums the layers in doubles, folds a loop's tail into its head, then scales by the peak. It works
// from its arguments and its own locals, touching no queue or waiting clip, which lets the worker
// run it without the lock.
std::shared_ptr<AudioClip> SynthesiseSound(const std::string& name, const std::string& text, std::string* error,
                                           int fs) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AudioClip> {
        if (error) *error = "sounds/" + name + ".json: " + what;
        return nullptr;
    };
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    double duration = num(j, "duration", 0);
    // A missing or non-numeric duration reads as 0 and fails here too.
    if (!(duration > 0) || duration > 30) return fail("\"duration\" must be between 0 and 30 seconds");
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty())
        return fail("\"layers\" must be a non-empty array");
    bool loop = j.value("loop", false);
    // A loop is rendered longer than it plays, by at most a quarter: a duration of 0.2 cuts the
    // default crossfade to 0.05. One second with 0.08 at 44100 Hz makes 47628 samples, of which
    // 44100 are kept.
    double xfade = loop ? std::min(0.25 * duration, num(j, "crossfade", 0.08)) : 0;
    size_t n = (size_t)std::lround((duration + xfade) * fs);
    std::vector<double> mix(n, 0.0);
    // One generator serves the layers in order, so adding a noise layer changes the noise of those
    // after it.
    Rng rng{(uint32_t)num(j, "seed", 1) * 2654435761u + 12345u};

    for (size_t li = 0; li < layers->size(); ++li) {
        const nlohmann::json& L = (*layers)[li];
        if (!L.is_object()) return fail("layer " + std::to_string(li) + " is not an object");
        const std::string waveName = str(L, "wave", "sine");
        Wave wave;
        if (!ParseWave(waveName, wave))
            return fail("layer " + std::to_string(li) + ": unknown wave \"" + waveName + "\"");
        double start = num(L, "start", 0), len = num(L, "duration", duration + xfade - start);
        double f0 = num(L, "freq", 440), f1 = num(L, "freqEnd", f0);
        // The exponential sweep needs a ratio of positive frequencies; otherwise the sweep is
        // linear.
        bool expSweep = str(L, "sweep", "exp") == "exp" && f0 > 0 && f1 > 0;
        double gain = num(L, "gain", 1);
        double a = std::max(1e-4, num(L, "attack", 0.005)), d = std::max(1e-4, num(L, "decay", 0.05));
        // A loop defaults to no release, because a fade at the end of the layer would reach into
        // the tail that is blended over the head.
        double s = num(L, "sustain", 1), r = num(L, "release", loop ? 0 : 0.05);
        const Filter ftype = ParseFilter(str(L, "filter", ""));
        double c0 = num(L, "cutoff", 1000), c1 = num(L, "cutoffEnd", c0), q = num(L, "q", 0.707);
        double vr = num(L, "vibratoRate", 0), vd = num(L, "vibratoDepth", 0);
        double tr = num(L, "tremoloRate", 0), td = num(L, "tremoloDepth", 0);
        double duty = std::clamp(num(L, "duty", 0.5), 0.05, 0.95);
        Biquad bq;
        Phasor osc, vibrato, tremolo;
        float held = 0;  // noise colour: with "freq" below the sample rate, noise is sample-and-hold
        // Starting at a full turn makes the first noise sample draw a value instead of holding the
        // initial 0.
        double holdPhase = 1;
        size_t i0 = (size_t)std::max(0.0, start * fs), i1 = std::min(n, (size_t)((start + len) * fs));
        // The sweep runs sample by sample: f(u) = f0 (f1/f0)^u is a product of equal steps,
        // a linear one a sum of them.
        const double steps = std::max(1.0, len * fs);
        // From 880 to 220 over 100 steps, the exponential factor is about 0.98623 and reaches 440
        // half way; the linear step is -6.6 and reaches 550.
        const double fStep = expSweep ? std::pow(f1 / f0, 1.0 / steps) : (f1 - f0) / steps;
        double sweep = f0;
        for (size_t i = i0; i < i1; ++i) {
            double t = (double)(i - i0) / fs, u = len > 0 ? t / len : 0;
            double f = sweep;
            // The sweep moves on from its own value, before vibrato bends `f`, so the vibrato does
            // not accumulate in the pitch.
            sweep = expSweep ? sweep * fStep : sweep + fStep;
            // The vibrato and tremolo start at phase zero with the layer, as sin(2 pi rate t).
            if (vd > 0) f *= 1 + vd * SinTurns(vibrato.Step(vr / fs));
            double x;
            if (wave == Wave::Noise) {
                holdPhase += f / fs;
                // At or below zero, or from half the sample rate up, each sample is a fresh draw:
                // white noise. Between these, a value is held for about fs / f samples, so 4410 at
                // 44100 Hz changes every ten or so.
                if (f <= 0 || f >= fs * 0.5 || holdPhase >= 1) {
                    held = rng.Next();
                    holdPhase -= std::floor(holdPhase);
                }
                x = held;
            } else {
                // A sweep or vibrato can make `f` negative, hence the absolute value; the cap
                // keeps the two correction windows of polyblep from overlapping.
                double dt = std::min(0.5, std::fabs(f) / fs);
                osc.Step(f / fs);
                const double phase = osc.phase;
                switch (wave) {
                    case Wave::Sine:
                        x = SinTurns(phase);
                        break;
                    case Wave::Square: {
                        // Phase measured from the falling edge: at duty 0.25, phase 0.25 gives 1,
                        // wrapped to 0. The rising edge at 0 adds its correction and this one
                        // subtracts it.
                        double p2 = phase + 1 - duty;
                        x = (phase < duty ? 1 : -1) + polyblep(phase, dt) - polyblep(p2 - std::floor(p2), dt);
                        break;
                    }
                    case Wave::Saw:
                        x = 2 * phase - 1 - polyblep(phase, dt);
                        break;
                    default:
                        // Runs from -1 at phase 0 to 1 at 0.5 and back. It has no jump, so it
                        // takes no correction.
                        x = 1 - 4 * std::fabs(phase - 0.5);
                        break;
                }
            }
            if (ftype != Filter::None) {
                // The power and trigonometry are too dear per sample, so the cutoff moves every
                // 32. The first pass falls on i0, before the filter first runs. A sweep from 2000
                // to 400 is near 894 half way.
                if ((i - i0) % 32 == 0) bq.Set(ftype, c0 * std::pow(c1 / std::max(1.0, c0), u), q, fs);
                x = bq.Run(x);
            }
            // Swings the level between 1 and 1 - td: a depth of 0.5 starts at 0.75 and moves
            // between 1 and 0.5.
            if (td > 0) x *= 1 - td * 0.5 * (1 + SinTurns(tremolo.Step(tr / fs)));
            mix[i] += x * gain * envelope(t, len, a, d, s, r);
        }
    }

    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = fs;
    size_t out = (size_t)std::lround(duration * fs);
    size_t xf = n - out;
    for (size_t i = 0; i < out; ++i) {
        double v = mix[i];
        // The tail beyond the loop point fades into the head: the seam is continuous.
        if (i < xf) {
            // At i = 0 the weight is 0, so the head opens with mix[out], the sample that follows
            // the last one played. Reads lie at or beyond `out` and writes below it, so blending
            // in place is sound.
            double w = (double)i / xf;
            v = v * w + mix[out + i] * (1 - w);
        }
        mix[i] = (float)v;
    }
    double peak = 0;
    for (size_t i = 0; i < out; ++i) peak = std::max(peak, std::fabs(mix[i]));
    double target = std::clamp(num(j, "gain", 0.8), 0.0, 1.0);
    clip->samples.resize(out);
    // A peak of 1.6 with gain 0.8 halves each sample. A silent mix has peak 0 and skips the
    // division.
    for (size_t i = 0; i < out; ++i)
        clip->samples[i] = AudioClip::ToSample(peak > 0 ? (float)(mix[i] / peak * target) : (float)mix[i]);
    return clip;
}

namespace {
// Bumped whenever the synthesiser's output changes, so that no old clip is ever played.
constexpr uint64_t kSynthVersion = 3;  // 3: 16-bit samples

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kThreads = true;
#else
constexpr bool kThreads = false;
#endif

// The clips being made. The worker sees only recipe text and hands back plain samples; the
// clips themselves (what the scenes hold) are touched on the main thread alone, in Collect.
struct Synthesis {
    struct Job {
        uint64_t id;
        std::string name, text;
        int rate;
    };
    struct Done {
        uint64_t id;
        std::vector<int16_t> samples;
        std::string error;
    };
    struct Waiting {
        std::shared_ptr<AudioClip> clip;
        uint64_t key;
    };
    bool background = false;
    uint64_t nextId = 1;
    std::unordered_map<uint64_t, Waiting> waiting;  // main thread only

    // Guards jobs, done, held and busy.
    std::mutex m;
    std::condition_variable cv;
    std::deque<Job> jobs;
    std::vector<Done> done;
    bool held = false, busy = false;
    std::thread worker;

    // Uses no member of the instance, so Run can call it with the lock released. On failure the
    // samples stay empty and `error` is set.
    static Done Make(const Job& job) {
        Done d{job.id, {}, {}};
        if (auto clip = SynthesiseSound(job.name, job.text, &d.error, job.rate)) d.samples = std::move(clip->samples);
        return d;
    }
    // The worker's endless loop. It holds the lock except while waiting or making a clip, so the
    // main thread can queue and collect meanwhile.
    void Run() {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [&] { return !held && !jobs.empty(); });
            Job job = std::move(jobs.front());
            jobs.pop_front();
            busy = true;
            lock.unlock();
            Done d = Make(job);
            lock.lock();
            busy = false;
            done.push_back(std::move(d));
            // Wakes a Reset that is waiting for `busy` to clear.
            cv.notify_all();
        }
    }
    void Add(Job job) {
        std::lock_guard<std::mutex> lock(m);
        jobs.push_back(std::move(job));
        // The thread starts with the first job, so a run that queues nothing has none. Without
        // threads the job stays queued until Collect makes it.
        if (kThreads && !worker.joinable()) worker = std::thread([this] { Run(); });
        cv.notify_all();
    }
};

// Never torn down: at exit the worker may be half way through a clip, and the process ends
// without waiting for it (nothing it holds outlives the process).
Synthesis& S() {
    static Synthesis& s = *new Synthesis;
    return s;
}

std::string Bytes(const std::vector<int16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(int16_t));
}
}  // namespace

std::shared_ptr<AudioClip> LoadSoundRecipe(const std::string& name) {
    std::string path = ContentFile("sounds/" + name + ".json"), text;
    if (!ReadTextFile(path, text)) {
        Log::Once(path + ": no such sound recipe");
        return nullptr;
    }
    const int rate = Mixer::Get().sampleRate;
    const uint64_t head[2] = {kSynthVersion, (uint64_t)rate};
    // The version and rate are hashed into the key with the text, so a clip cached at 48000 Hz is
    // not taken for one at 44100.
    const uint64_t key = ContentCache::Hash(text.data(), text.size(), ContentCache::Hash(head, sizeof head));
    std::string bytes;
    // Samples are two bytes each; an entry of odd size is passed over and the clip is made anew.
    if (ContentCache::Read("sounds", name, key, bytes) && bytes.size() % sizeof(int16_t) == 0) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->sampleRate = rate;
        clip->samples.resize(bytes.size() / sizeof(int16_t));
        std::memcpy(clip->samples.data(), bytes.data(), bytes.size());
        return clip;
    }
    Synthesis& s = S();
    if (s.background) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = name;
        clip->sampleRate = rate;
        clip->ready = false;
        const uint64_t id = s.nextId++;
        // The caller and this entry share one clip object, so filling it later reaches whoever
        // already holds it.
        s.waiting[id] = {clip, key};
        s.Add({id, name, std::move(text), rate});
        return clip;
    }
    std::string err;
    // Made on the spot, a bad recipe returns nullptr; queued, it has already returned a clip that
    // ends up empty.
    auto clip = SynthesiseSound(name, text, &err, rate);
    if (!clip) Log::Once(err);
    if (clip && !ContentCache::folder().empty()) ContentCache::Write("sounds", name, key, Bytes(clip->samples));
    return clip;
}

namespace SoundSynthesis {
void SetInBackground(bool on) { S().background = on; }

int Collect() {
    Synthesis& s = S();
    if (s.waiting.empty()) return 0;
    // Results are swapped out under the lock, then logged and written to the cache after it is
    // released, so that file work does not hold up the worker.
    std::vector<Synthesis::Done> done;
    {
        std::lock_guard<std::mutex> lock(s.m);
        // Without threads, one clip a frame here, from the third frame on: the first frames
        // (the page's first picture) wait for no clip.
        if (!kThreads && !s.held && !s.jobs.empty() && Time::frameCount > 2) {
            s.done.push_back(Synthesis::Make(s.jobs.front()));
            s.jobs.pop_front();
        }
        done.swap(s.done);
    }
    int n = 0;
    for (Synthesis::Done& d : done) {
        auto it = s.waiting.find(d.id);
        if (it == s.waiting.end()) continue;
        // Moved out before the erase, which invalidates the iterator.
        const Synthesis::Waiting w = std::move(it->second);
        s.waiting.erase(it);
        if (!d.error.empty())
            Log::Once(d.error);
        else if (!ContentCache::folder().empty())
            ContentCache::Write("sounds", w.clip->name, w.key, Bytes(d.samples));
        // A bad recipe leaves the clip ready and empty: what waits for it ends, silent.
        w.clip->samples = std::move(d.samples);
        w.clip->ready = true;
        // Failed recipes count too, since their clips also become ready.
        ++n;
    }
    return n;
}

// Includes clips already finished but not yet collected.
int pending() { return (int)S().waiting.size(); }

void Hold(bool held) {
    Synthesis& s = S();
    {
        std::lock_guard<std::mutex> lock(s.m);
        // A clip already being made still finishes; the flag is read before the next job is taken.
        s.held = held;
    }
    s.cv.notify_all();
}

void Reset() {
    Synthesis& s = S();
    {
        std::unique_lock<std::mutex> lock(s.m);
        // The order matters: with the queue emptied first, the worker finds nothing to take once
        // its present clip is finished.
        s.jobs.clear();
        s.held = false;
        // The wait releases the lock, letting the worker deliver its last result, which the next
        // line discards.
        s.cv.wait(lock, [&] { return !s.busy; });
        s.done.clear();
    }
    s.waiting.clear();
    s.background = false;
}
}  // namespace SoundSynthesis

bool WriteWav(const std::string& path, const AudioClip& clip) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    auto u32 = [&](uint32_t v) { f.write((const char*)&v, 4); };
    auto u16 = [&](uint16_t v) { f.write((const char*)&v, 2); };
    uint32_t bytes = (uint32_t)clip.samples.size() * 2;
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36. A hundred samples give 200 data bytes, a size of 236 and a file
    // of 244.
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVE", 4);
    // In order: chunk size, PCM, one channel, sample rate, bytes per second (88200 at 44100 Hz),
    // bytes per frame and bits per sample.
    f.write("fmt ", 4), u32(16), u16(1), u16(1), u32((uint32_t)clip.sampleRate), u32((uint32_t)clip.sampleRate * 2),
        u16(2), u16(16);
    f.write("data", 4), u32(bytes);
    f.write(reinterpret_cast<const char*>(clip.samples.data()), (std::streamsize)bytes);
    return (bool)f;
}
