#include "engine/audio/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/audio/synth.h"
#include "engine/core/content_cache.h"
#include "engine/core/engine.h"

namespace {
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Mixer::Get().sampleRate = 44100;
        Mixer::Get().channels = 2;
        AudioListener::volume = 1;
        AudioListener::pause = false;
    }
    void TearDown() override {
        AudioListener::volume = 1;
        Engine::Reset();
    }
    AudioSource* source(std::vector<float> samples, int rate = 44100) {
        auto clip = std::make_shared<AudioClip>();
        clip->name = "test";
        clip->sampleRate = rate;
        clip->SetSamples(samples);
        GameObject* go = SceneManager::GetActiveScene().CreateGameObject("Speaker");
        auto* s = go->AddComponent<AudioSource>();
        s->clip = clip;
        return s;
    }
    std::vector<float> mix(int frames) {
        std::vector<float> out((size_t)frames * 2, 99.0f);
        Mixer::Get().Mix(out.data(), frames);
        return out;
    }
};

// A clip holds 16-bit samples: what it plays is within one step of the value it was given.
constexpr float kSampleStep = 1.0f / 32768;
void expectFrames(const std::vector<float>& out, const std::vector<float>& left, const char* what) {
    ASSERT_EQ(out.size(), left.size() * 2) << what;
    for (size_t i = 0; i < left.size(); ++i) {
        EXPECT_NEAR(out[i * 2], left[i], kSampleStep) << what << " frame " << i;
        EXPECT_NEAR(out[i * 2 + 1], left[i], kSampleStep) << what << " frame " << i;
    }
}
}  // namespace

TEST_F(AudioTest, MixerPlaysAKnownClipExactly) {
    AudioSource* s = source({0.5f, -0.25f, 1.0f, 0.125f});
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    expectFrames(mix(6), {0.5f, -0.25f, 1.0f, 0.125f, 0, 0}, "unity gain, then silence");
    EXPECT_FALSE(s->isPlaying());

    s->volume = 0.5f;
    s->Play();
    AudioListener::volume = 0.5f;
    expectFrames(mix(4), {0.125f, -0.0625f, 0.25f, 0.03125f}, "source and master volume");
    AudioListener::volume = 1;

    // Twice the pitch reads every other sample; a half-rate clip is interpolated.
    s->volume = 1;
    s->pitch = 2;
    s->Play();
    expectFrames(mix(3), {0.5f, 1.0f, 0}, "pitch 2");
    s->pitch = 1;
    AudioSource* slow = source({0.0f, 1.0f}, 22050);
    slow->Play();
    expectFrames(mix(4), {0.0f, 0.5f, 1.0f, 0.5f}, "22.05 kHz clip at 44.1 kHz");
}

TEST_F(AudioTest, VoicesSumClampLoopAndEndWithTheirSource) {
    AudioSource* a = source({0.75f, 0.75f, 0.75f});
    AudioSource* b = source({0.5f, -0.5f, 0.5f});
    a->Play();
    b->Play();
    // 1.25 is turned down to full scale, not clipped: the frame after it is still held
    // down (0.25 would pass unchanged through a clamp).
    std::vector<float> sum = mix(3);
    EXPECT_NEAR(sum[0], 1.0f, 1e-6f) << "summed and limited";
    EXPECT_LT(sum[2], 0.21f) << "the gain comes back slowly";
    EXPECT_GT(sum[2], 0.19f) << "the gain comes back slowly";
    EXPECT_LE(sum[4], 1.0f);
    Mixer::Get().Reset();

    a->loop = true;
    a->clip->SetSamples({0.1f, 0.2f});
    a->Play();
    expectFrames(mix(5), {0.1f, 0.2f, 0.1f, 0.2f, 0.1f}, "loop");
    EXPECT_TRUE(a->isPlaying());
    a->Stop();
    EXPECT_FALSE(a->isPlaying());

    // One-shots layer over the main clip and stop with the source.
    a->Play();
    a->PlayOneShot(b->clip, 0.5f);
    expectFrames(mix(2), {0.35f, -0.05f}, "one-shot over the loop");
    a->gameObject()->SetActive(false);
    EXPECT_FALSE(a->isPlaying());
    expectFrames(mix(1), {0}, "disabled source is silent");
    a->gameObject()->SetActive(true);
    a->Play();
    Destroy(a->gameObject());
    expectFrames(mix(1), {0}, "destroyed source is silent");
    EXPECT_EQ(Mixer::Get().voiceCount(), 0u);
}

