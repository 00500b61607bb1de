#pragma once
// A titan's face sprites on the object whose sprite renderer shows the face; element 1 is the
// dead face. Left empty in a template, the pair is drawn here for the titan's kind.
#include <memory>
#include <vector>

#include "engine/core/behaviour.h"

struct Sprite;

class Face : public Behaviour {
public:
    std::vector<std::shared_ptr<Sprite>> faces;

    // The drawn pair: style 0 plain, 1 female, 2 angry; [0] alive, [1] dead.
    static std::vector<std::shared_ptr<Sprite>> Drawn(int style);

protected:
    void Awake() override;
};

// Picks one child at random as the visible hair style.
class Haircut : public Behaviour {
protected:
    void Start() override;
};
