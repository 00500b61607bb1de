#include "game/titans/TitanManager.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/tracked.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "game/player/AudioManager.h"
#include "game/player/PlayerController.h"
#include "game/titans/Npc.h"

GF_COMPONENT(TitanManager);
GF_FIELDS(TitanManager, npcs, sexyR, colossal, AttackID, angry, female, layer, attackRange, detectRange, posRoot,
          rotRoot, turnRot, canTurn, anim, player, AM, audio);
GF_OPERATION(TitanManager, Turn);
GF_OPERATION(TitanManager, Attack);
GF_OPERATION(TitanManager, SetRoot);
GF_OPERATION(TitanManager, SetRoot_SexyR);
GF_OPERATION(TitanManager, SetRoot_Colossal);

void TitanManager::Awake() {
    Tracked<TitanManager>::Add(this);
    anim = GetComponentInChildren<Animator>();
    Scene* scene = gameObject()->scene();
    if (PlayerController* pc = scene->FindObjectOfType<PlayerController>()) player = pc->transform();
    AM = scene->FindObjectOfType<AudioManager>();
    if (anim) anim->applyRootMotion = false;
    AudioSource* src = gameObject()->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->volume = 0.5f;
    audio = src;
}

void TitanManager::Start() {
    StartCoroutine(LateMotion());
    ChangeWalk(Random::Range(1, 5), 0);
    detectRange *= transform()->lossyScale().x;
    if (sexyR || colossal) detectRange /= 20;
}

Routine TitanManager::LateMotion() {
    co_await WaitForSeconds{0.1f};
    if (anim) anim->applyRootMotion = true;
}

Routine TitanManager::CanTurnCor() {
    co_await WaitForSeconds{5};
    canTurn = true;
}

void TitanManager::StartAttack() {
    canTurn = false;
    StartCoroutine(CanTurnCor());
    Attack(Random::Range(1, 6));
}

void TitanManager::Update() {
    if (!anim) return;
    Transform* body = anim->transform();
    if (player) {
        Vector3 facing = -body->up();
        Vector3 toPlayer = player->position() - body->position();
        float dist = toPlayer.magnitude();
        if (Vector3::Angle(facing, toPlayer) < 90 && dist < attackRange.y && dist > attackRange.x && canTurn)
            StartAttack();
    }
    if (Input::GetKeyDown(KeyCode::A)) StartAttack();
    if (canTurn) Probe();
    if (Input::GetKeyDown(KeyCode::C)) ChangeWalk(Random::Range(1, 5), 0.1f);
}

int TitanManager::ChooseTurn(bool hitF, bool hitFR, bool hitFL, bool hitR, bool hitL, bool wall) {
    const bool forced = wall || (hitF && hitFR && hitFL && hitR && hitL);
    const bool hit[5] = {hitF, hitFR, hitFL, hitR, hitL};
    for (;;) {
        int c = forced ? 5 : Random::Range(1, 6) - 1;
        if (c == 5 || !hit[c]) return c;
    }
}

int TitanManager::TurnAngle(int choice) {
    static const int kAngles[] = {0, 45, -45, 90, -90, 180};
    return choice >= 0 && choice <= 5 ? kAngles[choice] : 0;
}

void TitanManager::Probe() {
    Transform* body = anim->transform();
    const float scale = transform()->lossyScale().x;
    const Vector3 rootUp = transform()->up();
    Vector3 origin, dir;
    if (!sexyR && !colossal) {
        origin = body->position() + rootUp * (15 * scale) - body->up() * 3;
        dir = -body->up() + rootUp / 6;
    } else {
        float k = colossal ? 5.0f : 15.0f;
        origin = body->position() + rootUp * (k * scale / 20) + body->forward() * 3;
        dir = body->forward() + rootUp / 6;
    }
    dir = dir.normalized();
    const Vector3 right = body->right();
    const int wrap = LayerMask::NameToLayer("Wrap");
    bool wall = false;
    RaycastHit hit;
    auto cast = [&](const Vector3& d, float len, bool front) {
        if (!Physics::Raycast(origin, d, hit, len, layer)) return false;
        if (front && hit.collider && hit.collider->gameObject()->layer == wrap) wall = true;
        return true;
    };
    bool F = cast(dir, detectRange, true);
    bool FR = cast(dir + right, 0.8f * detectRange, true);
    bool FL = cast(dir - right, 0.8f * detectRange, true);
    bool Rr = cast(right, detectRange, false);
    bool L = cast(-right, detectRange, false);
    if (!F && !FR && !FL) return;
    int angle = TurnAngle(ChooseTurn(F, FR, FL, Rr, L, wall));
    if (angle != 0) Turn(angle);
    canTurn = false;
    StartCoroutine(CanTurnCor());
}

