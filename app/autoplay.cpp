#include "app/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/time.h"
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
#include "game/titans/TitanManager.h"
#include "game/titans/TitanNeck.h"

std::string AutoplayReport::Line() const {
    char buf[256];
    std::snprintf(buf, sizeof buf, "level %d attempt %d %s seconds %.1f kills %d coins %d hits %d%s%s", level, attempt,
                  won ? "won" : "failed", seconds, kills, coins, hits, why.empty() ? "" : " ", why.c_str());
    return buf;
}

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

// The finger: up, held (steering), or in the middle of a quick tap.
struct Finger {
    enum class State { Up, Held, TapDown } state = State::Up;
    int since = 0;  // frames in this state
    Vector2 at;
};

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
    int endFrames = 0;     // frames since the level ended
    int lastTapFrame = -1000;
    int hookFrame = -1000; // when the rope last went out
    Ref<Collider> hookTarget;
    bool timedOut = false;
};

struct Bot {
    bool enabled = false;
    bool hooked = false;
    bool trace = false;
    float timeLimit = 240;
    std::vector<AutoplayReport> reports;
    std::function<void(const AutoplayReport&)> onReport;
    Run run;
    Finger finger;
    int lastLevel = 0;
    int attempt = 0;
    int groundMask = 0;

    void Tick();
    void Level(Scene& s, GameManager* gm);
    void Play(Scene& s, PlayerController* pc);
    void Finish(Scene& s, GameManagerUI* gui);

    // Finger actions, one event per frame at most (events queued now land next frame).
    void Release();
    bool Tap(Vector2 at);  // false while the finger is busy
    void Steer(PlayerController* pc, float heading);
    bool PressButton(Scene& s, GameObject* go);

    bool Ground(const Vector3& at, float fromY, float& y) const;
    bool SafeAhead(const Vector3& p, float heading, float dist) const;
    bool Visible(const Vector3& point, Collider* want, Vector2& screen) const;
    void Log(const std::string& s) const {
        if (trace) std::fprintf(stderr, "bot %5ld: %s\n", (long)Time::frameCount, s.c_str());
    }
};

Bot& bot() {
    static Bot b;
    return b;
}

void Bot::Release() {
    if (finger.state == Finger::State::Up) return;
    Input::QueuePointerUp(0);
    finger.state = Finger::State::Up;
    finger.since = 0;
}

bool Bot::Tap(Vector2 at) {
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
    return true;
}

