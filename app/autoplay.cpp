// The autoplay bot (see autoplay.h): a finger on the screen driven by what the scene shows.
// Sections, in order:
//   report line    AutoplayReport::Line
//   helpers        angles and the aimed heading
//   the bot        its finger, its run and its state
//   the finger     release, taps, steering, button presses
//   looking        ground, gaps, swing targets, what is on screen
//   the run        reports, the frame's tick, a level starting and ending
//   playing        one frame of a level: titans to hook, where to go, gaps, walls
//   switch         Autoplay::SetEnabled and the reports
#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
#include "engine/core/tracked.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/flow/End.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameManagerUI.h"
#include "game/flow/Killzone.h"
#include "game/player/Grapple_Base.h"
#include "game/player/HP.h"
#include "game/player/PlayerController.h"
#include "game/services/AdOverlays.h"
#include "game/titans/TitanManager.h"
#include "game/titans/TitanNeck.h"

// ---- report line --------------------------------------------------------------------
std::string AutoplayReport::Line() const {
    char buf[256];
    std::snprintf(buf, sizeof buf, "level %d attempt %d %s seconds %.1f kills %d coins %d hits %d revives %d%s%s",
                  level, attempt, won ? "won" : "failed", seconds, kills, coins, hits, revives, why.empty() ? "" : " ",
                  why.c_str());
    return buf;
}

// ---- helpers ------------------------------------------------------------------------
namespace {

float wrap180(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}
float yawOf(const Vector3& v) { return std::atan2(v.x, v.z) * Mathf::Rad2Deg; }
Vector3 dirOf(float yaw) { return {std::sin(yaw * Mathf::Deg2Rad), 0, std::cos(yaw * Mathf::Deg2Rad)}; }
Vector3 flat(Vector3 v) {
    v.y = 0;
    return v;
}

bool shown(const Ref<GameObject>& go) { return go && go->activeInHierarchy(); }

// The way the character is being turned to (the body eases after it): read from the aimed
// rotation's forward axis, since its Euler yaw alone flips by 180 degrees when the aimed
// rotation also holds a half turn of pitch and roll (as after a kill or a wall).
float aimedYaw(PlayerController* pc) {
    Vector3 f = flat(Quaternion::Euler(pc->euler1) * Vector3::forward());
    if (f.magnitude() < 0.2f) f = flat(pc->transform()->forward());
    return yawOf(f);
}

// ---- the bot ------------------------------------------------------------------------
// The finger: up, held (steering), or in the middle of a quick tap.
struct Finger {
    enum class State { Up, Held, TapDown } state = State::Up;
    int since = 0;  // frames in this state
    Vector2 at;
    // What a tap aims at: aimed again right before the finger lifts, since the camera and the
    // target move; when it has gone out of sight the finger stays down (a long press fires nothing).
    Ref<Collider> aim;
    Vector3 aimOffset;
};

// Revive offers the bot takes in one attempt; it lets later ones run out.
constexpr int kRevives = 1;

struct Run {
    Ref<GameManager> gm;
    int level = 0;
    int frames = 0;        // frames since the scene opened
    bool started = false;  // the first tap went in
    float startTime = 0;
    int hp = -1;
    int hits = 0;
    int killed0 = 0;
    float coins0 = 0;
    bool reported = false;
    int endFrames = 0;  // frames since the level ended
    int lastTapFrame = -1000;
    int hookFrame = -1000;  // when the rope last went out
    bool timedOut = false;
    int revives = 0;
    bool offerTaken = false;  // the revive on screen has been pressed
    int killedSeen = -1;      // the kill counter as last seen (for the trace)
    int planUntil = 0;        // a heading kept until this frame (backing off, getting unstuck)
    float planHeading = 0;
    Vector3 lastPos, stuckFrom;
};

struct Bot {
    bool enabled = false;
    bool hooked = false;  // the frame hook is installed
    bool trace = false;
    // Game seconds after which an attempt that has not ended counts as failed; the level is
    // then reloaded with the development key R (a finger has no way to restart mid-level).
    static constexpr float kTimeLimit = 240;
    std::vector<AutoplayReport> reports;
    std::function<void(const AutoplayReport&)> onReport;
    Run run;
    Finger finger;
    int lastLevel = 0;
    int attempt = 0;
    int groundMask = 0;
    int adFrames = 0;
    float turnSide = 0;  // the side of a big turn under way
    std::string winButton = "Next";

