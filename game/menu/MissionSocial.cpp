/*
 * Runs the social row as a small state machine on the saved "missions4" value: 1 is Instagram, 2
 * is YouTube, and any other value hides the row. Follow stores the visit and opens the link, and
 * after a second FollowCor offers the reward. Claim pays, moves the stage on and calls Refresh,
 * which sets up the next link or hides the row. Icons are drawn in code when the scene supplies
 * none.
 */
#include "game/menu/MissionSocial.h"

#include <cmath>

#include "engine/assets/fields.h"
#include "engine/core/browser.h"
#include "engine/core/scene.h"
#include "engine/haptics/haptics.h"
#include "engine/prefs/prefs.h"
#include "engine/render/image.h"
#include "engine/ui/ui.h"
#include "game/menu/Mission.h"

GF_COMPONENT(MissionSocial);
GF_FIELDS(MissionSocial, socialIcons, valueTxt, buttonReward, socialImg, instagramLink, youtubeLink);
GF_OPERATION(MissionSocial, Refresh);
GF_OPERATION(MissionSocial, Follow);
GF_OPERATION(MissionSocial, Claim);

namespace {
const Color kYellow{1, 0.9f, 0, 1};
const Color kGreen{0, 1, 0, 1};

// Our own two badges: a camera in a rounded square, and a play triangle on a wide red
// rounded rectangle; drawn with soft edges at 96 px.
std::shared_ptr<Sprite> DrawIcon(int which) {
    const int n = 96;
    auto img = std::make_shared<Image2D>(n, n);
    // Signed distance in pixels from a point to the edge of a rounded rectangle with centre (cx,
    // cy), half sizes hx and hy and corner radius r: negative inside, zero on the edge, positive
    // outside. For the 44 by 44 square with radius 22, the centre gives -22 - 22 = -44.
    auto roundRect = [](float px, float py, float cx, float cy, float hx, float hy, float r) {
        float qx = std::fabs(px - cx) - hx + r, qy = std::fabs(py - cy) - hy + r;
        float mx = std::fmax(qx, 0.0f), my = std::fmax(qy, 0.0f);
        return std::sqrt(mx * mx + my * my) + std::fmin(std::fmax(qx, qy), 0.0f) - r;
    };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Samples the middle of the pixel. Columns 47 and 48 then lie at 47.5 and 48.5, evenly
            // on both sides of the centre at 48.
            float px = (float)x + 0.5f, py = (float)y + 0.5f;
            Color c{0, 0, 0, 0};
            // Lays a colour over what is already there, so later calls end up on top. Coverage
            // fades across one pixel at the edge: a distance of -0.5 gives 1, 0 gives one half and
            // 0.5 gives 0. Alpha keeps the larger of the old and new values, so painting over the
            // badge can't thin it.
            auto paint = [&](float d, Color col) {
                float a = Mathf::Clamp01(0.5f - d);
                c = {c.r + (col.r - c.r) * a, c.g + (col.g - c.g) * a, c.b + (col.b - c.b) * a,
                     std::fmax(c.a, a * col.a)};
            };
            if (which == 0) {
                // Purple to orange from the bottom-left corner, a white camera outline on top.
                float t = Mathf::Clamp01((px + (96 - py)) / 192.0f);
                Color bg{0.52f + 0.45f * t, 0.2f + 0.35f * t, 0.75f - 0.55f * t, 1};
                paint(roundRect(px, py, 48, 48, 44, 44, 22), bg);
                // Taking the absolute distance and subtracting 3.5 turns a filled shape into a
                // band 7 pixels wide along its edge. The lens below uses the same step on a circle
                // of radius 11, giving a ring from 7.5 to 14.5.
                float ring = std::fabs(roundRect(px, py, 48, 48, 28, 28, 12)) - 3.5f;
                paint(ring, {1, 1, 1, 1});
                float lens = std::fabs(std::sqrt((px - 48) * (px - 48) + (py - 48) * (py - 48)) - 11) - 3.5f;
                paint(lens, {1, 1, 1, 1});
                paint(std::sqrt((px - 66) * (px - 66) + (py - 66) * (py - 66)) - 3.5f, {1, 1, 1, 1});
            } else {
                paint(roundRect(px, py, 48, 48, 44, 31, 16), {0.9f, 0.12f, 0.1f, 1});
                // Play triangle pointing right.
                float ax = 38, ay = 34, bx = 38, by = 62, tx = 64, ty = 48;
                auto edge = [](float x0, float y0, float x1, float y1, float qx, float qy) {
                    float ex = x1 - x0, ey = y1 - y0, len = std::sqrt(ex * ex + ey * ey);
                    return ((qx - x0) * ey - (qy - y0) * ex) / len;
                };
                float d = std::fmax(std::fmax(edge(ax, ay, bx, by, px, py), edge(bx, by, tx, ty, px, py)),
                                    edge(tx, ty, ax, ay, px, py));
                paint(d, {1, 1, 1, 1});
            }
            uint8_t* p = img->at(x, y);
            // The channels stay within 0 to 1, so the product fits a byte; the cast drops the
            // fraction, and 0.5 becomes 127.
            p[0] = (uint8_t)(c.r * 255);
            p[1] = (uint8_t)(c.g * 255);
            p[2] = (uint8_t)(c.b * 255);
            p[3] = (uint8_t)(c.a * 255);
        }
    auto sp = std::make_shared<Sprite>();
    sp->name = which == 0 ? "social_camera" : "social_play";
    sp->texture = img;
    return sp;
}
}  // namespace

