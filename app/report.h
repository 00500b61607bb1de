#pragma once
// The campaign's economy report: DIR/economy.csv, one row per level (the columns in
// kEconomyColumns), and DIR/economy.png, two charts against the level: the wallet with what
// each level and visit earned and spent, and the next prices beside a level's pay (a log
// scale, since the prices grow by factors).
#include <string>
#include <vector>

#include "app/campaign.h"
#include "engine/render/image.h"

extern const char* const kEconomyColumns;  // the CSV's header line

bool WriteEconomyReport(const std::string& dir, const std::vector<CampaignRow>& rows, const std::string& policy,
                        double daysPerLevel, std::string& problem);

// The charts as a picture (the report's PNG), drawn with the game's font.
Image2D DrawEconomyChart(const std::vector<CampaignRow>& rows, const std::string& title);