    void Tick();
    void Level(Scene& s, GameManager* gm);
    void Play(Scene& s, PlayerController* pc);
    void Finish(Scene& s, GameManagerUI* gui);
    void Report(bool won, const std::string& why);

    // Finger actions, one event per frame at most (events queued now land next frame).
    void Release();
    bool Tap(Vector2 at, Collider* aim = nullptr, Vector3 aimPoint = {});  // false while the finger is busy
    LayerMask hookMask;
    void Steer(PlayerController* pc, float heading);
    bool PressButton(Scene& s, GameObject* go);

    bool Ground(const Vector3& at, float fromY, float& y) const;
    float GapAt(const Vector3& p, float heading, float dist) const;
    bool CrossingHook(const Vector3& p, float want, float gap, Vector2& at, Collider*& which, Vector3& aimPoint,
                      bool sight) const;
    std::vector<Ref<Collider>> anchors;  // the level's fixed hookable things
    bool Visible(const Vector3& point, Collider* want, Vector2& screen) const;
    void Log(const std::string& s) const {
        if (trace) std::fprintf(stderr, "bot %5ld: %s\n", (long)Time::frameCount, s.c_str());
    }
};

Bot& bot() {
    static Bot b;
    return b;
}

// ---- the finger ---------------------------------------------------------------------
void Bot::Release() {
    if (finger.state == Finger::State::Up) return;
    Input::QueuePointerUp(0);
    finger.state = Finger::State::Up;
    finger.since = 0;
}

bool Bot::Tap(Vector2 at, Collider* aim, Vector3 aimPoint) {
    if (finger.state == Finger::State::Held) {
        // A hold shorter than a tap would fire the hook where the finger lifts.
        if (finger.since >= 14) Release();
        return false;
    }
    // Wait for the last tap to take effect before the next one.
    if (finger.state != Finger::State::Up || finger.since < 4) return false;
    Input::QueuePointerDown(0, at.x, at.y);
    finger.state = Finger::State::TapDown;
    finger.since = 0;
    finger.at = at;
    finger.aim = aim;
    finger.aimOffset = aim ? aimPoint - aim->bounds().center : Vector3{};
    return true;
}

void Bot::Steer(PlayerController* pc, float heading) {
    if (finger.state == Finger::State::TapDown) return;
    const float w = (float)Screen::width, h = (float)Screen::height;
    float err = wrap180(heading - aimedYaw(pc));
    // A way nearly behind: keep turning to the side already chosen. (A drag lands a frame
    // later, so near 180 degrees the error's sign would flip every frame and the turns cancel.)
    if (std::fabs(err) > 135 && turnSide != 0) err = turnSide * std::fabs(err);
    turnSide = std::fabs(err) > 20 ? (err > 0 ? 1.0f : -1.0f) : 0.0f;
    if (finger.state == Finger::State::Up) {
        if (std::fabs(err) < 2 || finger.since < 1) return;
        finger.at = {w * 0.5f, h * 0.3f};
        Input::QueuePointerDown(0, finger.at.x, finger.at.y);
        finger.state = Finger::State::Held;
        finger.since = 0;
        return;
    }
    // Held: the frame's yaw is the pointer units moved times the degrees per unit.
    float step = std::clamp(err, -4.0f, 4.0f);
    float units = step / pc->YawPerUnit();
    float px = units * w / 1000.0f;
    if (std::fabs(finger.at.x + px - w * 0.5f) > w * 0.4f) {
        if (finger.since >= 14) Release();  // lift and start again from the middle
        return;
    }
    if (std::fabs(px) < 1e-3f) {
        if (finger.since >= 14 && std::fabs(err) < 1) Release();
        return;
    }
    finger.at.x += px;
    Input::QueuePointerMove(finger.at.x, finger.at.y);
}

bool Bot::PressButton(Scene& s, GameObject* go) {
    if (!go || !go->activeInHierarchy()) return false;
    RectTransform* rt = go->GetComponent<RectTransform>();
    if (!rt) return false;
    UISystem& ui = s.system<UISystem>();
    ui.Layout();
    UIRect r = rt->screenRect();
    return Tap(r.center());
}

// ---- looking ------------------------------------------------------------------------
bool Bot::Ground(const Vector3& at, float fromY, float& y) const {
    RaycastHit hit;
    if (!Physics::Raycast({at.x, fromY + 8, at.z}, Vector3::down(), hit, fromY + 38, LayerMask(groundMask),
                          QueryTriggerInteraction::Ignore))
        return false;
    y = hit.point.y;
    return true;
}

// How far ahead the ground stops, or -1 when it goes on for `dist`.
float Bot::GapAt(const Vector3& p, float heading, float dist) const {
    Vector3 d = dirOf(heading);
    for (float s = 2; s <= dist; s += 2) {
        float y;
        if (!Ground(p + d * s, p.y, y)) return s;
    }
    return -1;
}

// Something to swing across a gap by: a hookable thing beyond it with ground at its foot,
// not far off the way we want to go. Returns the point to tap on the screen.
bool Bot::CrossingHook(const Vector3& p, float want, float gap, Vector2& at, Collider*& which, Vector3& aimPoint,
                       bool sight) const {
    float bestScore = 1e9f;
    for (const Ref<Collider>& rc : anchors) {
        Collider* c = rc.get();
        if (!c || !c->gameObject()->activeInHierarchy()) continue;
        Bounds b = c->bounds();
        Vector3 to = flat(b.center - p);
        float d = to.magnitude();
        if (d < gap + 3 || d > 70) continue;
        float off = std::fabs(wrap180(yawOf(to) - want));
        if (off > 35) continue;
        Vector3 dir = to / d;
        float gy;
        if (!Ground(b.center - dir * (std::max(b.extents.x, b.extents.z) + 2.5f), p.y, gy)) continue;
        Vector3 aim = b.center - dir * std::min(b.extents.x, b.extents.z) * 0.5f;
        aim.y = std::clamp(gy + 3.0f, b.min().y + 0.5f, b.max().y - 0.5f);
        Vector2 sp;
        if (sight && !Visible(aim, c, sp)) continue;
        float score = off + d * 0.3f;
        if (score < bestScore) {
            bestScore = score;
            at = sp;
            which = c;
            aimPoint = aim;
        }
    }
    return bestScore < 1e9f;
}

bool Bot::Visible(const Vector3& point, Collider* want, Vector2& screen) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vector3 sp = cam->WorldToScreenPoint(point);
    const float mx = Screen::width * 0.08f, my = Screen::height * 0.05f;
    if (sp.z <= 0 || sp.x < mx || sp.y < my || sp.x > Screen::width - mx || sp.y > Screen::height - my) return false;
    RaycastHit hit;
    if (!Physics::Raycast(cam->ScreenPointToRay(sp), hit, 140, hookMask)) return false;
    if (want && hit.collider.get() != want) return false;
    screen = {sp.x, sp.y};
    return true;
}

