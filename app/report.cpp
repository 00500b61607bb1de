/*
 * Turns the campaign's rows into a CSV table and a PNG with two charts. WriteEconomyReport writes
 * the table first, then has DrawEconomyChart make the picture and saves it. Both charts go through
 * Chart, which scales the rows to a box and plots them on a Canvas, a plain pixel image drawn on
 * the CPU. What a curve shows is decided by its Series, a legend name with a function that reads
 * one number from a row.
 */
#include "app/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/core/engine.h"
#include "engine/ui/font.h"

// The order is shared with the values in csvRow: a column added, moved or dropped here needs the
// same change there, as nothing checks that the two agree.
const char* const kEconomyColumns =
    "level,attempts,level_seconds,game_time,kills,coins_before,earned_level,earned_offline,earned_missions,"
    "spent_houses,spent_upgrades,spent_constructions,coins_after,price_house,citizens_house,price_house_upgrade,"
    "citizens_house_upgrade,price_hp,price_attack,price_offline,price_construction,hearts,attack,offline_per_hour,"
    "citizens,houses,houses_upgraded,constructions,missions_claimed,purchases,memory_mb,heap_mb";

namespace {

// Ten significant digits keep large coin counts whole: 1234567 stays 1234567, where plain %g would
// give 1.23457e+06. Whole numbers come out without a decimal point.
std::string num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string csvRow(const CampaignRow& r) {
    // In the order of kEconomyColumns. Times are rounded to tenths of a second. The last two go
    // from KB to tenths of a MB: 51200 / 102.4 = 500, then / 10 = 50.
    const double values[] = {(double)r.level,
                             (double)r.attempts,
                             std::round(r.levelSeconds * 10) / 10,
                             std::round(r.gameTime * 10) / 10,
                             (double)r.kills,
                             r.coinsBefore,
                             r.earnedLevel,
                             r.earnedOffline,
                             r.earnedMissions,
                             r.spentHouses,
                             r.spentUpgrades,
                             r.spentConstructions,
                             r.coinsAfter,
                             (double)r.priceHouse,
                             (double)r.citizensHouse,
                             (double)r.priceHouseUpgrade,
                             (double)r.citizensHouseUpgrade,
                             (double)r.priceHp,
                             (double)r.priceAttack,
                             (double)r.priceOffline,
                             (double)r.priceConstruction,
                             (double)r.hearts,
                             (double)r.attack,
                             (double)r.offlinePerHour,
                             (double)r.citizens,
                             (double)r.houses,
                             (double)r.housesUpgraded,
                             (double)r.constructions,
                             (double)r.missionsClaimed,
                             (double)r.purchases,
                             std::round((double)r.rssKb / 102.4) / 10,
                             std::round((double)r.heapKb / 102.4) / 10};
    std::string out;
    // An empty string marks the first value, which takes no comma; num never returns an empty
    // string, so the test holds for the rest of the row.
    for (double v : values) out += (out.empty() ? "" : ",") + num(v);
    return out;
}

// ---- drawing ----------------------------------------------------------------------------
struct Rgb {
    uint8_t r, g, b;
};
const Rgb kInk{40, 40, 48}, kGrid{226, 228, 234}, kPaper{255, 255, 255};
// Taken in order by a series' index and reused from the start after the eighth, so a chart with
// more than eight series would repeat colours.
const Rgb kPalette[] = {{31, 119, 180},  {255, 127, 14}, {44, 160, 44},   {214, 39, 40},
                        {148, 103, 189}, {140, 86, 75},  {227, 119, 194}, {23, 190, 207}};

// A canvas with y up (as Image2D keeps it), pixels blended by coverage.
struct Canvas {
    Image2D img;
    // May be null when no font file loads: the charts are then drawn without text.
    std::shared_ptr<Font> font;
    Canvas(int w, int h) : img(w, h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) Put(x, y, kPaper, 1);
    }
    // Moves each channel towards the colour by the share `a`: ink's red 40 at 0.5 over paper's 255
    // gives 147.5, stored as 148. Pixels off the canvas are dropped here, so callers need not
    // clip.
    void Put(int x, int y, Rgb c, float a) {
        if (x < 0 || y < 0 || x >= img.width || y >= img.height || a <= 0) return;
        uint8_t* p = img.at(x, y);
        a = std::min(a, 1.0f);
        p[0] = (uint8_t)std::lround(p[0] + (c.r - p[0]) * a);
        p[1] = (uint8_t)std::lround(p[1] + (c.g - p[1]) * a);
        p[2] = (uint8_t)std::lround(p[2] + (c.b - p[2]) * a);
        p[3] = 255;
    }
    // Both corners are included, so equal y0 and y1 give a line one pixel high; the grid relies on
    // that.
    void Rect(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) Put(x, y, c, 1);
    }
    // A line `width` pixels wide: discs stamped along it.
    void Line(float x0, float y0, float x1, float y1, Rgb c, float width) {
        const float len = std::hypot(x1 - x0, y1 - y0);
        // Stamps sit at most half a pixel apart, so the line has no gaps. The minimum of 1 keeps
        // `t` from dividing by zero when both ends meet.
        const int steps = std::max(1, (int)std::ceil(len * 2));
        const float r = width / 2;
        for (int i = 0; i <= steps; ++i) {
            const float t = (float)i / (float)steps, cx = x0 + (x1 - x0) * t, cy = y0 + (y1 - y0) * t;
            for (int y = (int)std::floor(cy - r - 1); y <= (int)std::ceil(cy + r + 1); ++y)
                for (int x = (int)std::floor(cx - r - 1); x <= (int)std::ceil(cx + r + 1); ++x) {
                    const float d = std::hypot((float)x - cx, (float)y - cy);
                    // Full inside the disc, fading to nothing over one pixel at its rim: a width
                    // of 2.2 gives r = 1.1, solid up to 0.6 from the centre and gone at 1.6.
                    const float cover = std::clamp(r + 0.5f - d, 0.0f, 1.0f);
                    if (cover > 0) {
                        // A stamp may hang over the canvas edge, so the read is clamped into the
                        // image; Put still gets the real x and y and drops what lies outside.
                        uint8_t* p = img.at(std::clamp(x, 0, img.width - 1), std::clamp(y, 0, img.height - 1));
                        // Stamps overlap: keep the darkest coverage rather than adding them up.
                        const float have = 1.0f - (float)p[0] / 255.0f;
                        if (cover > have * 0.999f) Put(x, y, c, cover);
                    }
                }
        }
    }
    // Skips missing glyphs just as Text does, so that the measured width matches what is drawn.
    // NextCodepoint moves `i` on, which is why the loop has no step of its own.
    float TextWidth(const std::string& s) const {
        float w = 0;
        for (size_t i = 0; font && i < s.size();)
            if (const Font::Glyph* g = font->glyph(NextCodepoint(s, i))) w += g->advance;
        return w;
    }
    // Text with its baseline at y; `align` 0 left, 0.5 centred, 1 right.
    void Text(const std::string& s, float x, float y, Rgb c, float align = 0) {
        if (!font) return;
        const Image2D& atlas = *font->atlas();
        // Alignment shifts the start left by a share of the width: text 50 wide, right-aligned at
        // 62, starts at 12.
        float pen = std::round(x - TextWidth(s) * align);
        for (size_t i = 0; i < s.size();) {
            const Font::Glyph* g = font->glyph(NextCodepoint(s, i));
            if (!g) continue;
            // Widened to whole pixels so that a glyph box with fractional edges is covered
            // entirely; pixels whose centre falls outside the box are skipped below.
            const int gx0 = (int)std::floor(g->x0), gx1 = (int)std::ceil(g->x1);
            const int gy0 = (int)std::floor(g->y0), gy1 = (int)std::ceil(g->y1);
            for (int gy = gy0; gy < gy1; ++gy)
                for (int gx = gx0; gx < gx1; ++gx) {
                    // Where the pixel's centre lies in the glyph box, 0 to 1 each way. The small
                    // minimum avoids dividing by zero for a glyph with no extent.
                    const float fu = (gx + 0.5f - g->x0) / std::max(1e-3f, g->x1 - g->x0);
                    const float fv = (gy + 0.5f - g->y0) / std::max(1e-3f, g->y1 - g->y0);
                    if (fu < 0 || fu > 1 || fv < 0 || fv > 1) continue;
                    // Nearest atlas pixel, without filtering. The clamp matters at the far edge,
                    // where a fraction of 1 could land one past the last column.
                    const int ax = std::clamp((int)((g->u0 + (g->u1 - g->u0) * fu) * atlas.width), 0, atlas.width - 1);
                    const int ay =
                        std::clamp((int)((g->v0 + (g->v1 - g->v0) * fv) * atlas.height), 0, atlas.height - 1);
                    // The atlas's alpha serves as coverage; its colour is ignored and the text
                    // takes `c`.
                    Put((int)pen + gx, (int)std::round(y) + gy, c, atlas.at(ax, ay)[3] / 255.0f);
                }
            pen += g->advance;
        }
    }
};

