#pragma once
// The level manager: builds the level for the saved "level" (template, rescued citizen,
// titan kinds), starts it on the first tap, runs the win sequence and the fail state, and
// pays each titan kill with a slow-motion release and coins.
#include <vector>

#include "engine/core/behaviour.h"

class GameManagerUI;
class PlayerController;
class Image;
class RectTransform;

class GameManager : public Behaviour {
public:
    bool dev = false;
    int level = 1;
    bool hard = false;  // set in "GAME_HARD"
    bool citizen = false;
    bool sliceable = false;
    float fovKill = 3;
    bool face = false;
    // Level template paths; only the one played is read (once a run, then kept).
    std::vector<std::string> levels;
    Ref<GameObject> winFx;
    Ref<GameObject> endPlatform;
    Ref<GameObject> npc;
    Ref<GameObject> titanMale, titanFemale, titanAngry;
    Ref<RectTransform> popup;
    bool play = false;
    bool end = false;
    Ref<GameManagerUI> GUI;
    float camZ = 0;
    Ref<GameObject> endPlat;
    bool newtitan = false;
    int coinsEarned = 0;  // the kill loot paid in this level, for the result screens

    void Win();
    void Fail();
    void KillTitan(GameObject* fx, PlayerController* player, Vector3 pos, int loot);
    Routine CamFx();
    // A light shake of the main camera (units of sideways and upward offset, fading out over
    // `seconds`); a stronger shake under way is not cut short by a weaker one.
    void Shake(float amplitude, float seconds);
    // The strike's white flash over the screen (on real time: the world is slowed then).
    void StrikeFlash();
    Ref<Image> flash;  // a full-screen image, clear between strikes

    // Which template a level plays: the list in order, then cycling from the fifth on.
    static int TemplateIndex(int level, int templateCount);
    // Builds template `first`, or when it cannot be loaded (one line says why) the next one.
    void BuildTemplate(int first);
    // Whether a level brings a citizen to rescue (draws from the random source from 10 on).
    static bool RollCitizen(int level);
    // The four titan passes for a level and mode, on the titans present now.
    void ReplaceTitans();

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    void recordWin();
    int wonLevel_ = 0;  // the saved level that was won (the store already holds the next)
    float shakeAmp_ = 0, shakeLeft_ = 0, shakeTime_ = 0;
    Vector3 shakeOffset_;  // what the shake added to the camera last frame
    Routine WinCor();
    Routine KillTitanCor(Ref<GameObject> fx, Ref<PlayerController> player, Vector3 pos, int loot);
    Routine PopupCor(const char* term, float hold);
    Routine FlashCor();
    RoutineHandle flashC_;
    void replacePass(float threshold, GameObject* below, GameObject* above, bool everyTitan);
};