// ---- the run ------------------------------------------------------------------------
void Bot::Report(bool won, const std::string& why) {
    AutoplayReport r;
    r.level = run.level;
    r.attempt = attempt;
    r.won = won;
    r.seconds = Time::time - run.startTime;
    // The counters of a save can hold anything: differences held to the int range.
    r.kills = (int)Mathf::Clamp((int64_t)PlayerPrefs::GetInt("titanskilled") - run.killed0, (int64_t)INT32_MIN,
                                (int64_t)INT32_MAX);
    const double coins = (double)PlayerPrefs::GetFloat("coins") - run.coins0;
    r.coins = std::isfinite(coins) ? (int)std::lround(std::clamp(coins, (double)INT32_MIN, (double)INT32_MAX)) : 0;
    r.hits = run.hits;
    r.revives = run.revives;
    r.why = why;
    reports.push_back(r);
    if (onReport) onReport(r);
}

void Bot::Tick() {
    finger.since++;
    if (finger.state == Finger::State::TapDown && finger.since >= 1) {
        if (finger.aim) {
            Vector2 sp;
            if (!Visible(finger.aim->bounds().center + finger.aimOffset, finger.aim.get(), sp)) {
                Log("tap called off: the target went out of sight");
                finger.state = Finger::State::Held;
                finger.since = 0;
                finger.aim = nullptr;
                return;
            }
            finger.at = sp;
            Input::QueuePointerMove(sp.x, sp.y);
        }
        Input::QueuePointerUp(0);
        finger.state = Finger::State::Up;
        finger.since = 0;
        finger.aim = nullptr;
        return;
    }
    Scene* s = SceneManager::active();
    if (!s) return;
    GameManager* gm = s->FindObjectOfType<GameManager>();
    if (!gm) {
        Release();
        return;
    }
    // A full-screen ad: close an interstitial with its button; sit out a rewarded video.
    if (AdOverlays::fullScreen()) {
        AdOverlayState st = AdOverlays::state();
        adFrames++;
        if (adFrames > 40 && (st.kind == AdOverlayState::Interstitial || st.secondsLeft <= 0)) {
            if (Tap(AdOverlays::closeButtonRect().center())) Log("closing the ad");
        }
        return;
    }
    adFrames = 0;
    Level(*s, gm);
}