struct Series {
    std::string name;
    std::function<double(const CampaignRow&)> value;
};

// Tick spacing of 1, 2 or 5 times a power of ten giving about `want` ticks over `range`.
double niceStep(double range, int want) {
    // For a range of 950 and 6 ticks, raw is 158.3 and p is 100; 1 x 100 is too small, so the step
    // is 200.
    const double raw = range / std::max(1, want);
    // The floor of 1e-9 keeps the logarithm finite when the range is zero.
    const double p = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p) return m * p;
    return 10 * p;
}

// Axis labels with at most one decimal once shortened: 12345 becomes 12.3k and 1234567 becomes
// 1.2M, while 9999 is still written out.
std::string shortNum(double v) {
    char buf[32];
    const double a = std::fabs(v);
    if (a >= 1e6)
        std::snprintf(buf, sizeof buf, "%gM", std::round(v / 1e5) / 10);
    else if (a >= 1e4)
        std::snprintf(buf, sizeof buf, "%gk", std::round(v / 1e2) / 10);
    else
        std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// One chart in the box (x0, y0)-(x1, y1) of the canvas: axes, grid, the series and a legend.
void Chart(Canvas& c, int x0, int y0, int x1, int y1, const std::string& title, const std::vector<Series>& series,
           const std::vector<CampaignRow>& rows, bool logScale) {
    // Margins around the plot: value labels on the left, the legend on the right, level labels
    // below and the title above.
    const int left = x0 + 70, right = x1 - 230, bottom = y0 + 40, top = y1 - 34;
    c.Text(title, (float)left, (float)y1 - 20, kInk);
    // Must come before front() and back(), which need at least one row; an empty campaign gets
    // just the title.
    if (rows.empty()) return;
    // Takes the rows to be in rising level order. The span is at least one level, so X never
    // divides by zero for a single row.
    const double lx0 = rows.front().level, lx1 = std::max(rows.back().level, rows.front().level + 1);
    // The linear axis starts at zero and reaches at least 1. The log limits start inside out, so
    // the first positive value replaces both.
    double vmin = logScale ? 1e18 : 0, vmax = logScale ? 0 : 1;
    for (const Series& s : series)
        for (const CampaignRow& r : rows) {
            const double v = s.value(r);
            if (logScale && v <= 0) continue;
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
    if (logScale) {
        // Nothing positive to plot: any valid decade will do for the axis.
        if (vmax <= 0) vmin = 1, vmax = 10;
        // Widened to whole powers of ten, from 1 up: values from 35 to 4200 give an axis from 10
        // to 10000. The top is at least ten times the bottom, so Y has a span to divide by.
        vmin = std::pow(10.0, std::floor(std::log10(std::max(vmin, 1.0))));
        vmax = std::pow(10.0, std::ceil(std::log10(std::max(vmax, vmin * 10))));
    } else {
        // Rounded up to a whole step, so the top grid line closes the plot: 950 has a step of 200
        // and becomes 1000.
        vmax = std::ceil(vmax / niceStep(vmax, 6)) * niceStep(vmax, 6);
    }
    auto X = [&](double level) { return left + (right - left) * (float)((level - lx0) / (lx1 - lx0)); };
    // On the log scale, values below the axis are lifted to vmin, which also keeps zero out of the
    // logarithm.
    auto Y = [&](double v) {
        const double t =
            logScale ? (std::log10(std::max(v, vmin)) - std::log10(vmin)) / (std::log10(vmax) - std::log10(vmin))
                     : (v - vmin) / (vmax - vmin);
        return bottom + (top - bottom) * (float)t;
    };
    // Grid and value labels.
    if (logScale) {
        // The slack in the limit keeps the top line when repeated steps drift slightly above vmax.
        for (double v = vmin; v <= vmax * 1.001; v *= 10) {
            c.Rect(left, (int)Y(v), right, (int)Y(v), kGrid);
            c.Text(shortNum(v), (float)left - 8, Y(v) - 5, kInk, 1);
        }
    } else {
        const double step = niceStep(vmax, 6);
        for (double v = 0; v <= vmax * 1.001; v += step) {
            c.Rect(left, (int)Y(v), right, (int)Y(v), kGrid);
            c.Text(shortNum(v), (float)left - 8, Y(v) - 5, kInk, 1);
        }
    }
    // Levels are whole numbers, so ticks are never closer than one level.
    const double lstep = std::max(1.0, niceStep(lx1 - lx0, 10));
    // Starts at the first multiple of the step inside the range: levels 1 to 50 have a step of 5
    // and ticks at 5, 10 and so on to 50.
    for (double l = std::ceil(lx0 / lstep) * lstep; l <= lx1 + 1e-9; l += lstep) {
        c.Rect((int)X(l), bottom - 4, (int)X(l), bottom, kInk);
        c.Text(shortNum(l), X(l), (float)bottom - 20, kInk, 0.5f);
    }
    c.Text("level", (float)(left + right) / 2, (float)y0 + 2, kInk, 0.5f);
    c.Rect(left, bottom, right, bottom + 1, kInk);
    c.Rect(left - 1, bottom, left, top, kInk);
    // The series, and the legend beside the chart.
    for (size_t i = 0; i < series.size(); ++i) {
        const Rgb col = kPalette[i % (sizeof kPalette / sizeof kPalette[0])];
        for (size_t k = 1; k < rows.size(); ++k) {
            const double a = series[i].value(rows[k - 1]), b = series[i].value(rows[k]);
            // Zero has no place on a log scale, so the curve breaks here rather than falling to
            // the axis.
            if (logScale && (a <= 0 || b <= 0)) continue;
            c.Line(X(rows[k - 1].level), Y(a), X(rows[k].level), Y(b), col, 2.2f);
        }
        // A single row has no pair to join, so each series gets a short dash instead.
        if (rows.size() == 1)
            c.Line(X(rows[0].level) - 2, Y(series[i].value(rows[0])), X(rows[0].level) + 2, Y(series[i].value(rows[0])),
                   col, 4);
        const float ly = (float)top - 10 - 24 * (float)i;
        c.Line((float)right + 16, ly + 5, (float)right + 44, ly + 5, col, 3);
        c.Text(series[i].name, (float)right + 52, ly, kInk);
    }
}
}  // namespace

Image2D DrawEconomyChart(const std::vector<CampaignRow>& rows, const std::string& title) {
    Canvas c(1400, 1000);
    c.font = Font::Load(Application::contentPath + "/fonts/DejaVuSans-Bold.ttf", 15);
    if (!c.font) c.font = Font::Load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 15);
    c.Text(title, 700, 972, kInk, 0.5f);
    auto earned = [](const CampaignRow& r) { return r.earnedLevel + r.earnedOffline + r.earnedMissions; };
    // Running totals, so that a windfall (a mission's reward) does not flatten the rest.
    std::vector<CampaignRow> sums = rows;
    // Each row adds the one before, already summed: 10, 20, 5 become 10, 30, 35. coinsBefore is
    // left alone, as the wallet is a balance and not a flow.
    for (size_t k = 1; k < sums.size(); ++k) {
        CampaignRow& r = sums[k];
        const CampaignRow& p = sums[k - 1];
        r.earnedLevel += p.earnedLevel;
        r.earnedOffline += p.earnedOffline;
        r.earnedMissions += p.earnedMissions;
        r.spentHouses += p.spentHouses;
        r.spentUpgrades += p.spentUpgrades;
        r.spentConstructions += p.spentConstructions;
    }
    Chart(c, 0, 500, 1400, 950, "Coins so far: earned by source and spent by kind (running totals), and the wallet",
          {{"from levels", [](const CampaignRow& r) { return r.earnedLevel; }},
           {"from offline", [](const CampaignRow& r) { return r.earnedOffline; }},
           {"from missions", [](const CampaignRow& r) { return r.earnedMissions; }},
           {"on upgrades", [](const CampaignRow& r) { return r.spentUpgrades; }},
           {"on houses", [](const CampaignRow& r) { return r.spentHouses; }},
           {"on buildings", [](const CampaignRow& r) { return r.spentConstructions; }},
           {"wallet (level start)", [](const CampaignRow& r) { return r.coinsBefore; }}},
          sums, false);
    // Takes the plain rows, not the sums, since a price is compared with what one level or visit
    // brings in.
    Chart(c, 0, 10, 1400, 480, "Next prices against a level's pay (log scale)",
          {{"next house", [](const CampaignRow& r) { return (double)r.priceHouse; }},
           {"house upgrade", [](const CampaignRow& r) { return (double)r.priceHouseUpgrade; }},
           {"hearts upgrade", [](const CampaignRow& r) { return (double)r.priceHp; }},
           {"attack upgrade", [](const CampaignRow& r) { return (double)r.priceAttack; }},
           {"earnings upgrade", [](const CampaignRow& r) { return (double)r.priceOffline; }},
           {"construction", [](const CampaignRow& r) { return (double)r.priceConstruction; }},
           {"a level's pay", [](const CampaignRow& r) { return r.earnedLevel; }},
           {"a visit's income", earned}},
          rows, true);
    // A member of a local is not moved on return by itself; without the move the whole picture
    // would be copied.
    return std::move(c.img);
}