// Every shipped sound at once, at full volume, twice over: the master bus never leaves
// [-1, 1], and a steady loud tone comes out turned down but still a sine (a clipped sine
// flattens towards a square, whose peak is its RMS).
TEST_F(AudioTest, LimiterKeepsEverySoundAtOnceWithinFullScale) {
    const std::string dir = std::string(GF_SOURCE_DIR) + "/content/sounds";
    int playing = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream f(entry.path());
        std::stringstream ss;
        ss << f.rdbuf();
        auto clip = SynthesiseSound(entry.path().stem().string(), ss.str());
        ASSERT_TRUE(clip) << entry.path();
        for (int copy = 0; copy < 2; ++copy) {
            AudioSource* src = source({});
            src->clip = clip;
            src->Play();
            ++playing;
        }
    }
    ASSERT_GE(playing, 26);
    float peak = 0;
    for (int block = 0; block < 2 * 44100 / 512; ++block)
        for (float v : mix(512)) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.5f) << "the mix is still loud";

    Mixer::Get().Reset();
    std::vector<float> tone(44100);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.9f * std::sin(2 * 3.14159265f * 441.0f * (float)i / 44100);
    for (int k = 0; k < 4; ++k) source(tone)->Play();  // 3.6 at the peaks before the limiter
    mix(22050);                                        // let the gain settle
    std::vector<float> out = mix(4410);
    double energy = 0;
    float top = 0;
    for (size_t i = 0; i < out.size(); i += 2) {
        energy += (double)out[i] * out[i];
        top = std::max(top, std::fabs(out[i]));
    }
    const double rms = std::sqrt(energy / (out.size() / 2));
    EXPECT_LE(top, 1.0f);
    EXPECT_GT(top, 0.9f);
    EXPECT_NEAR(top / rms, std::sqrt(2.0), 0.05) << "still a sine";
}

TEST_F(AudioTest, WithoutADeviceSoundsStillEndOnTime) {
    ASSERT_FALSE(Audio::deviceOpen());
    AudioSource* s = source(std::vector<float>(4410, 0.1f));  // 0.1 s
    s->Play();
    Audio::Pump(0.05f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.05f, 1e-3f);
    Audio::Pump(0.06f);
    EXPECT_FALSE(s->isPlaying());
    // The frame hook does the same in a running game, in real time even when paused.
    s->Play();
    Time::timeScale = 0;
    for (int i = 0; i < 12; ++i) Engine::Frame(1.0f / 60);
    EXPECT_FALSE(s->isPlaying());
    Time::timeScale = 1;
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenTheObjectComesAlive) {
    Assets::Register<AudioClip>("beep", std::make_shared<AudioClip>(AudioClip{
                                            "beep", 44100, std::vector<int16_t>(2, AudioClip::ToSample(0.2f))}));
    GameObject* go = SceneManager::GetActiveScene().CreateGameObject("Ambience");
    go->SetActive(false);
    auto* s = go->AddComponent<AudioSource>();
    s->clip = Assets::Find<AudioClip>("beep");
    s->playOnAwake = true;
    s->loop = true;
    EXPECT_FALSE(s->isPlaying());
    go->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
}

