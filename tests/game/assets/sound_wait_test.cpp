// A scene load never waits for a sound: with every clip still being made, the level loads and
// plays; its music starts, from the top, as soon as its samples are in.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/files.h"
#include "game/flow/GameManager.h"
#include "tests/content_world.h"

class SoundWait : public ContentWorld {
protected:
    void TearDown() override {
        SoundSynthesis::Reset();
        ContentWorld::TearDown();
    }
};

TEST_F(SoundWait, TheLevelLoadsWithoutItsSoundsAndPlaysEachOnceReady) {
    SoundSynthesis::SetInBackground(true);
    SoundSynthesis::Hold(true);
    PlayerPrefs::SetInt("level", 3);
    ASSERT_TRUE(SceneManager::LoadSceneNow("GAME"));
    GameObject* music = scene().Find("Music");
    ASSERT_TRUE(music);
    AudioSource* src = music->GetComponent<AudioSource>();
    ASSERT_TRUE(src && src->clip);
    EXPECT_FALSE(src->clip->ready);
    EXPECT_GT(SoundSynthesis::pending(), 0);
    // Two seconds of play with nothing made: the level runs and starts on the tap.
    frames(2);
    Input::QueuePointerDown(0, 360, 300);
    frames(1);
    Input::QueuePointerUp(0);
    seconds(2);
    EXPECT_TRUE(scene().FindObjectOfType<GameManager>()->play);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_FLOAT_EQ(src->time(), 0.0f) << "the music waits at its start";

    SoundSynthesis::Hold(false);
    for (int i = 0; i < 1000 && !src->clip->ready; ++i) {
        usleep(5000);
        frames(1);
    }
    ASSERT_TRUE(src->clip->ready);
    frames(1);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_LT(src->time(), 0.1f) << "played from the top once ready, not skipped ahead";
    // The right sound: the music's own recipe, sample for sample.
    std::string text;
    ASSERT_TRUE(ReadTextFile(ContentFile("sounds/" + src->clip->name + ".json"), text));
    EXPECT_EQ(src->clip->samples, SynthesiseSound(src->clip->name, text, nullptr, Mixer::Get().sampleRate)->samples);
}