void TitanManager::Attack(int id) {
    if (!anim) return;
    int a = AttackID != 0 ? AttackID : id;
    anim->SetTrigger("Attack");
    anim->SetInteger("AttackID", a);
    ResetHeightAnim(0.2f, a + 200);
    if (Random::value() > 0.2f) {
        int w = Random::Range(1, 5);
        if (w == 2) w = Random::Range(3, 5);
        anim->SetInteger("WalkID", w);
    }
    if (audio && AM && !AM->attack.empty()) {
        audio->clip = AM->attack[(size_t)Random::Range(0, (int)AM->attack.size())];
        audio->Play();
    }
}

void TitanManager::Turn(int id) {
    if (!anim) return;
    anim->SetTrigger("Turn");
    anim->SetInteger("TurnID", id);
    ResetHeightAnim(0.2f, id);
    if (Random::value() > 0.2f) anim->SetInteger("WalkID", Random::Range(1, 5));
}

void TitanManager::ChangeWalk(int id, float delay) {
    if (!anim) return;
    if (id == 2) id = Random::Range(3, 5);
    if (id == anim->GetInteger("WalkID")) return;
    anim->SetTrigger("Walk");
    anim->SetInteger("WalkID", id);
    ResetHeightAnim(delay, 0);
}

void TitanManager::ResetHeightAnim(float delay, int id) {
    if (!anim) return;
    if (id == 0) id = anim->GetInteger("WalkID");
    if (sexyR)
        SetRoot_SexyR(id);
    else if (colossal)
        SetRoot_Colossal(id);
    else
        SetRoot(id);
    float d = colossal ? 0 : delay;
    Transform* body = anim->transform();
    Tweens::LocalMove(body, posRoot, d);
    // The never-set rest rotation (all zero) reads as no rotation.
    Quaternion rest = rotRoot.x == 0 && rotRoot.y == 0 && rotRoot.z == 0 && rotRoot.w == 0 ? Quaternion::identity()
                                                                                           : rotRoot.normalized();
    Vector3 e = rest.eulerAngles();
    e.y += (float)turnRot;
    Tweens::LocalRotateQuaternion(body, Quaternion::Euler(e), d);
}

void TitanManager::Store(float y, float ex, float ey, float ez) {
    Vector3 now = anim ? anim->transform()->localPosition() : Vector3{};
    posRoot = {now.x, y, now.z};
    rotRoot = Quaternion::Euler(ex, ey, ez);
}

void TitanManager::SetRoot(int id) {
    switch (id) {
        case 1:
            Store(-3.172734f, -85.33007f, -83.69269f, 75.64793f);
            break;
        case 2:
            Store(-2.197944f, -66.41256f, -33.37465f, -5.965263f);
            break;
        case 3:
            Store(-2.665045f, -87.33691f, 157.7666f, 170.2705f);
            break;
        case 4:
            Store(-1.148395f, -82.63195f, 118.7727f, -148.9033f);
            break;
        case 45:
            Store(-1.551109f, -77.87531f, 2.938919f, 7.634134f);
            break;
        case -45:
            Store(-1.563985f, -77.8755f, -2.945497f, -7.625879f);
            break;
        case 90:
            Store(-1.324329f, -75.1178f, 4.154155f, 7.591752f);
            break;
        case -90:
            Store(-1.344315f, -75.17285f, -4.128981f, -7.591367f);
            break;
        case 180:
            Store(-0.9491281f, -75.05283f, 6.001729f, 10.70148f);
            break;
        case 201:
            Store(-1.989626f, -75.93494f, -39.47107f, 47.58783f);
            break;
        case 202:
            Store(-1.948474f, -68.13561f, 56.55235f, -9.658301f);
            break;
        case 203:
            Store(-0.7778482f, -82.42754f, -111.5712f, 111.0131f);
            break;
        case 204:
            Store(-1.637755f, -88.62997f, 96.33953f, -79.49569f);
            break;
        case 205:
            Store(-1.570892f, -84.65426f, 115.9302f, -70.20457f);
            break;
        default:
            break;
    }
}

