/*
 * Drives a titan that walks, attacks the hero when he is in front and within reach, and turns away
 * from obstacles. Attacks and probes share canTurn: either clears it, and CanTurnCor sets it again
 * after five seconds. Turn, Attack and ChangeWalk set the animator's values and then call
 * ResetHeightAnim, which looks up the clip's rest pose for the titan's body kind and moves the
 * body there. Clip ids must therefore agree between the animator and the pose table.
 */
#include "game/titans/TitanManager.h"

#include "engine/anim/animator.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/core/tracked.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/tween/tween.h"
#include "game/player/AudioManager.h"
#include "game/player/PlayerController.h"
#include "game/titans/Npc.h"
#include "game/titans/TitanPoses.h"

GF_INSTALL(TitanManager) {
    GF_COMPONENT(TitanManager);
    GF_FIELDS(TitanManager, npcs, sexyR, colossal, AttackID, angry, female, layer, attackRange, detectRange, posRoot,
              rotRoot, turnRot, canTurn, anim, player, AM, audio);
    GF_OPERATION(TitanManager, Turn);
    GF_OPERATION(TitanManager, Attack);
    GF_OPERATION(TitanManager, SetRoot);
    GF_OPERATION(TitanManager, SetRoot_SexyR);
    GF_OPERATION(TitanManager, SetRoot_Colossal);
}

void TitanManager::Awake() {
    // Lets searches over Tracked<TitanManager>, such as the arrow's, find this titan.
    Tracked<TitanManager>::Add(this);
    anim = GetComponentInChildren<Animator>();
    Scene* scene = gameObject()->scene();
    if (PlayerController* pc = scene->FindObjectOfType<PlayerController>()) player = pc->transform();
    AM = scene->FindObjectOfType<AudioManager>();
    // Stays off until LateMotion turns it on 0.1 s after Start, leaving a gap in which the first
    // walk's rest pose is applied.
    if (anim) anim->applyRootMotion = false;
    AudioSource* src = gameObject()->AddComponent<AudioSource>();
    src->playOnAwake = false;
    src->volume = 0.5f;
    audio = src;
}

void TitanManager::Start() {
    StartCoroutine(LateMotion());
    ChangeWalk(Random::Range(1, 5), 0);
    // Scales the authored range in place, so this must run once only. At scale 20 a range of 40
    // becomes 800, or 40 again for the two kinds divided by 20.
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
        // attackRange holds the nearest and farthest reach in x and y, both exclusive: with 5 and
        // 20, a hero at 3 is too close. An angle below 90 means he is in the half-space ahead.
        if (Vector3::Angle(facing, toPlayer) < 90 && dist < attackRange.y && dist > attackRange.x && canTurn)
            StartAttack();
    }
    if (Input::GetKeyDown(KeyCode::A)) StartAttack();
    // Comes after the attack checks, so an attack begun this frame has already cleared canTurn and
    // no turn is started on top of it.
    if (canTurn) Probe();
    if (Input::GetKeyDown(KeyCode::C)) ChangeWalk(Random::Range(1, 5), 0.1f);
}

// Picks at random among the clear directions, or 5 when there is a wall or all five are blocked.
// If only F and FR are hit, the choice falls on 2, 3 or 4. The loop can end because an unforced
// call has at least one clear direction.
int TitanManager::ChooseTurn(bool hitF, bool hitFR, bool hitFL, bool hitR, bool hitL, bool wall) {
    const bool forced = wall || (hitF && hitFR && hitFL && hitR && hitL);
    const bool hit[5] = {hitF, hitFR, hitFL, hitR, hitL};
    for (;;) {
        int c = forced ? 5 : Random::Range(1, 6) - 1;
        if (c == 5 || !hit[c]) return c;
    }
}

// Entries follow the order of the hit array in ChooseTurn, with the about-turn last; the two must
// change together.
int TitanManager::TurnAngle(int choice) {
    static const int kAngles[] = {0, 45, -45, 90, -90, 180};
    return choice >= 0 && choice <= 5 ? kAngles[choice] : 0;
}

