#include "engine/core/files.h"
#include "engine/audio/synth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;

enum class Wave { Sine, Square, Saw, Triangle, Noise };
enum class Filter { None, Lowpass, Highpass, Bandpass };

bool ParseWave(const std::string& s, Wave& w) {
    static const std::pair<const char*, Wave> kNames[] = {
        {"sine", Wave::Sine}, {"square", Wave::Square}, {"saw", Wave::Saw}, {"triangle", Wave::Triangle},
        {"noise", Wave::Noise}};
    for (const auto& [name, wave] : kNames)
        if (s == name) {
            w = wave;
            return true;
        }
    return false;
}

Filter ParseFilter(const std::string& s) {
    if (s.empty()) return Filter::None;
    if (s == "highpass") return Filter::Highpass;
    if (s == "bandpass") return Filter::Bandpass;
    return Filter::Lowpass;
}

// sin(2 pi x) for x in [0, 1) from a table with linear interpolation (error below 3e-7,
// far under 16-bit output), several times cheaper than std::sin per sample.
double SinTurns(double x) {
    constexpr int kSize = 4096;
    static const std::vector<double> table = [] {
        std::vector<double> t(kSize + 1);
        for (int i = 0; i <= kSize; ++i) t[(size_t)i] = std::sin(kTwoPi * i / kSize);
        return t;
    }();
    double p = x * kSize;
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
        phase -= std::floor(phase);
        return p;
    }
};

struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
    void Set(Filter type, double fc, double q, double fs) {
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

struct Rng {
    uint32_t s;
    float Next() {  // white noise in [-1, 1]
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        return (float)((s >> 8) * (1.0 / 8388608.0)) - 1.0f;
    }
};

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
    if (t < a) e = t / a;
    else if (t < a + d) e = 1 - (1 - s) * ((t - a) / d);
    else e = s;
    double tr = len - t;
    if (r > 0 && tr < r) e *= tr / r;
    return e;
}
}  // namespace