void TitanManager::SetRoot_SexyR(int id) {
    switch (id) {
        case 1:
            Store(-0.1336057f, 1.146271f, -7.869736f, 4.191917f);
            break;
        case 2:
            Store(-0.1336057f, 1.146271f, -7.869736f, 4.191917f);
            break;
        case 3:
            Store(-0.1243361f, -6.204658f, -27.4359f, -0.8321058f);
            break;
        case 4:
            Store(-0.09897247f, -7.509455f, -37.79509f, -2.390589f);
            break;
        case 45:
            Store(-0.07646095f, 12.01095f, 10.90413f, 1.799097f);
            break;
        case -45:
            Store(-0.07692902f, 12.01087f, -10.9074f, -1.801998f);
            break;
        case 90:
            Store(-0.06128891f, 14.90687f, 12.2404f, 2.206507f);
            break;
        case -90:
            Store(-0.06188911f, 14.90634f, -12.2545f, -2.235322f);
            break;
        case 180:
            Store(-0.03806259f, 14.67195f, 17.25508f, 3.106442f);
            break;
        case 201:
            Store(-0.1352273f, 7.76907f, 25.37363f, 5.386004f);
            break;
        case 202:
            Store(-0.1461659f, 17.63568f, 58.50257f, -6.416701f);
            break;
        case 203:
            Store(-0.008703536f, -4.305175f, -0.3031119f, 7.240862f);
            break;
        case 204:
            Store(-0.05132027f, 2.751065f, 12.98302f, 0.2065826f);
            break;
        case 205:
            Store(-0.07263718f, 1.490606f, 40.32716f, -3.946856f);
            break;
        default:
            break;
    }
}

void TitanManager::SetRoot_Colossal(int id) {
    switch (id) {
        case 1:
            Store(0.8337569f, 8.242035f, -28.06764f, 2.744996f);
            break;
        case 2:
            Store(0.8833082f, -6.731202f, -25.44861f, -0.8345346f);
            break;
        case 3:
            Store(0.7683203f, -1.58312f, -35.31448f, 5.38085f);
            break;
        case 4:
            Store(0.7683203f, -1.58312f, -35.31448f, 5.38085f);
            break;
        case 45:
            Store(0.8394457f, 11.04044f, 15.84164f, 6.007862f);
            break;
        case -45:
            Store(0.8356156f, 11.34062f, -5.876678f, 2.782613f);
            break;
        case 90:
            Store(0.8436852f, 13.35138f, 17.08031f, 6.287207f);
            break;
        case -90:
            Store(0.8387768f, 13.68027f, -7.044524f, 2.71015f);
            break;
        case 180:
            Store(0.8725116f, 13.47627f, 21.35653f, 6.796297f);
            break;
        case 201:
            Store(0.8118235f, 8.151018f, 58.1782f, 3.145265f);
            break;
        case 202:
            Store(0.8118235f, 8.151018f, 58.1782f, 3.145265f);
            break;
        case 203:
            Store(0.869015f, 21.83391f, 22.13758f, 14.67844f);
            break;
        case 204:
            Store(0.7810433f, 30.26699f, 16.50557f, 6.330562f);
            break;
        case 205:
            Store(0.8360426f, 6.530242f, 45.04716f, 5.505652f);
            break;
        default:
            break;
    }
}
