#pragma once
// The level's bank of clips for titans and strikes; users pick one of a list at random.
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"

struct AudioClip;

class AudioManager : public Behaviour {
public:
    std::vector<std::shared_ptr<AudioClip>> attack;      // a titan's attack
    std::vector<std::shared_ptr<AudioClip>> dead;        // a male titan's death cry
    std::vector<std::shared_ptr<AudioClip>> deadFemale;  // a female titan's death cry
    std::vector<std::shared_ptr<AudioClip>> slash;       // the character's strike at a neck
    std::vector<std::shared_ptr<AudioClip>> footstep;    // the character's running steps
    std::vector<std::shared_ptr<AudioClip>> footfall;    // a titan's foot coming down
    std::vector<std::shared_ptr<AudioClip>> coin;        // coins paid
    std::vector<std::shared_ptr<AudioClip>> button;      // a result screen's button
    std::vector<std::shared_ptr<AudioClip>> win, fail;   // the result screens' stings

    // One clip of the list, uniformly at random; none for an empty list.
    static std::shared_ptr<AudioClip> Pick(const std::vector<std::shared_ptr<AudioClip>>& clips);
    // One clip of the list that plays to its end even when the scene changes right after.
    static void PlayDetached(const std::vector<std::shared_ptr<AudioClip>>& clips, float volume = 1);
};
