#pragma once
// The root component of a titan: walks on its clips' root motion, probes ahead with five
// rays and turns away from what it meets, punches at a player in front of it, and after
// every clip change eases its animated body into the rest pose that clip was authored for.
// A titan is alive for as long as this component exists.
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/layers.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"

class Animator;
class AudioManager;
class AudioSource;
class Npc;

class TitanManager : public Behaviour {
public:
    std::vector<Ref<Npc>> npcs;
    bool sexyR = false;
    bool colossal = false;
    int AttackID = 0;
    bool angry = false;
    bool female = false;
    LayerMask layer;
    Vector2 attackRange{3, 35};
    float detectRange = 30;
    Vector3 posRoot;
    Quaternion rotRoot{0, 0, 0, 0};
    int turnRot = 0;
    bool canTurn = true;
    Ref<Animator> anim;
    Ref<Transform> player;
    Ref<AudioManager> AM;
    Ref<AudioSource> audio;

    Routine LateMotion();
    Routine CanTurnCor();
    void Turn(int id);
    void Attack(int id);
    void ChangeWalk(int id, float delay);
    void ResetHeightAnim(float delay, int id);
    void SetRoot(int id);
    void SetRoot_SexyR(int id);
    void SetRoot_Colossal(int id);

    // Which way to go once F, FR or FL met something: 0 straight on, 1 FR (45), 2 FL (-45),
    // 3 R (90), 4 L (-90), 5 about-turn (180, only when forced: a wall flag or all five hit).
    static int ChooseTurn(bool hitF, bool hitFR, bool hitFL, bool hitR, bool hitL, bool wall);
    // The turn angle of a choice, 0 for keeping on.
    static int TurnAngle(int choice);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void StartAttack();
    void Probe();
    // A pose row: body height and rest rotation as Euler angles.
    void Store(float y, float ex, float ey, float ez);
};