TEST(SoundRecipes, EveryShippedRecipeMakesADecentClip) {
    const std::string dir = std::string(GF_SOURCE_DIR) + "/content/sounds";
    const std::vector<std::string> needed = {
        "hook_launch",   "hook_hit",      "miss",          "reel_loop", "wind_loop", "slash", "titan_roar",
        "titan_death_1", "titan_death_2", "titan_death_3", "coin",      "build",     "button"};
    for (const std::string& name : needed) {
        SCOPED_TRACE(name);
        std::ifstream f(dir + "/" + name + ".json");
        ASSERT_TRUE(f) << "missing recipe";
        std::stringstream ss;
        ss << f.rdbuf();
        std::string err;
        auto clip = SynthesiseSound(name, ss.str(), &err);
        ASSERT_TRUE(clip) << err;
        ASSERT_GT(clip->samples.size(), 1000u);
        float peak = 0;
        double energy = 0, maxStep = 0;
        for (size_t i = 0; i < clip->samples.size(); ++i) {
            float v = clip->sample(i);
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
            energy += (double)v * v;
            if (i) maxStep = std::max(maxStep, (double)std::fabs(v - clip->sample(i - 1)));
        }
        EXPECT_LE(peak, 1.0f);
        EXPECT_GT(peak, 0.3f);
        EXPECT_GT(std::sqrt(energy / clip->samples.size()), 0.02) << "too quiet on average";
        bool loop = ss.str().find("\"loop\": true") != std::string::npos;
        if (loop) {
            // The seam from the last sample back to the first is no louder than any step inside.
            EXPECT_LE(std::fabs(clip->sample(clip->samples.size() - 1) - clip->sample(0)), maxStep + 1e-6);
        } else {
            // One-shots fade out rather than stopping with a click.
            EXPECT_LT(std::fabs(clip->sample(clip->samples.size() - 1)), 0.02f);
        }
        // Same recipe, same samples.
        auto again = SynthesiseSound(name, ss.str(), &err);
        EXPECT_EQ(again->samples, clip->samples);
    }
}

TEST(SoundRecipes, BadRecipesSayWhatIsWrong) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{", "not a JSON object"},
        {R"({"layers": [{"wave": "sine"}]})", "\"duration\""},
        {R"({"duration": 0.2})", "\"layers\""},
        {R"({"duration": 0.2, "layers": [{"wave": "kazoo"}]})", "unknown wave \"kazoo\""},
    };
    for (const auto& [text, expected] : cases) {
        std::string err;
        EXPECT_FALSE(SynthesiseSound("broken", text, &err));
        EXPECT_NE(err.find("sounds/broken.json"), std::string::npos) << err;
        EXPECT_NE(err.find(expected), std::string::npos) << err;
    }
}

TEST(AudioDevice, DummyDriverOpensAndTakesQueuedSound) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Mixer::Get().Reset();
    if (!Audio::Start()) GTEST_SKIP() << "no SDL audio here";
    EXPECT_EQ(Audio::driverName(), "dummy");
    GameObject* go = SceneManager::GetActiveScene().CreateGameObject("Speaker");
    auto* s = go->AddComponent<AudioSource>();
    s->clip =
        std::make_shared<AudioClip>(AudioClip{"tone", 44100, std::vector<int16_t>(44100, AudioClip::ToSample(0.25f))});
    s->Play();
    Audio::Pump(1.0f / 60);
    EXPECT_GT(s->time(), 0.0f);  // rendered ahead into the device queue
    Audio::Shutdown();
    Mixer::Get().Reset();
    SceneManager::Shutdown();
}

