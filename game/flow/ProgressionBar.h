#pragma once
// The level's progress bar: fills towards the share of titans killed and declares the win
// once when it is full.
#include "engine/core/behaviour.h"

class Image;
class Text;

class ProgressionBar : public Behaviour {
public:
    Ref<Image> img;
    Ref<Transform> player, end;
    Ref<Text> lvlC, lvlN;
    float nbTitansStart = 0;
    float nbTitans = 0;

    void UpdateNbTitans();
    void UpdateNbTitanTxt();
    // The titan counter text for `killed` of `start`.
    static std::string TitanText(int killed, int start);

    void Start() override;
    void Update() override;

private:
    Routine SetupCor();
    Text* titanCount() const;
};