std::shared_ptr<AudioClip> SynthesiseSound(const std::string& name, const std::string& text, std::string* error,
                                          int fs) {
    auto fail = [&](const std::string& what) -> std::shared_ptr<AudioClip> {
        if (error) *error = "sounds/" + name + ".json: " + what;
        return nullptr;
    };
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    double duration = num(j, "duration", 0);
    if (!(duration > 0) || duration > 30) return fail("\"duration\" must be between 0 and 30 seconds");
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array() || layers->empty()) return fail("\"layers\" must be a non-empty array");
    bool loop = j.value("loop", false);
    double xfade = loop ? std::min(0.25 * duration, num(j, "crossfade", 0.08)) : 0;
    size_t n = (size_t)std::lround((duration + xfade) * fs);
    std::vector<double> mix(n, 0.0);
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
        bool expSweep = str(L, "sweep", "exp") == "exp" && f0 > 0 && f1 > 0;
        double gain = num(L, "gain", 1);
        double a = std::max(1e-4, num(L, "attack", 0.005)), d = std::max(1e-4, num(L, "decay", 0.05));
        double s = num(L, "sustain", 1), r = num(L, "release", loop ? 0 : 0.05);
        const Filter ftype = ParseFilter(str(L, "filter", ""));
        double c0 = num(L, "cutoff", 1000), c1 = num(L, "cutoffEnd", c0), q = num(L, "q", 0.707);
        double vr = num(L, "vibratoRate", 0), vd = num(L, "vibratoDepth", 0);
        double tr = num(L, "tremoloRate", 0), td = num(L, "tremoloDepth", 0);
        double duty = std::clamp(num(L, "duty", 0.5), 0.05, 0.95);
        Biquad bq;
        Phasor osc, vibrato, tremolo;
        float held = 0;  // noise colour: with "freq" below the sample rate, noise is sample-and-hold
        double holdPhase = 1;
        size_t i0 = (size_t)std::max(0.0, start * fs), i1 = std::min(n, (size_t)((start + len) * fs));
        // The sweep runs sample by sample: f(u) = f0 (f1/f0)^u is a product of equal steps,
        // a linear one a sum of them.
        const double steps = std::max(1.0, len * fs);
        const double fStep = expSweep ? std::pow(f1 / f0, 1.0 / steps) : (f1 - f0) / steps;
        double sweep = f0;
        for (size_t i = i0; i < i1; ++i) {
            double t = (double)(i - i0) / fs, u = len > 0 ? t / len : 0;
            double f = sweep;
            sweep = expSweep ? sweep * fStep : sweep + fStep;
            // The vibrato and tremolo start at phase zero with the layer, as sin(2 pi rate t).
            if (vd > 0) f *= 1 + vd * SinTurns(vibrato.Step(vr / fs));
            double x;
            if (wave == Wave::Noise) {
                holdPhase += f / fs;
                if (f <= 0 || f >= fs * 0.5 || holdPhase >= 1) {
                    held = rng.Next();
                    holdPhase -= std::floor(holdPhase);
                }
                x = held;
            } else {
                double dt = std::min(0.5, std::fabs(f) / fs);
                osc.Step(f / fs);
                const double phase = osc.phase;
                switch (wave) {
                    case Wave::Sine:
                        x = SinTurns(phase);
                        break;
                    case Wave::Square: {
                        double p2 = phase + 1 - duty;
                        x = (phase < duty ? 1 : -1) + polyblep(phase, dt) - polyblep(p2 - std::floor(p2), dt);
                        break;
                    }
                    case Wave::Saw:
                        x = 2 * phase - 1 - polyblep(phase, dt);
                        break;
                    default:
                        x = 1 - 4 * std::fabs(phase - 0.5);
                        break;
                }
            }
            if (ftype != Filter::None) {
                if ((i - i0) % 32 == 0) bq.Set(ftype, c0 * std::pow(c1 / std::max(1.0, c0), u), q, fs);
                x = bq.Run(x);
            }
            if (td > 0) x *= 1 - td * 0.5 * (1 + SinTurns(tremolo.Step(tr / fs)));
            mix[i] += x * gain * envelope(t, len, a, d, s, r);
        }
    }

    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = fs;
    size_t out = (size_t)std::lround(duration * fs);
    clip->samples.resize(out);
    size_t xf = n - out;
    for (size_t i = 0; i < out; ++i) {
        double v = mix[i];
        // The tail beyond the loop point fades into the head: the seam is continuous.
        if (i < xf) {
            double w = (double)i / xf;
            v = v * w + mix[out + i] * (1 - w);
        }
        clip->samples[i] = (float)v;
    }
    double peak = 0;
    for (float v : clip->samples) peak = std::max(peak, (double)std::fabs(v));
    double target = std::clamp(num(j, "gain", 0.8), 0.0, 1.0);
    if (peak > 0)
        for (float& v : clip->samples) v = (float)(v / peak * target);
    return clip;
}

