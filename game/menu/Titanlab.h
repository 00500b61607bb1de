#pragma once
// The titan lab: one button per titan kind with its picture and description. A kind is
// unlocked once a titan of that kind has been killed ("titan" + 1..3); a locked kind shows
// the shared locked face, a black silhouette and the locked description. Stores nothing.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/tween/tween.h"

struct Sprite;
class Text;
class RectTransform;

class Titanlab : public Behaviour {
public:
    Ref<Text> infoTxt;
    std::vector<std::string> titanData;             // descriptions, refilled from the terms
    std::vector<Ref<RectTransform>> buttonsSelect;  // in entry order; the second image below each is its picture

    void UpdateLanguage();
    void SelectTitan(int id);
    Routine PunchScaleCor(TweenPtr tween, Ref<Transform> obj);

protected:
    void Start() override;
};

// A lab picture drawn here: the titan kind `kind` (0 plain, 1 female, 2 angry) as a bust.
class LabPortrait : public Behaviour {
public:
    int kind = 0;
    static std::shared_ptr<Sprite> Drawn(int kind);

protected:
    void Awake() override;
};
