#pragma once
// Sound recipes: every clip of the game is synthesised at start from a small JSON file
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
std::shared_ptr<AudioClip> SynthesiseSound(const std::string& name, const std::string& json, std::string* error = nullptr,
                                          int sampleRate = 44100);
// content/sounds/<name>.json; nullptr when missing or bad (the reason is logged once).
// With a cache folder set, a clip synthesised once is kept there under a key made of the
// recipe's text, the sample rate and the synthesiser's version, and read back next time.
std::shared_ptr<AudioClip> LoadSoundRecipe(const std::string& name);
// Where synthesised clips are kept ("" : nowhere, the default).
void SetSoundCacheFolder(const std::string& dir);
// The desktop's cache folder for the game: $XDG_CACHE_HOME/giantfall/sounds, else
// ~/.cache/giantfall/sounds ("" when neither is known).
std::string DefaultSoundCacheFolder();
// 16-bit mono PCM, for listening to recipes outside the game.
bool WriteWav(const std::string& path, const AudioClip& clip);
