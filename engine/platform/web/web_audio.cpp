// Sound in the browser through WebAudio. Browsers start an audio context suspended until
// the user touches the page, so the context is made (or resumed) inside the first touch,
// click or key press. The game's mixer runs on the page's thread, like everything else:
// a script processor asks it for each block.
#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/platform/web/web_platform.h"

namespace {

std::vector<float> g_block;
bool g_started = false;

// clang-format off
EM_JS(void, gf_audio_install, (), {
    var a = Module.gfAudio = { ctx: null, node: null, paused: false, blocks: 0 };
    var frames = 1024;  // ~21 ms at 48 kHz: short enough for a tap sound, long enough not to starve
    function start() {
        var AC = window.AudioContext || window.webkitAudioContext;
        if (!AC) return;
        if (!a.ctx) {
            try { a.ctx = new AC({ latencyHint: 'interactive' }); } catch (e) { return; }
            a.node = a.ctx.createScriptProcessor(frames, 0, 2);
            a.node.onaudioprocess = function(ev) {
                var out = ev.outputBuffer, n = out.length;
                var L = out.getChannelData(0), R = out.getChannelData(1);
                var ptr = a.paused ? 0 : Module._gf_web_audio_fill(n, a.ctx.sampleRate | 0);
                if (!ptr) { L.fill(0); R.fill(0); return; }
                var base = ptr >> 2;
                for (var i = 0; i < n; ++i) { L[i] = HEAPF32[base + 2 * i]; R[i] = HEAPF32[base + 2 * i + 1]; }
                a.blocks++;
            };
            a.node.connect(a.ctx.destination);
        }
        if (a.ctx.state !== 'running' && !a.paused) a.ctx.resume();
    }
    ['touchend', 'mousedown', 'keydown', 'pointerup'].forEach(function(t) {
        window.addEventListener(t, start, { capture: true, passive: true });
    });
    Module.gfAudioSetPaused = function(p) {
        a.paused = !!p;
        if (!a.ctx) return;
        if (p) a.ctx.suspend(); else a.ctx.resume();
    };
});
// clang-format on

// clang-format off
EM_JS(int, gf_audio_running, (), {
    var a = Module.gfAudio;
    return a && a.ctx && a.ctx.state === 'running' && !a.paused ? 1 : 0;
});
// clang-format on

// clang-format off
EM_JS(int, gf_audio_available, (), {
    return (window.AudioContext || window.webkitAudioContext) ? 1 : 0;
});
// clang-format on

void installImpl() { gf_audio_install(); }

}  // namespace

GF_INSTALL(WebAudio) { installImpl(); }

// The page's audio device: the mixer fills each block the browser asks for, so sound keeps
// playing between frames; until the first touch (or while the page is hidden) the voices
// only advance with real time, as on a machine without a sound card.
namespace Audio {
bool Start() {
    g_started = gf_audio_available() != 0;
    if (!g_started) Log::Info("Audio: this browser has no WebAudio, running silent");
    return g_started;
}
void Shutdown() { g_started = false; }
bool deviceOpen() { return g_started && gf_audio_running(); }
std::string driverName() { return "webaudio"; }
void Pump(float realSeconds) {
    if (deviceOpen()) return;
    Mixer& m = Mixer::Get();
    static double carry = 0;
    carry += std::max(0.0f, realSeconds) * m.sampleRate;
    int frames = (int)carry;
    carry -= frames;
    if (frames > 0) m.Advance(frames);
}
}  // namespace Audio

// One block of interleaved stereo for the page's audio node; 0 when there is nothing to play.
extern "C" EMSCRIPTEN_KEEPALIVE float* gf_web_audio_fill(int frames, int rate) {
    if (!g_started || frames <= 0) return nullptr;
    Mixer& m = Mixer::Get();
    if (rate > 0) m.sampleRate = rate;
    m.channels = 2;
    g_block.assign((size_t)frames * 2, 0.0f);
    m.Mix(g_block.data(), frames);
    return g_block.data();
}