// The oscillators follow the pitch they are given: a steady sine is sin(2 pi f t) sample for
// sample, and a sweep's cycles are the integral of its frequency (an exponential sweep from
// f0 to f1 over T seconds passes f0 T (r^u - 1) / ln r cycles by the fraction u, r = f1 / f0).
TEST(SoundRecipes, OscillatorsFollowTheirPitch) {
    const int fs = 44100;
    std::string err;
    auto sine = SynthesiseSound("sine", R"({"duration": 0.5, "gain": 1, "layers": [{"wave": "sine", "freq": 441,
        "attack": 0.0001, "decay": 0.0001, "sustain": 1, "release": 0}]})",
                                &err, fs);
    ASSERT_TRUE(sine) << err;
    double worst = 0;
    for (size_t i = 100; i < 20000; ++i)
        worst =
            std::max(worst, std::fabs(sine->sample(i) - std::sin(6.283185307179586 * 441.0 * (double)(i + 1) / fs)));
    EXPECT_LT(worst, 1e-4);

    struct Sweep {
        const char* sweep;
        double cyclesInFirstHalf;
    };
    // 220 -> 880 Hz over 1 s: exponential 220 (2 - 1) / ln 4 = 158.7 cycles in the first half,
    // linear 0.5 (220 + 550) / 2 = 192.5.
    for (const Sweep& c : {Sweep{"exp", 158.7}, Sweep{"linear", 192.5}}) {
        SCOPED_TRACE(c.sweep);
        auto clip = SynthesiseSound("sweep",
                                    std::string(R"({"duration": 1, "layers": [{"wave": "sine", "freq": 220,
            "freqEnd": 880, "sustain": 1, "release": 0, "sweep": ")") +
                                        c.sweep + "\"}]}",
                                    &err, fs);
        ASSERT_TRUE(clip) << err;
        int crossings = 0;
        for (size_t i = 1; i < (size_t)fs / 2; ++i) crossings += (clip->sample(i - 1) < 0) != (clip->sample(i) < 0);
        EXPECT_NEAR(crossings / 2.0, c.cyclesInFirstHalf, 1.0);
    }
}

// Synthesised clips kept in the cache folder come back sample for sample; a damaged cache
// file or an edited recipe is never played from the cache, the recipe is synthesised again.
TEST(SoundCache, KeepsClipsAndNeverPlaysAStaleOrDamagedOne) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("gf-sound-cache-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content/sounds");
    const std::string saved = Application::contentPath;
    Application::contentPath = (root / "content").string();
    ContentCache::SetFolder((root / "cache").string());
    auto writeRecipe = [&](double freq) {
        std::ofstream(root / "content/sounds/beep.json")
            << R"({"duration": 0.2, "layers": [{"wave": "square", "freq": )" << freq << "}]}";
    };
    auto fresh = [&](double freq) {
        std::stringstream r;
        r << R"({"duration": 0.2, "layers": [{"wave": "square", "freq": )" << freq << "}]}";
        return SynthesiseSound("beep", r.str(), nullptr, Mixer::Get().sampleRate)->samples;
    };
    auto cacheFiles = [&] {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(root / "cache/sounds")) out.push_back(e.path());
        return out;
    };

    writeRecipe(440);
    auto first = LoadSoundRecipe("beep");
    ASSERT_TRUE(first);
    ASSERT_EQ(cacheFiles().size(), 1u);
    auto again = LoadSoundRecipe("beep");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->samples, fresh(440));

    // One sample of the kept file damaged: the clip is synthesised again, not read.
    {
        std::fstream f(cacheFiles()[0], std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-4, std::ios::end);
        const float loud = 0.99f;
        f.write(reinterpret_cast<const char*>(&loud), sizeof loud);
    }
    EXPECT_EQ(LoadSoundRecipe("beep")->samples, fresh(440));
    // A cut-off file likewise.
    fs::resize_file(cacheFiles()[0], fs::file_size(cacheFiles()[0]) / 2);
    EXPECT_EQ(LoadSoundRecipe("beep")->samples, fresh(440));

    // The recipe edited: its new sound, never the one kept for the old text.
    writeRecipe(660);
    EXPECT_EQ(LoadSoundRecipe("beep")->samples, fresh(660));
    EXPECT_NE(fresh(660), fresh(440));

    ContentCache::SetFolder("");
    Application::contentPath = saved;
    fs::remove_all(root);
}

