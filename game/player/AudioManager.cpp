#include "game/player/AudioManager.h"

#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"

GF_INSTALL(AudioManager) {
    GF_COMPONENT(AudioManager);
    GF_FIELDS(AudioManager, attack, dead, deadFemale, slash);
}

std::shared_ptr<AudioClip> AudioManager::Pick(const std::vector<std::shared_ptr<AudioClip>>& clips) {
    if (clips.empty()) return nullptr;
    return clips[(size_t)Random::Range(0, (int)clips.size())];
}
