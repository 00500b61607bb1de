/*
 * Steps the game a frame at a time and watches the active scene's name to fold level attempts and
 * the following town visit into one row. A row opens on entering a level, takes its earnings when
 * the level is first left, and closes once a win has been reported and the town's bot heads for
 * the portal. Attempt results arrive through the autoplay callback, which shares the row and its
 * flags with the loop. The run ends at the wanted number of rows, at too many fails, at the frame
 * limit or on a quit request.
 */
#include "app/campaign.h"

#include <unistd.h>
#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "app/autoplay.h"
#include "app/city_bot.h"
#include "app/console.h"
#include "app/replay.h"
#include "app/report.h"
#include "engine/core/device_clock.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "game/city/Construction.h"

namespace {
// Every campaign starts on the same morning, so that the same options give the same report.
constexpr LocalDateTime kFirstMorning{2027, 3, 1, 9, 0, 0};
// Failed attempts in a row after which a level counts as beyond the bot.
constexpr int kMaxFails = 6;

// The second field of statm is resident memory in pages, so it is scaled by the page size: 25600
// pages of 4096 bytes give 102400 KB. An unreadable file gives 0.
long residentKb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's runtime
#endif

// The heap blocks in use: under AddressSanitizer its allocator's count (what its quarantine
// holds back is not in use), else glibc's.
long heapKb() {
#if defined(__SANITIZE_ADDRESS__)
    return (long)(__sanitizer_get_current_allocated_bytes() / 1024);
#elif defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    return (long)(mallinfo2().uordblks / 1024);
#else
    return 0;
#endif
}

// The kernel's high-water mark of resident memory, already in kB. The 6 skips the "VmHWM:" label,
// and atol passes over the padding and stops at the unit.
long peakKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

bool inLevel(const std::string& scene) { return scene == "GAME" || scene == "GAME_HARD"; }

// The town after the visit: the next prices and the stats, as the boards and the save show them.
void takeStock(CampaignRow& r) {
    // Must run while the town is still the active scene, since the constructions are looked up in
    // it.
    r.coinsAfter = PlayerPrefs::GetFloat("coins");
    r.priceHouse = PlayerPrefs::GetInt("housePrice");
    r.citizensHouse = PlayerPrefs::GetInt("housePriceC");
    r.priceHouseUpgrade = PlayerPrefs::GetInt("housePrice2");
    r.citizensHouseUpgrade = PlayerPrefs::GetInt("housePriceC2");
    r.priceHp = PlayerPrefs::GetInt("hpprice");
    r.priceAttack = PlayerPrefs::GetInt("attackprice");
    r.priceOffline = PlayerPrefs::GetInt("offlineprice");
    r.hearts = PlayerPrefs::GetInt("hp");
    r.attack = PlayerPrefs::GetInt("attack");
    r.offlinePerHour = PlayerPrefs::GetInt("offline");
    r.citizens = PlayerPrefs::GetInt("citizens");
    r.houses = PlayerPrefs::GetInt("houses");
    r.housesUpgraded = PlayerPrefs::GetInt("houses2");
    // 0 doubles as "none found yet", so the first unbuilt price is taken as it is and later ones
    // only if lower: 900 then 400 leaves 400.
    r.priceConstruction = 0;
    r.constructions = 0;
    for (Construction* c : SceneManager::GetActiveScene().FindObjectsOfType<Construction>()) {
        if (c->built())
            ++r.constructions;
        else if (r.priceConstruction == 0 || c->price < r.priceConstruction)
            r.priceConstruction = c->price;
    }
    // The bot clears this ledger when its next visit begins, so the totals are copied out now.
    const CityLedger& l = CityBot::ledger();
    r.earnedOffline = l.offline;
    r.earnedMissions = l.missions;
    r.spentHouses = l.houses;
    r.spentUpgrades = l.upgrades;
    r.spentConstructions = l.constructions;
    r.missionsClaimed = l.claims;
    r.purchases = l.purchases;
    r.gameTime = Time::timeAsDouble;
    r.rssKb = residentKb();
    r.heapKb = heapKb();
}

// The line reads as a balance, but the final sum is the wallet as saved, not computed from the
// terms, so a mismatch between them stays visible.
std::string rowLine(const CampaignRow& r) {
    char buf[440];
    std::snprintf(
        buf, sizeof buf,
        "level %d attempts %d seconds %.1f coins %.0f + level %.0f + offline %.0f + missions %.0f - houses "
        "%.0f - upgrades %.0f - constructions %.0f = %.0f; houses %d citizens %d hearts %d memory %.1f MB heap %.1f MB",
        r.level, r.attempts, r.levelSeconds, r.coinsBefore, r.earnedLevel, r.earnedOffline, r.earnedMissions,
        r.spentHouses, r.spentUpgrades, r.spentConstructions, r.coinsAfter, r.houses, r.citizens, r.hearts,
        (double)r.rssKb / 1024.0, (double)r.heapKb / 1024.0);
    return buf;
}

// Moves the clock by whole seconds: 1.5 days adds 129600. Zero or less leaves it alone.
void advanceClock(double days) {
    if (days <= 0) return;
    long long now = DeviceClock::ToSeconds(DeviceClock::Now());
    Replay::SetClock(DeviceClock::FromSeconds(now + (long long)(days * 86400.0)));
}
}  // namespace