// Returns false at the first failure with the reason in `problem`, which is untouched on success.
// A failed picture leaves the finished CSV in place.
bool WriteEconomyReport(const std::string& dir, const std::vector<CampaignRow>& rows, const std::string& policy,
                        double daysPerLevel, std::string& problem) {
    std::error_code ec;
    // The error code form does not throw on failure, and its result is not looked at: a folder
    // that could not be made shows up when the CSV fails to open.
    std::filesystem::create_directories(dir, ec);
    const std::string csv = dir + "/economy.csv", png = dir + "/economy.png";
    std::ofstream out(csv, std::ios::trunc);
    if (!out) {
        problem = "cannot write " + csv;
        return false;
    }
    out << kEconomyColumns << "\n";
    for (const CampaignRow& r : rows) out << csvRow(r) << "\n";
    out.close();
    // Rows may sit in the stream's buffer until close, so a full disk may only show here.
    if (!out) {
        problem = "cannot write " + csv;
        return false;
    }
    char title[160];
    // Cut to fit the buffer if the policy's name is very long.
    std::snprintf(title, sizeof title, "Economy over %zu levels (policy %s, %s days between visits)", rows.size(),
                  policy.c_str(), num(daysPerLevel).c_str());
    if (!WritePNG(png, DrawEconomyChart(rows, title))) {
        problem = "cannot write " + png;
        return false;
    }
    return true;
}