// Made away from the frame: the clip comes back at once and not ready; a voice started on it
// is silent (never another sound, never a guess) until the samples are in, then plays the
// recipe's clip from its first sample however long it waited. A bad recipe ends its voice.
TEST_F(AudioTest, AClipStillBeingMadeIsWaitedForSilentlyThenPlayedWhole) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("gf-sound-wait-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content/sounds");
    const std::string saved = Application::contentPath;
    Application::contentPath = (root / "content").string();
    ContentCache::SetFolder((root / "cache").string());
    const std::string recipe = R"({"duration": 0.05, "gain": 0.9, "layers": [{"wave": "saw", "freq": 300}]})";
    std::ofstream(root / "content/sounds/buzz.json") << recipe;
    std::ofstream(root / "content/sounds/broken.json") << R"({"duration": 0.05})";
    const std::vector<int16_t> expected = SynthesiseSound("buzz", recipe, nullptr, 44100)->samples;
    ASSERT_GT(expected.size(), 2000u);

    SoundSynthesis::SetInBackground(true);
    SoundSynthesis::Hold(true);
    auto clip = LoadSoundRecipe("buzz");
    auto bad = LoadSoundRecipe("broken");
    ASSERT_TRUE(clip && bad);
    EXPECT_FALSE(clip->ready);
    EXPECT_EQ(SoundSynthesis::pending(), 2);
    AudioSource* s = source({});
    s->clip = clip;
    s->Play();
    AudioSource* b = source({});
    b->clip = bad;
    b->Play();
    EXPECT_TRUE(s->isPlaying()) << "a voice waits for its clip";
    // Held for the length of the clip and more: nothing is heard, nothing moves on.
    expectFrames(mix(4000), std::vector<float>(4000, 0.0f), "while the clip is being made");
    EXPECT_EQ(SoundSynthesis::Collect(), 0);
    EXPECT_FALSE(clip->ready);

    SoundSynthesis::Hold(false);
    for (int i = 0; i < 500 && SoundSynthesis::pending() > 0; ++i) {
        SoundSynthesis::Collect();
        if (SoundSynthesis::pending() > 0) usleep(10000);
    }
    ASSERT_EQ(SoundSynthesis::pending(), 0);
    ASSERT_TRUE(clip->ready && bad->ready);
    EXPECT_EQ(clip->samples, expected);
    EXPECT_TRUE(bad->samples.empty());
    std::vector<float> heard(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) heard[i] = clip->sample(i);
    expectFrames(mix((int)expected.size()), heard, "once ready, from its first sample");
    EXPECT_FALSE(s->isPlaying());
    EXPECT_FALSE(b->isPlaying()) << "a clip that could not be made ends its voice";

    // Kept: the next run's request is ready at once, with the same samples.
    auto next = LoadSoundRecipe("buzz");
    EXPECT_TRUE(next->ready);
    EXPECT_EQ(next->samples, expected);

    SoundSynthesis::Reset();
    ContentCache::SetFolder("");
    Application::contentPath = saved;
    fs::remove_all(root);
}

// Clips hold 16-bit samples: full scale is -32768..32767, and what is past it is clamped.
TEST(AudioClipSamples, ValuesTurnIntoTheNearestSixteenBitStep) {
    const struct {
        float value;
        int16_t sample;
    } cases[] = {{0.0f, 0},     {0.5f, 16384},   {-0.25f, -8192}, {-1.0f, -32768},         {1.0f, 32767},
                 {3.0f, 32767}, {-3.0f, -32768}, {0.1f, 3277},    {1.0f / 65536 * 0.9f, 0}};
    for (const auto& c : cases) EXPECT_EQ(AudioClip::ToSample(c.value), c.sample) << c.value;
    AudioClip clip;
    clip.SetSamples({0.5f, -1.0f});
    EXPECT_EQ(clip.sample(0), 0.5f);
    EXPECT_EQ(clip.sample(1), -1.0f);
}
