#pragma once
// The city's menu overlay: level caption, citizen counter, the loading screen into a level,
// the settings page, the coming-soon notice and the title's hidden developer gestures.
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"

class Text;
class Image;
class Sprite;

class MenuManagerUI : public Behaviour {
public:
    Ref<GameObject> LoadingUI;
    Ref<GameObject> SettingsUI;  // its parent is the page's backdrop container
    Ref<Text> soonTxt;           // carries an Outline
    Ref<Text> levelTxt;
    float timerTitle = 0;
    bool holdingTitle = false;
    int titleClicks = 0;
    Ref<Image> loadingBar;
    std::vector<Ref<Text>> tutoTxts;
    Ref<Image> soundButton;
    std::vector<std::shared_ptr<Sprite>> soundOnOff;  // 0 on, 1 off
    Ref<Image> hapticButton;
    std::vector<std::shared_ptr<Sprite>> hapticOnOff;
    Ref<GameObject> buttonGDPR;
    Ref<GameObject> citizensUI;
    Ref<Text> citizenTxt;
    bool played = false;

    // Seconds of the loading screen before a level at this saved level.
    static float LoadingSeconds(int level);

    void Play(bool hard);
    void Soon();
    void TitleStart();
    void TitleStop();
    void TitleClick();
    void Settings();
    void SoundSwitch();
    void HapticSwitch();
    void GDPR();
    void ZarvoABtest();
    void OpenPage(GameObject* page);
    void ClosePage(GameObject* page);

    void Awake() override;
    void Start() override;
    void Update() override;

private:
    Routine LoadingCor(bool hard);
    Routine ClosePageCor(Ref<GameObject> page);
};
