#pragma once
// One mission row: the current goal of its line, the progress (value/aim, green once
// reached), the reward, and the claim button that pays it and moves the line on.
#include "engine/core/behaviour.h"

class Text;
class Image;

class Mission : public Behaviour {
public:
    int id = 1;  // 1 titan kills, 2 city and levels, 3 days played
    Ref<Text> missionTxt;
    Ref<Text> valueTxt;
    Ref<Text> rewardTxt;  // the reward as a plain integer; the claim pays what it shows
    Ref<GameObject> buttonReward;
    Ref<Image> diamondImg;

    void Refresh();
    void Claim();
    Routine ShowAdFSCor();

protected:
    void Start() override { Refresh(); }
};

// Shared by the mission rows: the wallet's counter rolls to the new balance, the upgrade
// buttons see the new balance.
void MissionPaid(Scene& scene, float balance);
