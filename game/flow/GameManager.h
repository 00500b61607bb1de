#pragma once
// The level manager: builds the level for the saved "level" (template, rescued citizen,
// titan kinds), starts it on the first tap, runs the win sequence and the fail state, and
// pays each titan kill with a slow-motion release and coins.
#include <vector>

#include "engine/core/behaviour.h"

class GameManagerUI;
class PlayerController;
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

    void Win();
    void Fail();
    void KillTitan(GameObject* fx, PlayerController* player, Vector3 pos, int loot);
    Routine CamFx();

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

private:
    void recordWin();
    int wonLevel_ = 0;  // the saved level that was won (the store already holds the next)
    Routine WinCor();
    Routine KillTitanCor(Ref<GameObject> fx, Ref<PlayerController> player, Vector3 pos, int loot);
    Routine PopupCor(const char* term, float hold);
    void replacePass(float threshold, GameObject* below, GameObject* above, bool everyTitan);
};