void Bot::Level(Scene& s, GameManager* gm) {
    if (run.gm.get() != gm) {
        run = Run{};
        run.gm = gm;
        run.level = PlayerPrefs::GetInt("level", 1);
        attempt = run.level == lastLevel ? attempt + 1 : 1;
        lastLevel = run.level;
        groundMask = LayerMask::GetMask({"Ground"}).value;
        finger = Finger{};
        anchors.clear();
        for (GameObject* go : s.objects())
            if (go->CompareTag("CanGrapple") && !go->GetComponentInParent<TitanManager>())
                if (Collider* c = go->GetComponent<Collider>(); c && !c->attachedRigidbody()) anchors.push_back(c);
        run.startTime = Time::time;
        run.killed0 = PlayerPrefs::GetInt("titanskilled");
        run.coins0 = PlayerPrefs::GetFloat("coins");
        Log("level " + std::to_string(run.level) + " attempt " + std::to_string(attempt));
    }
    run.frames++;
    if (int k = PlayerPrefs::GetInt("titanskilled"); k != run.killedSeen) {
        if (run.frames > 1) Log("kill " + std::to_string(run.frames - run.hookFrame) + " frames after the hook");
        run.killedSeen = k;
    }
    GameManagerUI* gui = gm->GUI.get();
    PlayerController* pc = Tracked<PlayerController>::First(s, true);
    if (HP* hp = s.FindObjectOfType<HP>(); hp && gm->play) {
        if (run.hp >= 0 && hp->HPnow < run.hp) {
            run.hits++;
            char buf[200];
            Vector3 at = pc ? pc->transform()->position() : Vector3{};
            std::snprintf(buf, sizeof buf, "hit: %d lost at %.1f %.1f %.1f, %d frames after the last hook%s",
                          run.hp - hp->HPnow, at.x, at.y, at.z, run.frames - run.hookFrame,
                          pc && pc->grapple && pc->grapple->IsHooked ? " (on the rope)" : "");
            Log(buf);
        }
        run.hp = hp->HPnow;
    }
    bool result = gui && (shown(gui->WinUI) || shown(gui->FailUI) || shown(gui->BugUI) || shown(gui->BugSpecialUI));
    if (gm->end || result || (gui && shown(gui->ReviveUI))) {
        Finish(s, gui);
        return;
    }
    if (!gm->play) {
        if (run.frames > 30 && !run.started) {
            if (Tap({Screen::width * 0.5f, Screen::height * 0.25f})) {
                run.started = true;
                run.startTime = Time::time;
                run.killed0 = PlayerPrefs::GetInt("titanskilled");
                run.coins0 = PlayerPrefs::GetFloat("coins");
            }
        }
        return;
    }
    if (Time::time - run.startTime > kTimeLimit && !run.timedOut) {
        run.timedOut = true;
        Report(false, "timeout");
        Release();
        Input::QueueKey(KeyCode::R, true);
        Input::QueueKey(KeyCode::R, false);
        return;
    }
    if (pc && pc->enabled() && pc->play) Play(s, pc);
}

