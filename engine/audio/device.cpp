#include <SDL.h>

#include <algorithm>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace {
SDL_AudioDeviceID g_dev = 0;
std::string g_driver;
std::vector<float> g_buf;
bool g_sdlAudio = false;
}  // namespace

namespace Audio {
bool Start() {
    if (g_dev) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("Audio: no audio device (") + SDL_GetError() + "), running silent");
        return false;
    }
    g_sdlAudio = true;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = nullptr;  // queued from the main thread: no audio thread touches game state
    g_dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!g_dev) {
        Log::Info(std::string("Audio: no audio device (") + SDL_GetError() + "), running silent");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_sdlAudio = false;
        return false;
    }
    Mixer::Get().sampleRate = have.freq;
    Mixer::Get().channels = 2;
    const char* d = SDL_GetCurrentAudioDriver();
    g_driver = d ? d : "?";
    Log::Info("Audio: " + g_driver + " driver, " + std::to_string(have.freq) + " Hz");
    SDL_PauseAudioDevice(g_dev, 0);
    return true;
}

void Shutdown() {
    if (g_dev) SDL_CloseAudioDevice(g_dev);
    g_dev = 0;
    if (g_sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    g_sdlAudio = false;
}

bool deviceOpen() { return g_dev != 0; }
std::string driverName() { return g_driver; }

void Pump(float realSeconds) {
    // A windowed run opens the device on its first frame; headless runs never do.
    static bool tried = false;
    if (!tried && !Application::headless) {
        tried = true;
        Start();
    }
    Mixer& m = Mixer::Get();
    if (!g_dev) {
        // Silent: voices still move on, so sounds end when they would have.
        static double carry = 0;
        carry += std::max(0.0f, realSeconds) * m.sampleRate;
        int frames = (int)carry;
        carry -= frames;
        if (frames <= 0) return;
        if (std::vector<float>* into = capturing()) {
            size_t at = into->size();
            into->resize(at + (size_t)frames * m.channels);
            m.Mix(into->data() + at, frames);
        } else {
            m.Advance(frames);
        }
        return;
    }
    // Keep about 70 ms queued: enough to ride out a slow frame, short enough to feel instant.
    const int frameBytes = (int)sizeof(float) * m.channels;
    int queued = (int)(SDL_GetQueuedAudioSize(g_dev) / (Uint32)frameBytes);
    int target = m.sampleRate * 70 / 1000;
    int frames = target - queued;
    if (frames <= 0) return;
    g_buf.resize((size_t)frames * m.channels);
    m.Mix(g_buf.data(), frames);
    SDL_QueueAudio(g_dev, g_buf.data(), (Uint32)(g_buf.size() * sizeof(float)));
}
}  // namespace Audio
