#include "game/city/OfflineEarnings.h"

#include <cmath>
#include <cstdlib>

#include "engine/assets/fields.h"
#include "engine/core/device_clock.h"
#include "engine/core/log.h"
#include "engine/core/numtext.h"
#include "engine/core/scene.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_tweens.h"
#include "game/city/Citizens.h"
#include "game/city/CityUI.h"
#include "game/city/CoinManager.h"
#include "game/city/ConstructionUI.h"
#include "game/city/Timer.h"
#include "game/city/Upgrade.h"
#include "game/menu/MenuManagerUI.h"

GF_INSTALL(OfflineEarnings) {
    GF_COMPONENT(OfflineEarnings);
    GF_FIELDS(OfflineEarnings, difDay, difHour, difMinute, totalTimeHours, OfflineGain, OfflineCitizens,
              offlineBonusPage, offlineBonusText, offlineCitizenText, BonusPause, isPaused);
    GF_OPERATION(OfflineEarnings, TryBonus);
    GF_OPERATION(OfflineEarnings, CollectOfflineBonus);
    GF_OPERATION(OfflineEarnings, SetDatePrefs);
    GF_OPERATION(OfflineEarnings, CloseBonusPage);
}

namespace {
// A stored date that no clock could have written (a damaged or hand-edited save) cannot be
// compared; the evaluation takes it as a new day, and the rewrite that follows repairs it.
bool storedDateUsable() {
    for (const char* k : {"dateMonth", "dateDay", "dateHour", "dateMinute"})
        if (!PlayerPrefs::HasInt(k)) return false;
    int month = PlayerPrefs::GetInt("dateMonth"), day = PlayerPrefs::GetInt("dateDay");
    int hour = PlayerPrefs::GetInt("dateHour"), minute = PlayerPrefs::GetInt("dateMinute");
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

Image* backdropOf(GameObject* page) {
    Transform* layer = page ? page->transform()->parent() : nullptr;
    return layer ? layer->gameObject()->GetComponentInChildren<Image>(true) : nullptr;
}
}  // namespace

void OfflineEarnings::Start() { StartOnce(); }

void OfflineEarnings::StartOnce() {
    if (started_) return;
    started_ = true;
    if (GameObject* page = offlineBonusPage.get())
        if (Transform* layer = page->transform()->parent()) layer->gameObject()->SetActive(false);
    if (offlineBonusText) offlineBonusText->text = "0";
    if (offlineCitizenText) offlineCitizenText->text = "0";
    TryBonus();
}

void OfflineEarnings::TryBonus() {
    LocalDateTime now = DeviceClock::Now();
    if (storedDateUsable()) {
        difDay = now.day - PlayerPrefs::GetInt("dateDay");
        difHour = std::abs(now.hour - PlayerPrefs::GetInt("dateHour"));
        difMinute = std::abs(now.minute - PlayerPrefs::GetInt("dateMinute"));
    } else {
        Log::Once("the stored date of the last visit is missing or out of range: taken as a new day and rewritten");
        difDay = 1;
        difHour = 24;
        difMinute = 0;
    }
    if (difDay != 0) {
        difDay = 1;
        difHour = 24;
        PlayerPrefs::SetInt("days", PlayerPrefs::GetInt("days") + 1);
    }
    SetDatePrefs();

    if (PlayerPrefs::GetInt("offlinecons", 0) == 0 && PlayerPrefs::GetInt("houses") == 0) return;
    totalTimeHours = std::min(difHour, 24);
    long long houses = (long long)PlayerPrefs::GetInt("houses") + PlayerPrefs::GetInt("houses2");
    long long gain = (long long)PlayerPrefs::GetInt("offline") * totalTimeHours + difDay * houses * 100;
    float coins = (float)std::llabs(gain);
    float citizens = (float)std::llabs(difDay * houses);
    // A page still waiting for its collect keeps what it shows: this evaluation adds to it
    // (its date is already replaced, so dropping the earlier amount would lose it).
    if (pending_) {
        OfflineGain += coins;
        OfflineCitizens += citizens;
    } else {
        OfflineGain = coins;
        OfflineCitizens = citizens;
    }
    if (OfflineGain <= 0) return;

    GameObject* page = offlineBonusPage.get();
    if (!page) return;
    pending_ = true;
    if (Transform* layer = page->transform()->parent()) layer->gameObject()->SetActive(true);
    OpenPage(page);
    Ref<Text> coinText = offlineBonusText.get(), citizenText = offlineCitizenText.get();
    Tweens::Kill(coinCount_);
    Tweens::Kill(citizenCount_);
    coinCount_ = Tweens::Value(
        0, OfflineGain, 1.0f,
        [coinText](float v) {
            if (Text* t = coinText.get()) t->text = NumberText(RoundHalfEven(v));
        },
        coinText.get());
    citizenCount_ = Tweens::Value(
        0, OfflineCitizens, 1.0f,
        [citizenText](float v) {
            if (Text* t = citizenText.get()) t->text = NumberText(RoundHalfEven(v));
        },
        citizenText.get());
}

void OfflineEarnings::SetDatePrefs() {
    // One reading of the clock, stored as one write: a date read field by field can straddle a
    // minute (23:59 -> 00:00 gives the old day with the new hour), and a start killed between
    // the fields would leave half of the new date beside half of the old.
    const LocalDateTime now = DeviceClock::Now();
    PrefsBatch date;
    PlayerPrefs::SetInt("dateYear", now.year);
    PlayerPrefs::SetInt("dateMonth", now.month);
    PlayerPrefs::SetInt("dateDay", now.day);
    PlayerPrefs::SetInt("dateHour", now.hour);
    PlayerPrefs::SetInt("dateMinute", now.minute);
}

void OfflineEarnings::CollectOfflineBonus() {
    // One payment per page: a second tap while the page closes, or a re-evaluation, finds
    // nothing left to pay.
    if (!pending_) return;
    pending_ = false;
    Haptics::MediumImpact();
    float coins = PlayerPrefs::GetFloat("coins") + RoundHalfEven(OfflineGain);
    PlayerPrefs::SetFloat("coins", coins);
    PlayerPrefs::SetInt("citizens", PlayerPrefs::GetInt("citizens") + (int)RoundHalfEven(OfflineCitizens));
    // The page's count stops on the amounts just paid.
    Tweens::Kill(coinCount_);
    Tweens::Kill(citizenCount_);
    if (offlineBonusText) offlineBonusText->text = NumberText(RoundHalfEven(OfflineGain));
    if (offlineCitizenText) offlineCitizenText->text = NumberText(RoundHalfEven(OfflineCitizens));
    Scene& scene = *gameObject()->scene();
    if (CoinManager* cm = scene.FindObjectOfType<CoinManager>()) CoinManager::RollCounter(cm->coinsTxt.get(), coins);
    if (MenuManagerUI* menu = scene.FindObjectOfType<MenuManagerUI>())
        CoinManager::RollCounter(menu->citizenTxt.get(), (float)PlayerPrefs::GetInt("citizens"));
    Upgrade::RefreshAll(scene);
    for (ConstructionUI* c : scene.FindObjectsOfType<ConstructionUI>()) c->UpdateColor();
    for (Citizens* c : scene.FindObjectsOfType<Citizens>()) c->Populate();
    if (CityUI* city = scene.FindObjectOfType<CityUI>()) city->UpdateTexts();
    ClosePage(offlineBonusPage.get());
}

void OfflineEarnings::OpenPage(GameObject* page) {
    if (!page) return;
    if (Transform* layer = page->transform()->parent()) layer->gameObject()->SetActive(true);
    if (Image* backdrop = backdropOf(page)) {
        Color c = backdrop->color;
        c.a = 0;
        backdrop->color = c;
        Tweens::Fade(backdrop, 0.4f, 0.2f);
    }
    page->transform()->SetLocalScale(Vector3::zero());
    Tweens::Scale(page->transform(), Vector3::one(), 0.2f);
}

void OfflineEarnings::ClosePage(GameObject* page) {
    if (!page) return;
    // Earnings not collected are gone once their page closes.
    if (page == offlineBonusPage.get()) pending_ = false;
    StartCoroutine(ClosePageCor(page));
}

Routine OfflineEarnings::ClosePageCor(Ref<GameObject> page) {
    if (Image* backdrop = backdropOf(page.get())) Tweens::Fade(backdrop, 0, 0.1f);
    if (!page) co_return;
    TweenPtr shrink = Tweens::Scale(page.get()->transform(), Vector3::zero(), 0.1f);
    co_await WaitFor(shrink);
    if (GameObject* p = page.get())
        if (Transform* layer = p->transform()->parent()) layer->gameObject()->SetActive(false);
}

void OfflineEarnings::Update() {
    if (isPaused) BonusPause = true;
    if (!isPaused && BonusPause) {
        BonusPause = false;
        TryBonus();
        for (Timer* t : gameObject()->scene()->FindObjectsOfType<Timer>()) t->Restart();
    }
}

void OfflineEarnings::OnApplicationPause(bool paused) {
    isPaused = paused;
    // The engine may run no frame between the pause and the return: the notification
    // itself marks the pause so that the return is evaluated all the same.
    if (paused) BonusPause = true;
}

void OfflineEarnings::OnApplicationQuit() { isPaused = true; }
