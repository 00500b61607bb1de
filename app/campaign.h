#pragma once
// The campaign: the level bot and the town's bot (app/city_bot.h) play the whole game, level
// after level with a town visit after each, the device clock moving on by --days-per-level
// between visits. One line per level on standard output; with --report, the economy report
// (app/report.h).
#include <string>
#include <vector>

#include "app/app.h"

// One level and the town visit after it.
struct CampaignRow {
    int level = 0;
    int attempts = 0;
    double levelSeconds = 0;  // game time of the level's attempts
    double gameTime = 0;      // game time since the campaign began, at the end of the visit
    int kills = 0;
    double coinsBefore = 0;                        // the wallet as the level began
    double earnedLevel = 0;                        // what the level paid (the wallet on leaving it, less coinsBefore)
    double earnedOffline = 0, earnedMissions = 0;  // collected in the town, as its pages showed
    double spentHouses = 0, spentUpgrades = 0, spentConstructions = 0;  // prices paid
    double coinsAfter = 0;                                              // the wallet as the bot walks into the portal
    // After the visit: the next prices and the stats.
    int priceHouse = 0, citizensHouse = 0, priceHouseUpgrade = 0, citizensHouseUpgrade = 0;
    int priceHp = 0, priceAttack = 0, priceOffline = 0, priceConstruction = 0;  // 0: all built
    int hearts = 0, attack = 0, offlinePerHour = 0, citizens = 0, houses = 0, housesUpgraded = 0;
    int constructions = 0, missionsClaimed = 0, purchases = 0;
    long rssKb = 0;   // the process's resident memory at the end of the visit
    long heapKb = 0;  // of it, the heap blocks in use (0 where the allocator cannot say)
};

int RunCampaign(const AppOptions& o);