void TitanManager::Probe() {
    Transform* body = anim->transform();
    const float scale = transform()->lossyScale().x;
    const Vector3 rootUp = transform()->up();
    Vector3 origin, dir;
    // The body kinds differ in which axis points ahead: the plain one uses negative up, the other
    // two use forward. The added sixth of rootUp tilts a level ray upwards by about 9 degrees.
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
        // Only the three front rays can report a wall; a "Wrap" object at the side counts as an
        // ordinary hit.
        if (front && hit.collider && hit.collider->gameObject()->layer == wrap) wall = true;
        return true;
    };
    bool F = cast(dir, detectRange, true);
    bool FR = cast(dir + right, 0.8f * detectRange, true);
    bool FL = cast(dir - right, 0.8f * detectRange, true);
    bool Rr = cast(right, detectRange, false);
    bool L = cast(-right, detectRange, false);
    // Obstacles at the sides alone do not cause a turn; they only narrow the choice once something
    // is ahead.
    if (!F && !FR && !FL) return;
    int angle = TurnAngle(ChooseTurn(F, FR, FL, Rr, L, wall));
    // Angle 0 means carrying straight on, possible when only a diagonal front ray hit. The
    // five-second pause still applies.
    if (angle != 0) Turn(angle);
    canTurn = false;
    StartCoroutine(CanTurnCor());
}

void TitanManager::Attack(int id) {
    if (!anim) return;
    // A non-zero AttackID fixes the attack and overrides the random one passed in.
    int a = AttackID != 0 ? AttackID : id;
    anim->SetTrigger("Attack");
    anim->SetInteger("AttackID", a);
    // Attack poses are looked up at the attack id plus 200, so attack 3 uses 203 and cannot be
    // mistaken for a walk id.
    ResetHeightAnim(0.2f, a + 200);
    if (Random::value() > 0.2f) {
        int w = Random::Range(1, 5);
        // Walk 2 is rerolled to 3 or 4, so 1 comes up a quarter of the time and 3 and 4 three
        // eighths each.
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
    // The turn's angle is also its pose id. turnRot is not changed here; TitanAnim::ResetRootTurn
    // adds the angle.
    ResetHeightAnim(0.2f, id);
    if (Random::value() > 0.2f) anim->SetInteger("WalkID", Random::Range(1, 5));
}

void TitanManager::ChangeWalk(int id, float delay) {
    if (!anim) return;
    if (id == 2) id = Random::Range(3, 5);
    if (id == anim->GetInteger("WalkID")) return;
    anim->SetTrigger("Walk");
    anim->SetInteger("WalkID", id);
    // The 0 stands for the current walk, so WalkID has to be set before this call.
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
    // The colossal kind snaps to its pose at once, whatever delay was asked for.
    float d = colossal ? 0 : delay;
    Transform* body = anim->transform();
    Tweens::LocalMove(body, posRoot, d);
    // The never-set rest rotation (all zero) reads as no rotation.
    Quaternion rest = rotRoot.x == 0 && rotRoot.y == 0 && rotRoot.z == 0 && rotRoot.w == 0 ? Quaternion::identity()
                                                                                           : rotRoot.normalized();
    Vector3 e = rest.eulerAngles();
    // Adds the turns made so far to the pose's own yaw: after two turns of 90, a pose with yaw 0
    // faces 180.
    e.y += (float)turnRot;
    Tweens::LocalRotateQuaternion(body, Quaternion::Euler(e), d);
}

void TitanManager::Store(float y, float ex, float ey, float ez) {
    Vector3 now = anim ? anim->transform()->localPosition() : Vector3{};
    // Only the height comes from the table; x and z stay where the body is now, so a pose change
    // does not pull it sideways.
    posRoot = {now.x, y, now.z};
    rotRoot = Quaternion::Euler(ex, ey, ez);
}

namespace {
// A clip without a rest pose of its own keeps the last one.
const TitanPose* PoseOf(int clip, TitanPose TitanPoseRow::*kind) {
    // The member pointer selects the column for the body kind. Null tells the SetRoot methods to
    // leave posRoot and rotRoot untouched.
    const TitanPoseRow* row = FindTitanPose(clip);
    return row ? &(row->*kind) : nullptr;
}
}  // namespace

void TitanManager::SetRoot(int id) {
    if (const TitanPose* p = PoseOf(id, &TitanPoseRow::plain)) Store(p->y, p->ex, p->ey, p->ez);
}
void TitanManager::SetRoot_SexyR(int id) {
    if (const TitanPose* p = PoseOf(id, &TitanPoseRow::sexyR)) Store(p->y, p->ex, p->ey, p->ez);
}
void TitanManager::SetRoot_Colossal(int id) {
    if (const TitanPose* p = PoseOf(id, &TitanPoseRow::colossal)) Store(p->y, p->ex, p->ey, p->ez);
}