void Bot::Finish(Scene& s, GameManagerUI* gui) {
    run.endFrames++;
    if (!gui) return;
    // The revive offer: watch the video, once per attempt.
    if (shown(gui->ReviveUI)) {
        Transform* b = gui->ReviveUI->transform()->Find("Revive");
        if (b && run.revives < kRevives && !run.offerTaken && run.endFrames > 20 && PressButton(s, b->gameObject())) {
            run.offerTaken = true;
            run.revives++;
            Log("revive: watching the video");
        }
        return;
    }
    run.offerTaken = false;
    bool won = shown(gui->WinUI), failed = shown(gui->FailUI) || shown(gui->BugUI) || shown(gui->BugSpecialUI);
    if (!won && !failed) {
        Release();
        return;
    }
    if (!run.reported) {
        run.reported = true;
        if (trace) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "ended at %.0f %.0f %.0f", run.lastPos.x, run.lastPos.y, run.lastPos.z);
            Log(buf);
        }
        Report(won, won ? "" : shown(gui->FailUI) ? (run.hp <= 0 ? "hearts" : "fell") : "bug");
        Release();
        run.endFrames = 0;
    }
    if (run.endFrames < 90) return;
    GameObject* screen = won ? gui->WinUI.get()
                             : (shown(gui->FailUI)  ? gui->FailUI.get()
                                : shown(gui->BugUI) ? gui->BugUI.get()
                                                    : gui->BugSpecialUI.get());
    for (Button* b : screen->GetComponentsInChildren<Button>()) {
        const std::string& n = b->gameObject()->name;
        if (n == winButton || n == "Restart") {
            PressButton(s, b->gameObject());
            return;
        }
    }
}

