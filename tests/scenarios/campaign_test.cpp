// The campaign through the real executable: the bots play levels and visit the town between
// them; the economy report's every row adds up (coins after = coins before + earned − spent,
// each figure taken from a different place: the wallet, the pages' amounts, the boards'
// prices), a day away pays what the earnings rule says, and the "none" policy spends nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/image.h"

namespace fs = std::filesystem;

namespace {

int sh(const std::string& cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string exe() { return std::string(GF_BINARY_DIR) + "/giantfall"; }

// A save with money and citizens to spend from the first visit on.
void preparedSave(const fs::path& save) {
    fs::remove_all(save);
    ASSERT_EQ(sh("printf 'step 1\\nprefs set float coins 1500\\nprefs set int citizens 12\\nquit\\n' | " + exe() +
                 " --headless --console --save-dir '" + save.string() + "' >/dev/null 2>&1"),
              0);
}

using Row = std::map<std::string, double>;

std::vector<Row> readCsv(const fs::path& p, std::vector<std::string>& header) {
    std::ifstream in(p);
    std::string line;
    std::vector<Row> rows;
    auto split = [](const std::string& l) {
        std::vector<std::string> out;
        std::stringstream ss(l);
        std::string cell;
        while (std::getline(ss, cell, ',')) out.push_back(cell);
        return out;
    };
    if (!std::getline(in, line)) return rows;
    header = split(line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells = split(line);
        if (cells.size() != header.size()) return {};
        Row r;
        for (size_t i = 0; i < cells.size(); ++i) r[header[i]] = std::stod(cells[i]);
        rows.push_back(r);
    }
    return rows;
}

double earned(const Row& r) { return r.at("earned_level") + r.at("earned_offline") + r.at("earned_missions"); }
double spent(const Row& r) { return r.at("spent_houses") + r.at("spent_upgrades") + r.at("spent_constructions"); }

class Campaign : public ::testing::Test {
protected:
    fs::path dir = fs::temp_directory_path() / ("gf_campaign_" + std::to_string(::getpid()));
    void SetUp() override {
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<Row> play(const std::string& policy, int levels, std::vector<std::string>& header) {
        const fs::path save = dir / ("save_" + policy), report = dir / ("report_" + policy);
        preparedSave(save);
        int status = sh(exe() + " --headless --autoplay --campaign " + std::to_string(levels) + " --policy " + policy +
                        " --days-per-level 1 --save-dir '" + save.string() + "' --report '" + report.string() + "' >'" +
                        (dir / "out.txt").string() + "' 2>/dev/null");
        EXPECT_EQ(status, 0) << policy;
        Image2D png;
        EXPECT_TRUE(ReadPNG((report / "economy.png").string(), png)) << policy;
        EXPECT_EQ(png.width, 1400);
        EXPECT_EQ(png.height, 1000);
        return readCsv(report / "economy.csv", header);
    }
};

TEST_F(Campaign, EveryRowOfTheReportAddsUpAndADayAwayPaysWhatTheHousesAndTheRateEarn) {
    std::vector<std::string> header;
    std::vector<Row> rows = play("cheapest", 3, header);
    ASSERT_EQ(rows.size(), 3u);
    for (const char* col : {"level",
                            "game_time",
                            "coins_before",
                            "coins_after",
                            "earned_level",
                            "earned_offline",
                            "earned_missions",
                            "spent_houses",
                            "spent_upgrades",
                            "spent_constructions",
                            "price_house",
                            "price_house_upgrade",
                            "price_hp",
                            "price_attack",
                            "price_offline",
                            "price_construction",
                            "hearts",
                            "attack",
                            "offline_per_hour",
                            "citizens",
                            "houses",
                            "missions_claimed"})
        EXPECT_NE(std::find(header.begin(), header.end(), col), header.end()) << col;
    double allSpent = 0, allOffline = 0;
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& r = rows[k];
        EXPECT_EQ(r.at("level"), (double)(k + 1));
        EXPECT_DOUBLE_EQ(r.at("coins_after"), r.at("coins_before") + earned(r) - spent(r)) << "level " << k + 1;
        // Nothing is paid or spent between walking into the portal and the next level's start.
        if (k > 0) {
            EXPECT_DOUBLE_EQ(r.at("coins_before"), rows[k - 1].at("coins_after")) << "level " << k + 1;
        }
        // A day away pays the hourly rate for 24 hours and 100 coins per house and upgrade,
        // for the town as the last visit left it.
        if (k > 0) {
            const Row& was = rows[k - 1];
            EXPECT_DOUBLE_EQ(r.at("earned_offline"),
                             was.at("offline_per_hour") * 24 + (was.at("houses") + was.at("houses_upgraded")) * 100)
                << "level " << k + 1;
        }
        allSpent += spent(r);
        allOffline += r.at("earned_offline");
    }
    // The prepared save's coins built the first house before level 1, so every visit collects.
    EXPECT_GT(allOffline, 0);
    EXPECT_GT(allSpent, 0);
    EXPECT_GT(rows.back().at("houses"), 0);
}

TEST_F(Campaign, TheNonePolicySpendsNothing) {
    std::vector<std::string> header;
    std::vector<Row> rows = play("none", 2, header);
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows) {
        EXPECT_EQ(spent(r), 0);
        EXPECT_EQ(r.at("purchases"), 0);
        EXPECT_DOUBLE_EQ(r.at("coins_after"), r.at("coins_before") + earned(r));
    }
    // The prices stay where a new game starts them.
    EXPECT_EQ(rows.back().at("price_house"), 50);
    EXPECT_EQ(rows.back().at("hearts"), rows.front().at("hearts"));
}

}  // namespace
