#pragma once
// Sound recipes: every clip of the game is synthesised, when first asked for, from a small JSON file
// under content/sounds/ — layers of oscillators or noise, each with a pitch sweep, an
// envelope, an optional filter sweep, vibrato and tremolo, summed and normalised.
//
//   { "duration": 0.4, "gain": 0.8, "loop": false, "seed": 3,
//     "layers": [ { "wave": "sine|square|saw|triangle|noise", "freq": 880, "freqEnd": 220,
//                   "sweep": "exp|linear", "start": 0, "duration": 0.3, "gain": 1,
//                   "attack": 0.005, "decay": 0.1, "sustain": 0.4, "release": 0.1,
//                   "filter": "lowpass|highpass|bandpass", "cutoff": 2000, "cutoffEnd": 400, "q": 0.8,
//                   "vibratoRate": 6, "vibratoDepth": 0.02, "tremoloRate": 0, "tremoloDepth": 0,
//                   "duty": 0.5 } ] }
//
// Loops ("loop": true) are cross-faded end into start so they repeat without a click.
#include <memory>
#include <string>

#include "engine/audio/audio.h"

// Builds a clip from recipe text; nullptr (with one line in `error`) on a bad recipe.
std::shared_ptr<AudioClip> SynthesiseSound(const std::string& name, const std::string& json,
                                           std::string* error = nullptr, int sampleRate = 44100);
// content/sounds/<name>.json; nullptr when missing or bad (the reason is logged once).
// With a cache folder set (engine/core/content_cache.h), a clip synthesised once is kept
// there under a key of the recipe's text, the sample rate and the synthesiser's version.
// With synthesis in the background, a clip that is not in the cache comes back at once,
// not ready (AudioClip::ready), and is made away from the frame.
std::shared_ptr<AudioClip> LoadSoundRecipe(const std::string& name);

// Clips made away from the frame, so that no scene load waits for a sound: on a worker
// thread, or where there are no threads (the web page) one clip at the start of each frame.
// Off by default (every clip made when first asked for: headless runs and tests are the same
// every time); the game in a window turns it on.
namespace SoundSynthesis {
void SetInBackground(bool on);
// At the start of each frame (the audio facility's frame hook): clips finished since are
// handed their samples, and kept in the cache folder. The number that became ready.
int Collect();
// Clips asked for and not ready yet.
int pending();
// Tests: the worker takes no further clip while held.
void Hold(bool held);
// Waits for the clip being made, drops the rest, and goes back to making clips when asked.
void Reset();
}  // namespace SoundSynthesis
// 16-bit mono PCM, for listening to recipes outside the game.
bool WriteWav(const std::string& path, const AudioClip& clip);