// ---- playing ------------------------------------------------------------------------
void Bot::Play(Scene& s, PlayerController* pc) {
    Grapple_Base* g = pc->grapple.get();
    if (g) hookMask = g->layer;
    Transform* t = pc->transform();
    const Vector3 p = t->position();
    const bool hooked = g && (g->IsHooked || g->IsHookedToRigid);
    const bool ready = g && g->CooldownTimer >= g->GrapplingCooldown && !hooked;
    const float heading = aimedYaw(pc);
    if (p.y > -2) run.lastPos = p;
    if (trace && run.frames % 30 == 0) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "at %.1f %.1f %.1f heading %.0f grounded %d wall %d up %.2f hooked %d finger %d",
                      p.x, p.y, p.z, heading, (int)pc->isGrounded, (int)pc->jumping, t->up().y, (int)hooked,
                      (int)finger.state);
        Log(buf);
    }

    // The live titans as a player reads them: where the neck is, which way each one looks.
    struct Seen {
        TitanManager* tm;
        Collider* neck;
        Vector3 body;
        float dist, flatDist, off;  // from the body, from the neck on the ground, degrees off its gaze
        bool punching;              // in the middle of a punch, as its animation shows
    };
    std::vector<Seen> seen;
    for (TitanManager* tm : Tracked<TitanManager>::Active(s)) {
        if (!tm->enabled() || !tm->anim) continue;
        TitanNeck* n = tm->GetComponentInChildren<TitanNeck>();
        Collider* c = n ? n->GetComponent<SphereCollider>() : nullptr;
        if (!c) continue;
        Transform* body = tm->anim->transform();
        Seen v{tm, c, body->position(), 0, 0, 0, false};
        v.punching = tm->anim->currentClipName(0).rfind("Punch", 0) == 0;
        v.dist = Vector3::Distance(p, v.body);
        v.flatDist = Vector3::Distance(flat(c->bounds().center), flat(p));
        v.off = Vector3::Angle(-body->up(), p - v.body);
        seen.push_back(v);
    }
    std::sort(seen.begin(), seen.end(), [](const Seen& x, const Seen& y) { return x.flatDist < y.flatDist; });
    if (trace && run.frames % 30 == 0)
        for (const Seen& v : seen) {
            Vector3 n = v.neck->bounds().center, f = -v.tm->anim->transform()->up();
            char buf[200];
            std::snprintf(buf, sizeof buf, "  titan %s neck %.1f %.1f %.1f looks %.2f %.2f %.2f off %.0f dist %.0f",
                          v.tm->gameObject()->name.c_str(), n.x, n.y, n.z, f.x, f.y, f.z, v.off, v.dist);
            Log(buf);
        }

    if (hooked) {
        // Let the rope do its work; a rope that hangs on for long is let go with a tap.
        if (run.frames - run.hookFrame > 240) Tap({Screen::width * 0.5f, Screen::height * 0.25f});
        return;
    }

    // A rope shot at a titan's neck comes in cleanly from in front of it and from afar, or
    // from above; from its side or back the swinging arms are in the way, and close in front
    // of it the punch lands first.
    auto clean = [&](const Seen& v) {
        if (v.punching) return false;  // the rope would bring us into the swing
        float elev = std::atan2(v.neck->bounds().center.y - p.y, v.flatDist) * Mathf::Rad2Deg;
        const float wait = (float)(run.frames - run.hookFrame) / 60.0f;
        const float cone = wait > 6 ? 125 : 85;  // waited long for a clean shot: take a riskier one
        return (v.off < cone && v.dist >= v.tm->attackRange.y + 5) || elev < -3;
    };
    if (ready)
        for (const Seen& v : seen) {
            if (v.flatDist > 85) break;
            if (!clean(v)) continue;
            Vector2 at;
            if (!Visible(v.neck->bounds().center, v.neck, at)) continue;
            if (finger.state == Finger::State::Held && finger.since < 14) break;  // lift first
            if (Tap(at, v.neck, v.neck->bounds().center)) {
                run.hookFrame = run.frames;
                char buf[120];
                std::snprintf(buf, sizeof buf, "hook neck at %.0f (body %.0f, %.0f deg off its facing)", v.flatDist,
                              v.dist, v.off);
                Log(buf);
                return;
            }
            break;
        }

    // Where to go: towards the nearest titan until it is in rope range; when too close for a
    // clean shot, away from it for a while (a plan is kept for a second or more, so that the
    // character does not dither); with no titans left, to the end volume.
    float want = heading;
    if (run.frames < run.planUntil) {
        want = run.planHeading;
    } else if (!seen.empty()) {
        const Seen& v = seen[0];
        if (v.dist < v.tm->attackRange.y + 8 && !clean(v)) {
            run.planHeading = yawOf(flat(p - v.body));
            run.planUntil = run.frames + 90;
            want = run.planHeading;
            Log("backing off");
        } else {
            want = yawOf(flat(v.neck->bounds().center - p));
        }
    } else if (End* e = s.FindObjectOfType<End>()) {
        if (Collider* c = e->GetComponent<Collider>()) want = yawOf(flat(c->bounds().center - p));
    }

    // Stuck against something (a column, a crate, a titan's foot): turn off for a moment.
    if (run.frames % 30 == 0) {
        if (pc->isGrounded && Vector3::Distance(flat(p), flat(run.stuckFrom)) < 1.5f && run.frames > 60 &&
            run.frames >= run.planUntil) {
            run.planHeading = heading + (run.frames % 60 == 0 ? 70.0f : -70.0f);
            run.planUntil = run.frames + 45;
            want = run.planHeading;
            Log("stuck: turning off");
        }
        run.stuckFrom = p;
    }

    // A gap coming up on the way: run straight at something to swing over it by, and fire
    // the rope at it a few steps before the edge.
    bool crossing = false;
    if (pc->isGrounded && !pc->jumping && pc->myNormal.y > 0.9f) {
        float gap = GapAt(p, want, 18);
        Vector2 at;
        Collider* which = nullptr;
        Vector3 aimPoint;
        // Too close to the edge with no rope out: give up the crossing and turn away.
        if (gap > 4 && run.frames >= run.planUntil && CrossingHook(p, want, gap, at, which, aimPoint, false)) {
            crossing = true;
            want = yawOf(flat(aimPoint - p));
            if (trace && run.frames % 30 == 0)
                Log("crossing a gap " + std::to_string(gap) + " ahead by " + which->gameObject()->name);
            if (ready && gap <= 10 && CrossingHook(p, want, gap, at, which, aimPoint, true) &&
                Tap(at, which, aimPoint)) {
                run.hookFrame = run.frames;
                Log("hook across a gap " + std::to_string(gap) + " ahead: " + which->gameObject()->name);
                return;
            }
        }
    }

    // On a wall a drag turns the body about the wall's normal: only steer on level ground. (A
    // body that came down from a wall may stay a little tilted while it runs on: that is fine.)
    const bool upright = pc->myNormal.y > 0.9f && t->up().y > 0.5f;
    if (pc->isGrounded && !pc->jumping && upright) {
        // The heading nearest to the wanted one with ground for a good way ahead.
        float chosen = want, furthest = -1;
        bool safe = crossing;
        for (int k = 0; k <= 12 && !safe; ++k)
            for (int sgn : {1, -1}) {
                float h = want + (float)(sgn * k) * 15.0f;
                float gap = GapAt(p, h, 16);
                if (gap < 0) {
                    chosen = h;
                    safe = true;
                    break;
                }
                if (gap > furthest) {
                    furthest = gap;
                    chosen = h;
                }
                if (k == 0) break;
            }
        if (trace && run.frames % 30 == 0)
            Log("want " + std::to_string((int)want) + " chosen " + std::to_string((int)chosen) +
                (crossing ? " (crossing)" : "") + (safe ? "" : " (no safe way)"));
        Steer(pc, chosen);
    } else if (finger.state == Finger::State::Held && finger.since >= 14) {
        Release();
    }
}

}  // namespace

// ---- switch -------------------------------------------------------------------------
void Autoplay::SetEnabled(bool on) {
    Bot& b = bot();
    if (!b.hooked) {
        b.hooked = true;
        const char* tr = std::getenv("GIANTFALL_BOT_TRACE");
        if (tr && *tr && *tr != '0') b.trace = true;
        Engine::AddFrameBeginHook([] {
            if (bot().enabled) bot().Tick();
        });
    }
    if (b.enabled && !on) b.Release();
    b.enabled = on;
}
bool Autoplay::enabled() { return bot().enabled; }
const std::vector<AutoplayReport>& Autoplay::reports() { return bot().reports; }
void Autoplay::OnReport(std::function<void(const AutoplayReport&)> fn) { bot().onReport = std::move(fn); }
void Autoplay::SetWinButton(const std::string& name) { bot().winButton = name; }