void MissionSocial::Awake() {
    if (socialIcons.empty()) {
        // Drawn on first need and kept for the whole run, so rows without icons of their own share
        // the same two sprites.
        static std::vector<std::shared_ptr<Sprite>> drawn = {DrawIcon(0), DrawIcon(1)};
        socialIcons = drawn;
    }
}

void MissionSocial::Refresh() {
    // Back to the unclaimed look first, because after a claim the row is still green with its
    // button showing.
    if (valueTxt) valueTxt->color = kYellow;
    if (buttonReward) buttonReward->SetActive(false);
    int s = PlayerPrefs::GetInt("missions4", 1);
    const char* key;
    size_t icon;
    if (s == 1) {
        key = "instagram";
        icon = 0;
    } else if (s == 2) {
        key = "youtube";
        icon = 1;
    } else {
        // Leaves here because key and icon have no value at this stage.
        gameObject()->SetActive(false);
        return;
    }
    if (socialImg && icon < socialIcons.size()) socialImg->sprite = socialIcons[icon];
    if (PlayerPrefs::GetInt(key) == 1) {
        if (valueTxt) valueTxt->color = kGreen;
        if (buttonReward) buttonReward->SetActive(true);
    }
}

void MissionSocial::Follow() {
    int s = PlayerPrefs::GetInt("missions4", 1);
    if (s == 2) {
        // Stored at the press, before the page opens, so Refresh can still offer the reward if the
        // menu is left before FollowCor finishes.
        PlayerPrefs::SetInt("youtube", 1);
        Browser::Open(youtubeLink);
    } else if (s == 1) {
        PlayerPrefs::SetInt("instagram", 1);
        Browser::Open(instagramLink);
    }
    StartCoroutine(FollowCor());
}

Routine MissionSocial::FollowCor() {
    co_await WaitForSeconds{1.0f};
    if (valueTxt) valueTxt->color = kGreen;
    if (buttonReward) buttonReward->SetActive(true);
}

void MissionSocial::Claim() {
    float balance = PlayerPrefs::GetFloat("coins") + 1000;
    PlayerPrefs::SetFloat("coins", balance);
    // The stage has to move before Refresh reads it: 1 becomes 2 and shows YouTube, 2 becomes 3
    // and hides the row.
    PlayerPrefs::SetInt("missions4", PlayerPrefs::GetInt("missions4", 1) + 1);
    Haptics::MediumImpact();
    MissionPaid(*gameObject()->scene(), balance);
    Refresh();
}
