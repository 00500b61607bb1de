/*
 * Picks random clips from lists and plays them detached, with Pick's null result for an empty list
 * passed straight on.
 */
#include "game/player/AudioManager.h"

#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"

GF_COMPONENT(AudioManager);
GF_FIELDS(AudioManager, attack, dead, deadFemale, slash, footstep, footfall, coin, button, win, fail);

std::shared_ptr<AudioClip> AudioManager::Pick(const std::vector<std::shared_ptr<AudioClip>>& clips) {
    if (clips.empty()) return nullptr;
    // Three clips give an index from 0 to 2.
    return clips[(size_t)Random::Range(0, (int)clips.size())];
}

void AudioManager::PlayDetached(const std::vector<std::shared_ptr<AudioClip>>& clips, float volume) {
    AudioSource::PlayDetached(Pick(clips), volume);
}
