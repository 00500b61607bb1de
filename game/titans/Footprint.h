#pragma once
// Small pieces of titan-level dressing and the level designers' tools.
#include "engine/core/behaviour.h"
#include "engine/core/routine.h"
#include "engine/render/material.h"

// Leaves fading footprints where the hero steps.
class Footprint : public Behaviour {
public:
    Ref<GameObject> footprint;

    Routine DestroyLate(Ref<GameObject> obj, float delay);

protected:
    void Start() override;
    void OnTriggerEnter(Collider* other) override;
};

// A caged titan on show once titan kind `id` has been unlocked.
class Titancage : public Behaviour {
public:
    int id = 0;

protected:
    void Start() override;
};

// Level tool: swaps every live titan for another template, or every mesh's material.
class LevelEditor : public Behaviour {
public:
    Ref<GameObject> titanToReplace;
    Material materialReplacing;

    void ReplaceTitans();
    void ReplaceMaterials();
};

// Level tool: a skinned mesh's object is active exactly when its renderer is enabled.
class ToolEditor : public Behaviour {
public:
    void SetActiveMeshes();
};

// Level tool: scatters the size and heading of the trees below it.
class RandomizeChildren : public Behaviour {
public:
    void RandomTrees();
};
