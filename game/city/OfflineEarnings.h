#pragma once
// What the city earned while the player was away: coins per hour from the "offline" stat
// and, on a new day, coins and citizens from every house. Evaluated when the city starts
// and when the app comes back from the background; a page counts the amounts up and its
// collect button pays them.
#include "engine/core/behaviour.h"
#include "engine/tween/tween.h"

class Text;

class OfflineEarnings : public Behaviour {
public:
    int difDay = 0;          // 1 when the day of the month changed since the last evaluation
    int difHour = 0;         // clock hours since then, 0-24
    int difMinute = 0;       // clock minutes difference, 0-59 (read by the timed stations)
    int totalTimeHours = 0;  // hours paid for
    float OfflineGain = 0;   // coins the page pays
    float OfflineCitizens = 0;
    Ref<GameObject> offlineBonusPage;  // its parent is the page's layer, whose first image dims the city
    Ref<Text> offlineBonusText;
    Ref<Text> offlineCitizenText;
    bool BonusPause = false;  // a pause was seen: the next frame without pause re-evaluates
    bool isPaused = false;    // in the background (or quitting)

    void TryBonus();
    void SetDatePrefs();
    void CollectOfflineBonus();
    void OpenPage(GameObject* page);
    void ClosePage(GameObject* page);
    // The page's close button: hides the page and pays nothing.
    void CloseBonusPage() { ClosePage(offlineBonusPage.get()); }
    // The scene-start evaluation, run at most once; the timed stations call it first so
    // that they deduct the time just measured whatever order the components start in.
    void StartOnce();
    // The page holds a gain that has not been paid yet.
    bool pending() const { return pending_; }

protected:
    void Start() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

private:
    Routine ClosePageCor(Ref<GameObject> page);
    bool started_ = false;
    bool pending_ = false;
    TweenPtr coinCount_, citizenCount_;
};
