// A real level's sound: the music and the running steps are heard, and the settings' sound
// switch silences all of it, the result screen's sting included.
#include <cmath>

#include "../../content_world.h"
#include "engine/audio/audio.h"
#include "game/flow/GameManager.h"

namespace {

class LevelSound : public ContentWorld {
protected:
    void TearDown() override {
        Audio::Capture(nullptr);
        ContentWorld::TearDown();
    }
};

}  // namespace

TEST_F(LevelSound, SoundSwitchSilencesEverythingTheLevelPlays) {
    for (int sound : {1, 0}) {
        SCOPED_TRACE("sound " + std::to_string(sound));
        SceneManager::Shutdown();
        Engine::Reset();
        Mixer::Get().Reset();
        PlayerPrefs::SetInt("level", 2);
        PlayerPrefs::SetInt("sound", sound);
        ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
        std::vector<float> mix;
        Audio::Capture(&mix);
        seconds(2.0f);
        GameManager* gm = scene().FindObjectOfType<GameManager>();
        ASSERT_NE(gm, nullptr);
        gm->Fail();  // the fail screen's sting
        seconds(1.0f);
        Audio::Capture(nullptr);
        ASSERT_GT(mix.size(), 44100u * 2);
        EXPECT_GT(Mixer::Get().voiceCount(), 0u) << "voices play either way";
        float peak = 0;
        for (float v : mix) peak = std::max(peak, std::fabs(v));
        if (sound == 1)
            EXPECT_GT(peak, 0.05f);
        else
            EXPECT_EQ(peak, 0.0f);
    }
}
