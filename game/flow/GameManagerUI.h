#pragma once
// The level's overlay panels: start overlay, HUD, win, fail, revive and bug screens, and
// the operations their buttons call.
#include "engine/core/behaviour.h"

class Text;

class GameManagerUI : public Behaviour {
public:
    Ref<GameObject> MenuUI;
    Ref<GameObject> GameUI;
    Ref<GameObject> WinUI, FailUI, ReviveUI, BugUI, BugSpecialUI;
    Ref<Text> completeTxt;
    Ref<Text> tutoTxt;
    Ref<Text> titanCount;
    Ref<GameObject> heartImg;
    Ref<Text> reviveCountdownTxt;
    bool play = false;
    bool end = false;
    // The coins the level paid, counted up on the win and the fail screen.
    Ref<Text> winCoinsTxt, failCoinsTxt;

    void Play();
    void Win();
    void Fail();
    void Bug();
    void BugSpecial();
    // Buttons.
    void Revive();
    void Next();
    void HomeNext();
    void Home();
    void Restart();

    void Start() override;

private:
    // The saved level this scene plays; a win raises the store at once (GameManager), so the
    // result screens and their buttons go by this one.
    int playedLevel_ = 0;
    int playedLevel() const;
    Routine StartOverlayCor();
    Routine CountUpCor(Ref<Text> txt, int coins);
    // What play shows but a result screen must cover: the HUD, its hint and the hearts.
    void hidePlayHud();
    void showResult(GameObject* screen, bool won);
};
