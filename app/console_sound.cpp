// Console command for listening to a headless run afterwards:
//   record start        mix everything from now on into memory and note every sound that starts
//   record save FILE    write the mix as a 16-bit WAV and FILE.cues (seconds and sound name, one
//                       a line); replies "seconds S peak P rms R" of the mix
//   record stop         drop the recording
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/console.h"
#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/numtext.h"
#include "engine/core/registry.h"

namespace {

struct Recording {
    std::vector<float> mix;
    std::vector<std::pair<double, std::string>> cues;
};
std::unique_ptr<Recording> g_rec;

void stop() {
    Audio::Capture(nullptr);
    Mixer::Get().onStart = nullptr;
    g_rec.reset();
}

std::string record(const std::vector<std::string>& a) {
    if (a.size() == 1 && a[0] == "start") {
        stop();
        g_rec = std::make_unique<Recording>();
        Recording* r = g_rec.get();
        Audio::Capture(&r->mix);
        Mixer::Get().onStart = [r](const AudioClip& clip) {
            const Mixer& m = Mixer::Get();
            r->cues.push_back({(double)r->mix.size() / m.channels / m.sampleRate, clip.name});
        };
        return "ok";
    }
    if (a.size() == 1 && a[0] == "stop") {
        stop();
        return "ok";
    }
    if (a.size() == 2 && a[0] == "save") {
        if (!g_rec) return "error: not recording";
        const Mixer& m = Mixer::Get();
        AudioClip left;
        left.name = "recording";
        left.sampleRate = m.sampleRate;
        double energy = 0;
        float peak = 0;
        for (size_t i = 0; i < g_rec->mix.size(); i += (size_t)m.channels) {
            float v = g_rec->mix[i];
            left.samples.push_back(AudioClip::ToSample(v));
            energy += (double)v * v;
            peak = std::max(peak, std::fabs(v));
        }
        if (!WriteWav(a[1], left)) return "error: cannot write " + a[1];
        std::ofstream cues(a[1] + ".cues");
        for (const auto& c : g_rec->cues) cues << ShortestFloatText((float)c.first) << " " << c.second << "\n";
        const double rms = left.samples.empty() ? 0 : std::sqrt(energy / (double)left.samples.size());
        return "seconds " + ShortestFloatText(left.length()) + " peak " + ShortestFloatText(peak) + " rms " +
               ShortestFloatText((float)rms);
    }
    return "error: usage: record start|stop|save FILE";
}

}  // namespace

GF_INSTALL(ConsoleSound) { Console::AddCommand("record", record); }
