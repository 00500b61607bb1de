/*
 * Keeps a station's countdown as whole seconds in the preferences, under the timer's key, and
 * places its clock on screen. Start first makes the offline evaluation run, then Restart subtracts
 * the time away and shows either the countdown or the finished look. Update takes off a second at
 * a time and goes back through Restart at zero, where the component destroys itself. TimerLabel
 * separately follows the countdown look through the camera.
 */
#include "game/city/Timer.h"

#include <algorithm>

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "engine/render/camera.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/city/OfflineEarnings.h"

GF_COMPONENT(Timer);
GF_FIELDS(Timer, id, timeToWait, timerTxt, timerFill, timer, build, clock);
GF_OPERATION(Timer, Restart);
GF_OPERATION(Timer, UpdateText);
GF_COMPONENT(TimerLabel);
GF_FIELDS(TimerLabel, target, offset, content);

// 3725 s gives hours 1, minutes 62 - 60 = 2 and seconds 5, shown as 01:02:05.
std::string Timer::ClockText(int s) {
    int hours = s / 3600;
    int minutes = s / 60 - hours * 60;
    int seconds = s % 60;
    return Pad2(hours) + ":" + Pad2(minutes) + ":" + Pad2(seconds);
}

void Timer::Start() {
    // The station's clock on screen follows this station's countdown look.
    if (Text* t = timerTxt.get())
        if (TimerLabel* label = t->GetComponentInParent<TimerLabel>())
            if (GameObject* look = timer.get()) label->target = look->transform();
    // The time away comes from the offline evaluation: make sure it has run.
    if (OfflineEarnings* oe = gameObject()->scene()->FindObjectOfType<OfflineEarnings>()) oe->StartOnce();
    Restart();
}

void Timer::Restart() {
    if (destroyed()) return;
    int wait = std::max(timeToWait, 0);
    // A missing key reads as the full wait, which the check for time away below treats as a
    // countdown not yet begun, so nothing is deducted.
    int stored = PlayerPrefs::GetInt(key(), wait);
    // A count outside 0..timeToWait was not written by a countdown (a damaged save, a
    // changed waiting time): it is put back in range, and said so once.
    if (stored < 0 || stored > wait) {
        int fixed = std::clamp(stored, 0, wait);
        if (!clampLogged_)
            Log::Warn("timer \"" + id + "\": stored " + std::to_string(stored) + " s is outside 0.." +
                      std::to_string(wait) + ", using " + std::to_string(fixed));
        clampLogged_ = true;
        PlayerPrefs::SetInt(key(), fixed);
        stored = fixed;
    }
    if (stored < wait) {
        // A changed day takes 86400 s; otherwise 2 hours and 30 minutes take 9000 s, leaving 1000
        // of a stored 10000. The result stops at 0.
        int away = 0;
        if (OfflineEarnings* oe = gameObject()->scene()->FindObjectOfType<OfflineEarnings>())
            away = oe->difDay != 0 ? 86400 : oe->difHour * 3600 + oe->difMinute * 60;
        if (away >= 1) PlayerPrefs::SetInt(key(), std::max(stored - away, 0));
    }
    int remaining = PlayerPrefs::GetInt(key(), 86400);
    if (GameObject* t = timer.get()) t->SetActive(remaining != 0);
    if (GameObject* b = build.get()) b->SetActive(remaining == 0);
    // At zero the component goes away, and PlayerCity then treats the station by its construction,
    // house or tag.
    if (remaining != 0)
        UpdateText();
    else
        Destroy(this);
}

void Timer::Update() {
    clock += Time::deltaTime;
    // At most one second is taken per frame, however long the frame was.
    if (clock < 1) return;
    clock = 0;
    int v = PlayerPrefs::GetInt(key(), 86400);
    PlayerPrefs::SetInt(key(), std::max(v - 1, 0));
    // From 1 the stored count becomes 0 and Restart destroys this timer, hence the check before
    // the text is touched again.
    if (v - 1 <= 0) Restart();
    if (destroyed()) return;
    UpdateText();
}

void Timer::UpdateText() {
    if (Text* t = timerTxt.get()) Tweens::PunchScale(t->transform(), {0.05f, 0.05f, 0.05f}, 0.1f, 1, 1);
    int s = PlayerPrefs::GetInt(key(), 86400);
    // With 3600 s left of 7200 the fill is 0.5. A zero wait would divide by zero, so it shows
    // full.
    if (Image* fill = timerFill.get()) fill->fillAmount = timeToWait != 0 ? 1 - (float)s / (float)timeToWait : 1;
    if (Text* t = timerTxt.get()) t->text = ClockText(s);
}

void TimerLabel::LateUpdate() {
    Transform* t = target.get();
    Camera* cam = Camera::main();
    bool show = t && cam && t->gameObject()->activeInHierarchy();
    Vector3 sp;
    if (show) {
        // A point behind the camera has z of 0 or less and would still project to a screen
        // position, so it is hidden.
        sp = cam->WorldToScreenPoint(t->position() + offset);
        // Not under the top bar (coins, level, settings): a clock there would cover them.
        show = sp.z > 0 && sp.y < 0.86f * (float)Screen::height;
    }
    if (GameObject* c = content.get())
        if (c->activeSelf() != show) c->SetActive(show);
    if (show) transform()->SetPosition({sp.x, sp.y, 0});
}