namespace {
// Bumped whenever the synthesiser's output changes, so that no old clip is ever played.
constexpr uint64_t kSynthVersion = 2;

std::string& CacheFolder() {
    static std::string dir;
    return dir;
}

uint64_t Fnv(const void* data, size_t n, uint64_t h = 1469598103934665603ull) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// A cached clip: "GFSND" + version, sample rate, sample count, checksum, then the samples.
struct CacheHeader {
    char magic[8] = {'G', 'F', 'S', 'N', 'D', '1', 0, 0};
    uint64_t key = 0;
    uint32_t sampleRate = 0, count = 0;
    uint64_t checksum = 0;
};

std::string CacheFile(const std::string& name, uint64_t key) {
    char hex[20];
    std::snprintf(hex, sizeof hex, "%016llx", (unsigned long long)key);
    return CacheFolder() + "/" + name + "-" + hex + ".pcm";
}

// The clip kept under `key`, or nullptr when there is none or it does not check out whole.
std::shared_ptr<AudioClip> ReadCached(const std::string& name, uint64_t key) {
    std::ifstream f(CacheFile(name, key), std::ios::binary);
    if (!f) return nullptr;
    CacheHeader h, want;
    if (!f.read(reinterpret_cast<char*>(&h), sizeof h) || std::memcmp(h.magic, want.magic, sizeof h.magic) != 0 ||
        h.key != key || h.count > 30u * 192000u)
        return nullptr;
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = (int)h.sampleRate;
    clip->samples.resize(h.count);
    if (!f.read(reinterpret_cast<char*>(clip->samples.data()), (std::streamsize)(h.count * sizeof(float))) ||
        f.peek() != std::char_traits<char>::eof() ||
        Fnv(clip->samples.data(), clip->samples.size() * sizeof(float)) != h.checksum)
        return nullptr;
    return clip;
}

// Written beside and renamed into place: a reader never sees half a file.
void WriteCached(const AudioClip& clip, uint64_t key) {
    std::error_code ec;
    std::filesystem::create_directories(CacheFolder(), ec);
    const std::string file = CacheFile(clip.name, key), tmp = file + ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) return;
        CacheHeader h;
        h.key = key;
        h.sampleRate = (uint32_t)clip.sampleRate;
        h.count = (uint32_t)clip.samples.size();
        h.checksum = Fnv(clip.samples.data(), clip.samples.size() * sizeof(float));
        f.write(reinterpret_cast<const char*>(&h), sizeof h);
        f.write(reinterpret_cast<const char*>(clip.samples.data()), (std::streamsize)(h.count * sizeof(float)));
        if (!f) {
            f.close();
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) std::filesystem::remove(tmp, ec);
}
}  // namespace

void SetSoundCacheFolder(const std::string& dir) { CacheFolder() = dir; }

std::string DefaultSoundCacheFolder() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg) return std::string(xdg) + "/giantfall/sounds";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.cache/giantfall/sounds";
    return "";
}

std::shared_ptr<AudioClip> LoadSoundRecipe(const std::string& name) {
    std::string path = ContentFile("sounds/" + name + ".json"), text;
    if (!ReadTextFile(path, text)) {
        Log::Once(path + ": no such sound recipe");
        return nullptr;
    }
    const int rate = Mixer::Get().sampleRate;
    uint64_t key = 0;
    if (!CacheFolder().empty()) {
        const uint64_t head[2] = {kSynthVersion, (uint64_t)rate};
        key = Fnv(text.data(), text.size(), Fnv(name.data(), name.size(), Fnv(head, sizeof head)));
        if (auto cached = ReadCached(name, key)) return cached;
    }
    std::string err;
    auto clip = SynthesiseSound(name, text, &err, rate);
    if (!clip) Log::Once(err);
    if (clip && !CacheFolder().empty()) WriteCached(*clip, key);
    return clip;
}

bool WriteWav(const std::string& path, const AudioClip& clip) {
    std::ofstream f(path, std::ios::binary);
    if (!f) return false;
    auto u32 = [&](uint32_t v) { f.write((const char*)&v, 4); };
    auto u16 = [&](uint16_t v) { f.write((const char*)&v, 2); };
    uint32_t bytes = (uint32_t)clip.samples.size() * 2;
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVE", 4);
    f.write("fmt ", 4), u32(16), u16(1), u16(1), u32((uint32_t)clip.sampleRate), u32((uint32_t)clip.sampleRate * 2),
        u16(2), u16(16);
    f.write("data", 4), u32(bytes);
    for (float v : clip.samples) {
        int16_t s = (int16_t)std::lround(std::clamp(v, -1.0f, 1.0f) * 32767);
        f.write((const char*)&s, 2);
    }
    return (bool)f;
}