void Bot::Steer(PlayerController* pc, float heading) {
    if (finger.state == Finger::State::TapDown) return;
    const float w = (float)Screen::width, h = (float)Screen::height;
    float err = wrap180(heading - pc->euler1.y);
    if (finger.state == Finger::State::Up) {
        if (std::fabs(err) < 2 || finger.since < 1) return;
        finger.at = {w * 0.5f, h * 0.3f};
        Input::QueuePointerDown(0, finger.at.x, finger.at.y);
        finger.state = Finger::State::Held;
        finger.since = 0;
        return;
    }
    // Held: the frame's yaw is (pointer units moved) x sensitivity x frame time.
    float dt = Time::deltaTime > 0 ? Time::deltaTime : 1.0f / 60.0f;
    float step = std::clamp(err, -4.0f, 4.0f);
    float units = step / (pc->HorizontalSensitivity * dt);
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

bool Bot::Ground(const Vector3& at, float fromY, float& y) const {
    RaycastHit hit;
    if (!Physics::Raycast({at.x, fromY + 8, at.z}, Vector3::down(), hit, 40, LayerMask(groundMask),
                          QueryTriggerInteraction::Ignore))
        return false;
    y = hit.point.y;
    return true;
}

// Ground all the way along a straight run, no drop deeper than a step.
bool Bot::SafeAhead(const Vector3& p, float heading, float dist) const {
    Vector3 d = dirOf(heading);
    for (float s = 2; s <= dist; s += 2) {
        float y;
        if (!Ground(p + d * s, p.y, y) || y < p.y - 3) return false;
    }
    return true;
}

bool Bot::Visible(const Vector3& point, Collider* want, Vector2& screen) const {
    Camera* cam = Camera::main();
    if (!cam) return false;
    Vector3 sp = cam->WorldToScreenPoint(point);
    if (sp.z <= 0 || sp.x < 4 || sp.y < 4 || sp.x > Screen::width - 4 || sp.y > Screen::height - 4) return false;
    RaycastHit hit;
    if (!Physics::Raycast(cam->ScreenPointToRay(sp), hit, 140)) return false;
    if (want && hit.collider.get() != want) return false;
    screen = {sp.x, sp.y};
    return true;
}

void Bot::Tick() {
    finger.since++;
    if (finger.state == Finger::State::TapDown && finger.since >= 1) {
        Input::QueuePointerUp(0);
        finger.state = Finger::State::Up;
        finger.since = 0;
        return;
    }
    Scene* s = SceneManager::active();
    if (!s) return;
    GameManager* gm = s->FindObjectOfType<GameManager>();
    if (!gm) {
        Release();
        return;
    }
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
        run.startTime = Time::time;
        run.killed0 = PlayerPrefs::GetInt("titanskilled");
        run.coins0 = PlayerPrefs::GetFloat("coins");
        Log("level " + std::to_string(run.level) + " attempt " + std::to_string(attempt));
    }
    run.frames++;
    GameManagerUI* gui = gm->GUI.get();
    PlayerController* pc = s.FindObjectOfType<PlayerController>(true);
    if (HP* hp = s.FindObjectOfType<HP>(); hp && gm->play) {
        if (run.hp >= 0 && hp->HPnow < run.hp) run.hits++;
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
    if (Time::time - run.startTime > timeLimit && !run.timedOut) {
        run.timedOut = true;
        AutoplayReport r;
        r.level = run.level;
        r.attempt = attempt;
        r.seconds = Time::time - run.startTime;
        r.kills = PlayerPrefs::GetInt("titanskilled") - run.killed0;
        r.coins = (int)std::lround(PlayerPrefs::GetFloat("coins") - run.coins0);
        r.hits = run.hits;
        r.why = "timeout";
        reports.push_back(r);
        if (onReport) onReport(r);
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
    // The revive offer: watch the video when there is one.
    if (shown(gui->ReviveUI)) {
        if (GameObject* b = gui->ReviveUI->transform()->Find("Revive") ? gui->ReviveUI->transform()->Find("Revive")->gameObject() : nullptr)
            if (run.endFrames > 20) PressButton(s, b);
        return;
    }
    bool won = shown(gui->WinUI), failed = shown(gui->FailUI) || shown(gui->BugUI) || shown(gui->BugSpecialUI);
    if (!won && !failed) {
        Release();
        return;
    }
    if (!run.reported) {
        run.reported = true;
        AutoplayReport r;
        r.level = run.level;
        r.attempt = attempt;
        r.won = won;
        r.seconds = Time::time - run.startTime;
        r.kills = PlayerPrefs::GetInt("titanskilled") - run.killed0;
        r.coins = (int)std::lround(PlayerPrefs::GetFloat("coins") - run.coins0);
        r.hits = run.hits;
        if (!won) r.why = shown(gui->FailUI) ? (run.hp <= 0 ? "hearts" : "fell") : "bug";
        reports.push_back(r);
        if (onReport) onReport(r);
        Release();
        run.endFrames = 0;
    }
    if (run.endFrames < 90) return;
    GameObject* screen = won ? gui->WinUI.get() : (shown(gui->FailUI) ? gui->FailUI.get() : shown(gui->BugUI) ? gui->BugUI.get() : gui->BugSpecialUI.get());
    for (Button* b : screen->GetComponentsInChildren<Button>()) {
        const std::string& n = b->gameObject()->name;
        if (n == "Next" || n == "Restart" || n == "Continue" || n == "Retry") {
            PressButton(s, b->gameObject());
            return;
        }
    }
}

void Bot::Play(Scene& s, PlayerController* pc) {
    Grapple_Base* g = pc->grapple.get();
    Transform* t = pc->transform();
    const Vector3 p = t->position();
    const bool hooked = g && (g->IsHooked || g->IsHookedToRigid);
    const bool ready = g && g->CooldownTimer >= g->GrapplingCooldown && !hooked;
    const float heading = pc->euler1.y;

    // The nearest live titan.
    TitanManager* target = nullptr;
    TitanNeck* neck = nullptr;
    float best = 1e9f;
    for (TitanManager* tm : s.FindObjectsOfType<TitanManager>()) {
        if (!tm->enabled()) continue;
        TitanNeck* n = tm->GetComponentInChildren<TitanNeck>();
        if (!n) continue;
        float d = Vector3::Distance(flat(n->transform()->position()), flat(p));
        if (d < best) {
            best = d;
            target = tm;
            neck = n;
        }
    }

    if (hooked) {
        // Let the rope do its work; a rope that hangs on for long is let go with a tap.
        if (run.frames - run.hookFrame > 240) Tap({Screen::width * 0.5f, Screen::height * 0.25f});
        return;
    }

    // Hook the neck of a titan in reach.
    if (neck && ready && best < 80) {
        Collider* c = neck->GetComponent<SphereCollider>();
        Vector2 at;
        if (c && Visible(c->bounds().center, c, at)) {
            if (finger.state == Finger::State::Held && finger.since < 14) {
                // keep steering until the hold is long enough to lift without firing
            } else if (Tap(at)) {
                run.hookFrame = run.frames;
                Log("hook neck at " + std::to_string(best));
                return;
            }
        }
    }

    // Where to go: the titan, else the end volume.
    Vector3 goal = p + dirOf(heading) * 30;
    if (neck) {
        goal = neck->transform()->position();
    } else if (End* e = s.FindObjectOfType<End>()) {
        if (Collider* c = e->GetComponent<Collider>()) goal = c->bounds().center;
    }
    float want = yawOf(flat(goal - p));

    if (pc->isGrounded && !pc->jumping) {
        // The safe heading nearest to the goal's.
        float chosen = want;
        bool safe = SafeAhead(p, want, 10);
        for (int k = 1; !safe && k <= 8; ++k)
            for (int sgn : {1, -1}) {
                float h = want + (float)(sgn * k) * 12.0f;
                if (SafeAhead(p, h, 10)) {
                    chosen = h;
                    safe = true;
                    break;
                }
            }
        if (!safe) chosen = heading;
        Steer(pc, chosen);
    } else if (finger.state == Finger::State::Held && finger.since >= 14) {
        Release();
    }
}

}  // namespace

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
void Autoplay::ClearReports() { bot().reports.clear(); }
void Autoplay::OnReport(std::function<void(const AutoplayReport&)> fn) { bot().onReport = std::move(fn); }
void Autoplay::SetTimeLimit(float seconds) { bot().timeLimit = seconds; }
void Autoplay::SetTrace(bool on) { bot().trace = on; }
