/*
 * Trades a fully watched rewarded video for the rest of a station's wait: a press shows the video,
 * and its callback stores 0 seconds and has the timer run its start-up again.
 */
#include "game/city/TimerUI.h"

#include "engine/assets/fields.h"
#include "engine/core/scene.h"
#include "engine/prefs/prefs.h"
#include "game/city/CityUI.h"
#include "game/city/Timer.h"
#include "game/services/Brevlo.h"

GF_COMPONENT(TimerUI);
GF_FIELDS(TimerUI, timerCur);
GF_OPERATION(TimerUI, SkipTime);
GF_OPERATION(TimerUI, SkipTimeComplete);

namespace {
void clearHubTimerFlag(Scene& scene) {
    if (CityUI* city = scene.FindObjectOfType<CityUI>()) city->timer = false;
}
}  // namespace

void TimerUI::SkipTime() {
    if (!timerCur || !Brevlo::IsRewardedVideoAvailable()) return;
    // The result arrives later, when the panel may be gone, so the callback holds a Ref and checks
    // it.
    Ref<TimerUI> self = this;
    Brevlo::ShowRewardedVideo([self](bool watched) {
        if (!watched) return;
        if (TimerUI* ui = self.get()) ui->SkipTimeComplete();
    });
}

void TimerUI::SkipTimeComplete() {
    Timer* t = timerCur.get();
    if (!t) return;
    clearHubTimerFlag(*gameObject()->scene());
    PlayerPrefs::SetInt(t->key(), 0);
    t->Restart();
    clearHubTimerFlag(*gameObject()->scene());
}