int RunCampaign(const AppOptions& o) {
    Console console(o);
    std::vector<CampaignRow> rows;
    CampaignRow row;
    bool open = false, won = false, leftLevel = false;
    int fails = 0, visitsBefore = 0;
    // The callback holds references to this function's locals, so it has to be removed before they
    // go out of scope.
    Autoplay::OnReport([&](const AutoplayReport& r) {
        if (!open) return;
        ++row.attempts;
        row.levelSeconds += r.seconds;
        row.kills += r.kills;
        if (r.won)
            won = true;
        else
            ++fails;
    });
    Replay::SetClock(kFirstMorning);
    // A row closes only on a town visit, so a win has to lead there; "Next" would skip it.
    Autoplay::SetWinButton("HomeNext");
    Autoplay::SetEnabled(true);
    const std::string policy = o.policy.empty() ? "cheapest" : o.policy;
    CityBot::SetEnabled(true, policy);
    // A level and its visit never take 20 minutes of game time; a run that does is stuck.
    const long limit = o.frames >= 0 ? o.frames : (long)o.campaign * 60L * 60 * 20;
    // Stays empty as long as nothing has gone wrong; the exit code depends on it.
    std::string why;
    for (long f = 0; f < limit && !Engine::quitRequested(); ++f) {
        console.Step(1);
        const std::string scene = SceneManager::GetActiveScene().name();
        const double coins = PlayerPrefs::GetFloat("coins");
        // A retry finds the row still open, so its attempts add to the same row and the clock
        // isn't moved again.
        if (inLevel(scene) && !open) {
            open = true;
            won = leftLevel = false;
            fails = 0;
            row = CampaignRow{};
            row.level = PlayerPrefs::GetInt("level", 1);
            row.coinsBefore = coins;
            advanceClock(o.daysPerLevel);  // the time away until the next visit
        }
        if (open && !leftLevel && !inLevel(scene)) {
            leftLevel = true;
            row.earnedLevel = coins - row.coinsBefore;
            // The bot's leaving flag stays set from the previous visit until a new one starts.
            // Requiring a higher count, 4 after 3 say, keeps that old flag from closing this row
            // early.
            visitsBefore = CityBot::visits();  // the town's bot counts the visit from its next frame
        }
        // The visit after the level is over once the bot walks to the portal.
        if (open && leftLevel && won && CityBot::visits() > visitsBefore && CityBot::leaving()) {
            takeStock(row);
            rows.push_back(row);
            std::cout << rowLine(row) << std::endl;
            open = false;
            if ((int)rows.size() >= o.campaign) break;
        }
        // The row of the level given up on is never added to the finished rows.
        if (fails >= kMaxFails) {
            why = "level " + std::to_string(row.level) + " failed " + std::to_string(fails) + " times in a row";
            break;
        }
    }
    Autoplay::SetEnabled(false);
    CityBot::SetEnabled(false);
    Autoplay::OnReport(nullptr);
    // Reached with too few rows and no reason yet, the loop ended on the frame limit or a quit
    // request.
    if (why.empty() && (int)rows.size() < o.campaign)
        why = "stopped after " + std::to_string(Time::frameCount) + " frames";
    std::cout << "campaign: " << rows.size() << " of " << o.campaign << " levels, policy " << policy << ", "
              << Time::frameCount << " frames, peak memory " << peakKb() / 1024 << " MB"
              << (why.empty() ? "" : "; " + why) << std::endl;
    // Written after an early stop too, with the rows finished so far.
    if (!o.report.empty()) {
        std::string problem;
        if (!WriteEconomyReport(o.report, rows, policy, o.daysPerLevel, problem)) {
            std::cerr << "giantfall: " << problem << "\n";
            return 1;
        }
    }
    return why.empty() ? 0 : 1;
}
