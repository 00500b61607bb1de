#pragma once
// The social mission: open the studio's Instagram page, then its YouTube channel; each
// visit pays 1000 coins once, then the row goes away. The two links are content settings.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"

struct Sprite;
class Text;
class Image;

class MissionSocial : public Behaviour {
public:
    std::vector<std::shared_ptr<Sprite>> socialIcons;  // 0 Instagram, 1 YouTube; drawn here when left empty
    Ref<Text> valueTxt;
    Ref<GameObject> buttonReward;
    Ref<Image> socialImg;
    std::string instagramLink;  // only http and https links are ever opened
    std::string youtubeLink;

    void Refresh();
    void Follow();
    Routine FollowCor();
    void Claim();

protected:
    void Awake() override;
    void Start() override { Refresh(); }
};
