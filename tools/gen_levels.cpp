// Writes the action levels, in play order, into content/levels/01.json ... and the level list
// of the two level scenes (scenes/GAME.json and scenes/GAME_HARD.json).
//
// A level is a district laid out along +z from the start at the origin: streets lined with
// buildings, plazas where the titans walk, chasms over a kill zone that the hook carries the
// character across, walls to run up, decks on ramps, loose crates, and on the one titan-free
// level an end volume. Titan levels are won by killing every titan; they have no end volume.
// Levels past the list replay templates 5 onward, and titans are swapped for female and angry
// ones by the level manager from level 5 on, so every template from 5 on only places males.
//
// Usage: gen_levels [content folder]   (default: the source tree's content/)
// The output is checked in; run again after changing this file.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/gen_course.h"

using gen::Comp;
using gen::Hex;
using gen::json;
using gen::Obj;
using gen::Pretty;
using gen::R;
using gen::V;
using gen::Write;

namespace {

struct Palette {
    Color ground, street, wall[5], roof[3], deck, ramp, runWall, stone, water, fog, sky, amb;
    Vector3 sun;  // Euler angles of the sun
    float sunIntensity;
};

const Palette kDay{
    {0.36f, 0.6f, 0.3f},
    {0.62f, 0.6f, 0.56f},
    {{0.98f, 0.55f, 0.3f}, {0.95f, 0.78f, 0.3f}, {0.92f, 0.45f, 0.55f}, {0.35f, 0.72f, 0.76f}, {0.68f, 0.52f, 0.9f}},
    {{0.8f, 0.25f, 0.22f}, {0.3f, 0.42f, 0.75f}, {0.45f, 0.3f, 0.25f}},
    {0.86f, 0.55f, 0.3f},
    {0.95f, 0.45f, 0.33f},
    {0.22f, 0.62f, 0.7f},
    {0.86f, 0.84f, 0.78f},
    {0.16f, 0.36f, 0.62f},
    {0.55f, 0.8f, 0.98f},
    {0.62f, 0.7f, 0.85f},
    {0.42f, 0.4f, 0.36f},
    {50, -30, 0},
    0.95f};
const Palette kDusk{
    {0.45f, 0.5f, 0.28f},
    {0.55f, 0.5f, 0.5f},
    {{0.9f, 0.5f, 0.4f}, {0.85f, 0.65f, 0.35f}, {0.75f, 0.4f, 0.55f}, {0.4f, 0.55f, 0.7f}, {0.6f, 0.45f, 0.7f}},
    {{0.55f, 0.2f, 0.25f}, {0.25f, 0.3f, 0.55f}, {0.35f, 0.25f, 0.25f}},
    {0.8f, 0.5f, 0.35f},
    {0.9f, 0.4f, 0.35f},
    {0.55f, 0.4f, 0.75f},
    {0.8f, 0.75f, 0.72f},
    {0.2f, 0.25f, 0.45f},
    {0.98f, 0.66f, 0.5f},
    {0.85f, 0.6f, 0.55f},
    {0.4f, 0.32f, 0.35f},
    {20, -60, 0},
    0.85f};
const Palette kSnow{
    {0.58f, 0.64f, 0.74f},
    {0.5f, 0.53f, 0.6f},
    {{0.55f, 0.65f, 0.8f}, {0.85f, 0.5f, 0.4f}, {0.7f, 0.75f, 0.6f}, {0.9f, 0.8f, 0.55f}, {0.5f, 0.55f, 0.65f}},
    {{0.35f, 0.4f, 0.5f}, {0.6f, 0.25f, 0.2f}, {0.3f, 0.3f, 0.35f}},
    {0.7f, 0.72f, 0.78f},
    {0.55f, 0.6f, 0.75f},
    {0.4f, 0.6f, 0.78f},
    {0.75f, 0.78f, 0.82f},
    {0.3f, 0.45f, 0.6f},
    {0.78f, 0.84f, 0.92f},
    {0.75f, 0.8f, 0.9f},
    {0.5f, 0.5f, 0.55f},
    {40, 20, 0},
    0.9f};
const Palette kDesert{
    {0.74f, 0.56f, 0.34f},
    {0.6f, 0.45f, 0.34f},
    {{0.9f, 0.75f, 0.5f}, {0.8f, 0.55f, 0.35f}, {0.95f, 0.85f, 0.65f}, {0.6f, 0.7f, 0.65f}, {0.85f, 0.6f, 0.45f}},
    {{0.6f, 0.35f, 0.2f}, {0.35f, 0.5f, 0.5f}, {0.7f, 0.5f, 0.3f}},
    {0.75f, 0.5f, 0.3f},
    {0.85f, 0.45f, 0.3f},
    {0.45f, 0.65f, 0.6f},
    {0.9f, 0.82f, 0.68f},
    {0.2f, 0.5f, 0.55f},
    {0.95f, 0.85f, 0.65f},
    {0.8f, 0.75f, 0.65f},
    {0.5f, 0.42f, 0.32f},
    {60, 40, 0},
    1.0f};

// One titan placed in a level: where it stands, which way it faces, which kind.
struct TitanSpot {
    float x, z, yaw;
    const char* kind = "male";
};

// The district's ground reaches this far either side of the course; only chasms cut it.
constexpr float kW = 95;

class LevelBuilder {
public:
    LevelBuilder(const std::string& name, const Palette& p) : name_(name), p_(p) {}

    float z = 0;  // where the next section starts

    // The start: a street of `len` with the out-of-bounds wall just behind the character.
    void Start(float len) {
        groundSlab("StartGround", -kW, kW, -30, len);
        streetStripe(-30, len);
        sideBuildings(-20, len, 14);
        json bug = trigger("OutOfBounds", {0, 5, -26}, {kW * 2, 40, 4});
        bug["components"].push_back(Comp("BugZone"));
        extra_.push_back(bug);
        z = len;
    }

    // A street: narrower ground with buildings along both sides to run up and hook.
    void Street(float len, float halfWidth = 12) {
        groundSlab("Street", -kW, kW, z, z + len);
        streetStripe(z, z + len);
        sideBuildings(z, z + len, halfWidth + 2);
        z += len;
    }

    // A plaza: wide open ground for titans, ringed at its sides by tall buildings that turn
    // the titans back in. A titan's probe rays start 15 units up and climb gently over its
    // 30-unit reach, so what it should see stands well above that and on the ground layer:
    // the side buildings are at least 26 tall and close ranks, and a tower stands at each
    // corner. The fence that turns a titan about stands behind them, the last resort.
    void Plaza(float len, float halfWidth, const std::vector<TitanSpot>& titans) {
        groundSlab("Plaza", -kW, kW, z, z + len);
        streetStripe(z, z + len);
        float deepest = 0;
        for (float bz = z + 4; bz < z + len - 6; bz += 18) {
            for (int side = -1; side <= 1; side += 2) {
                float w = 10 + (float)(n_ % 3) * 3, h = 26 + (float)((n_ * 7) % 4) * 6;
                building({(float)side * (halfWidth + w / 2 + 1), 0, bz + 7}, {w, h, 14});
                deepest = std::max(deepest, w);
            }
        }
        // Corner towers leave the running line open but stand where a titan walking down the
        // plaza meets the end.
        for (float cz : {z + 6, z + len - 6})
            for (int side = -1; side <= 1; side += 2)
                building({(float)side * halfWidth * 0.62f, 0, cz}, {halfWidth * 0.5f, 34, 8});
        for (const TitanSpot& t : titans) titan(t, z);
        fence(-halfWidth - deepest - 2, halfWidth + deepest + 2, z, z + len);
        // Hook points in the open: lamp columns the rope can swing from.
        for (float pz = z + 20; pz < z + len - 10; pz += 40) {
            column({-halfWidth * 0.55f, 0, pz}, 16);
            column({halfWidth * 0.55f, 0, pz + 20}, 16);
        }
        z += len;
    }

    // A chasm across the course over a kill zone. Columns on the far side, either side of the
    // running line, are what the rope carries the character over by.
    void Chasm(float gap, bool bridge = false) {
        const float z0 = z, z1 = z + gap;
        // The kill zone reaches in under the ground on both sides: a fall carried past the far
        // edge ends here too, not under the next section.
        json kill = trigger("Chasm", {0, -14, (z0 + z1) / 2}, {kW * 2 + 40, 16, gap + 40});
        kill["components"].push_back(Comp("Killzone"));
        extra_.push_back(kill);
        // Water far down, a dark band to read the gap by.
        C_.Block("Water" + id(), {0, -16, (z0 + z1) / 2}, {kW * 2 + 40, 1, gap + 2}, p_.water);
        C_.kids.back()["layer"] = "Default";
        // Lips of the edges, in a dark colour that reads from afar.
        C_.Block("Edge" + id(), {0, -0.2f, z0 - 0.5f}, {kW * 2, 0.6f, 1}, p_.roof[0]);
        C_.Block("Edge" + id(), {0, -0.2f, z1 + 0.5f}, {kW * 2, 0.6f, 1}, p_.roof[0]);
        if (bridge) C_.Block("Bridge" + id(), {0, -0.4f, (z0 + z1) / 2}, {4, 0.8f, gap + 2}, p_.deck);
        z = z1;
        // A colonnade on the far side, on the next section's ground.
        for (float x = -kW + 11; x <= kW - 10; x += 14) column({x + 4, 0, z1 + 7}, 12);
    }

    // A ramp up to a raised deck that ends in a drop back to the street.
    void Deck(float len, float height, float halfWidth = 8) {
        const float slope = 16 * Mathf::Deg2Rad;
        const float rampLen = height / std::tan(slope);
        groundSlab("UnderDeck", -kW, kW, z, z + rampLen + len + 14);
        float mid = z + rampLen / 2;
        C_.Block("Ramp" + id(), {0, height / 2 - 0.25f, mid},
                 {halfWidth * 2 - 2, 0.5f, rampLen / std::cos(slope) + 0.6f}, p_.ramp, {-16, 0, 0});
        C_.Block("Deck" + id(), {0, height - 0.5f, z + rampLen + len / 2}, {halfWidth * 2, 1, len}, p_.deck);
        sideBuildings(z, z + rampLen + len + 14, halfWidth + 6);
        z += rampLen + len + 14;
    }

    // A tall wall straight across the street: the character runs up it onto a roof deck,
    // and drops off the far end.
    void WallUp(float height, float roofLen, float halfWidth = 10) {
        groundSlab("WallStreet", -kW, kW, z, z + 8 + roofLen + 14);
        C_.Block("RunWall" + id(), {0, height / 2, z + 8}, {halfWidth * 2, height, 0.6f}, p_.runWall);
        C_.Block("RoofDeck" + id(), {0, height + 0.5f, z + 8 + 0.3f + roofLen / 2}, {halfWidth * 2, 1, roofLen},
                 p_.deck);
        sideBuildings(z, z + 8 + roofLen + 14, halfWidth + 6);
        z += 8 + roofLen + 14;
    }

    // Walls along the sides of a street, upright and leaning, to run along.
    void SideWalls(float len, float halfWidth = 10) {
        groundSlab("WallAlley", -kW, kW, z, z + len);
        streetStripe(z, z + len);
        C_.Block("SideWallR" + id(), {halfWidth, 5, z + len / 2}, {0.6f, 10, len - 6}, p_.runWall);
        C_.Block("SideWallL" + id(), {-halfWidth, 5, z + len / 2}, {0.6f, 10, len - 6}, p_.wall[4], {0, 0, 15});
        sideBuildings(z, z + len, halfWidth + 6);
        z += len;
    }

    // Loose crates along the way: light bodies the hook drags.
    void Crates(float zFrom, float zTo, int count) {
        const Color wood{0.72f, 0.48f, 0.24f};
        for (int i = 0; i < count; ++i) {
            float t = count > 1 ? (float)i / (float)(count - 1) : 0.5f;
            float x = (i % 2 ? -1.0f : 1.0f) * (4.5f + (float)(i % 3));
            C_.Crate("Crate" + id(), {x, 0, zFrom + (zTo - zFrom) * t}, 1.6f, wood);
        }
    }

    // The end volume over the last stretch of ground, with a gate over the street.
    void EndZone(float len) {
        groundSlab("EndGround", -kW, kW, z, z + len);
        C_.Block("GateL" + id(), {-9, 6, z + len / 2}, {1.4f, 12, 1.4f}, p_.stone, {}, true);
        C_.Block("GateR" + id(), {9, 6, z + len / 2}, {1.4f, 12, 1.4f}, p_.stone, {}, true);
        C_.Block("GateTop" + id(), {0, 12.5f, z + len / 2}, {20, 1.2f, 1.6f}, p_.roof[0]);
        json end = trigger("EndZone", {0, 3, z + len / 2 + 4}, {18, 6, len - 8});
        end["components"].push_back(Comp("End"));
        extra_.push_back(end);
        sideBuildings(z, z + len, 16);
        z += len;
    }

    // The kill options of the level manager this level asks for.
    void Settings(bool sliceable, bool face) {
        sliceable_ = sliceable;
        face_ = face;
    }

    // A titan placed switched off: the level counts no titans from it (the progress bar drops
    // switched-off titans), so the level is won through its end volume.
    void SleepingTitan(float x, float zAt, float yaw) {
        json o = Obj("SleepingTitan");
        o["template"] = "prefabs/titan_male.json";
        o["active"] = false;
        o["transform"] = {{"position", V(x, 0, zAt)}, {"rotation", V(0, yaw, 0)}};
        extra_.push_back(o);
    }

    json Build() {
        // Ground on past the last section, so that a run carried beyond it does not drop off
        // the world at once; but short, with a kill zone just under its far edge, so that a
        // character past the end of the level fails within a few seconds instead of running on.
        const float apron = 36;
        groundSlab("Apron", -kW, kW, z, z + apron);
        json beyond = trigger("Beyond", {0, -9, z + apron + 40}, {kW * 2 + 200, 10, 80});
        beyond["components"].push_back(Comp("Killzone"));
        extra_.push_back(beyond);
        // Far below everything: the void that a character falling off the district ends in.
        json voidZone = trigger("Void", {0, -40, (z + 30) / 2}, {kW * 2 + 200, 6, z + 260});
        voidZone["components"].push_back(Comp("Killzone"));
        extra_.push_back(voidZone);

        json sun = Obj("Sun");
        sun["transform"] = {{"rotation", V(p_.sun.x, p_.sun.y, p_.sun.z)}};
        sun["components"] = json::array({{{"type", "Light"}, {"color", "#FFF6E8"}, {"intensity", p_.sunIntensity}}});
        json env = Obj("Environment");
        env["components"] = json::array({{{"type", "RenderSettings"},
                                          {"ambientSkyColor", Hex(p_.sky)},
                                          {"ambientGroundColor", Hex(p_.amb)},
                                          {"fog", true},
                                          {"fogColor", Hex(p_.fog)},
                                          {"fogStartDistance", 60},
                                          {"fogEndDistance", 260}}});
        json root = Obj(name_);
        if (sliceable_ || face_)
            root["components"] = json::array({{{"type", "LevelSettings"}, {"sliceable", sliceable_}, {"face", face_}}});
        json all = json::array({sun, env});
        for (auto& o : C_.kids) all.push_back(o);
        for (auto& o : extra_) all.push_back(o);
        root["children"] = all;
        return root;
    }

private:
    std::string name_;
    Palette p_;
    gen::Course C_;
    json extra_ = json::array();
    int n_ = 0, titans_ = 0;
    bool sliceable_ = false, face_ = false;

    std::string id() { return std::to_string(++n_); }

    void groundSlab(const char* what, float x0, float x1, float z0, float z1) {
        C_.Block(what + id(), {(x0 + x1) / 2, -1, (z0 + z1) / 2}, {x1 - x0, 2, z1 - z0}, p_.ground);
    }
    void streetStripe(float z0, float z1) {
        C_.Block("Path" + id(), {0, 0.01f, (z0 + z1) / 2}, {3, 0.02f, z1 - z0}, p_.street);
        // The stripe is paint: no collider, so it never counts as a step.
        json& o = C_.kids.back();
        o["components"] = json::array({o["components"][0]});
    }
    void building(Vector3 base, Vector3 size) {
        C_.Building("Building" + id(), base, size, p_.wall[n_ % 5], p_.roof[n_ % 3]);
    }
    void sideBuildings(float z0, float z1, float innerX) {
        for (float bz = z0 + 4; bz < z1 - 4; bz += 18) {
            for (int side = -1; side <= 1; side += 2) {
                float w = 8 + (float)(n_ % 3) * 2, h = 14 + (float)((n_ * 5) % 4) * 5;
                float d = std::min(14.0f, z1 - bz);
                building({(float)side * (innerX + w / 2), 0, bz + d / 2}, {w, h, d});
            }
        }
    }
    // A hook column is not ground: the character swung onto it drops at its foot instead of
    // running up it and leaving the top at an odd angle.
    // An unseen fence round a plaza that only titans heed: their probes meet it and turn them
    // back, so that they stay over solid ground. A trigger on the "Wrap" layer: the character
    // runs through it, and neither its ground rays nor the rope see that layer.
    void fence(float x0, float x1, float z0, float z1) {
        auto wall = [&](Vector3 at, Vector3 size) {
            json o = trigger("TitanFence", at, size);
            o["layer"] = "Wrap";
            extra_.push_back(o);
        };
        const float h = 60, t = 2;
        wall({x0, h / 2, (z0 + z1) / 2}, {t, h, z1 - z0});
        wall({x1, h / 2, (z0 + z1) / 2}, {t, h, z1 - z0});
        wall({(x0 + x1) / 2, h / 2, z0}, {x1 - x0, h, t});
        wall({(x0 + x1) / 2, h / 2, z1}, {x1 - x0, h, t});
    }
    void column(Vector3 base, float height) {
        C_.Pillar("Column" + id(), base, 0.9f, height, p_.stone);
        C_.kids.back()["layer"] = "Default";
    }
    json trigger(const std::string& name, Vector3 at, Vector3 size) {
        json o = Obj(name);
        o["transform"] = {{"position", V(at.x, at.y, at.z)}};
        o["components"] =
            json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", V(size.x, size.y, size.z)}}});
        return o;
    }
    void titan(const TitanSpot& t, float zBase) {
        json o = Obj("Titan" + std::to_string(++titans_));
        o["template"] = std::string("prefabs/titan_") + t.kind + ".json";
        o["transform"] = {{"position", V(t.x, 0, zBase + t.z)}, {"rotation", V(0, t.yaw, 0)}};
        extra_.push_back(o);
    }
};

using Levels = std::vector<std::pair<std::string, json>>;

// The levels in play order. Plaza titan positions are relative to the plaza's start.
Levels AllLevels() {
    Levels out;
    auto add = [&](LevelBuilder& b) {
        char file[32];
        std::snprintf(file, sizeof file, "%02d.json", (int)out.size() + 1);
        out.push_back({file, b.Build()});
    };
    {  // 1: one titan straight ahead, nothing in the way.
        LevelBuilder b("Level01", kDay);
        b.Start(40);
        b.Plaza(110, 40, {{0, 70, 180}});
        add(b);
    }
    {  // 2: one titan off to the side, a crate or two to pull for fun.
        LevelBuilder b("Level02", kDay);
        b.Start(30);
        b.Street(40);
        b.Crates(35, 65, 3);
        b.Plaza(120, 40, {{-14, 70, 120}});
        add(b);
    }
    {  // 3: two titans, a low deck on the way.
        LevelBuilder b("Level03", kDay);
        b.Start(30);
        b.Deck(30, 3);
        b.Plaza(150, 45, {{12, 50, 200}, {-16, 110, 160}});
        add(b);
    }
    {  // 4: the first chasm, with a bridge to run over or columns to swing from.
        LevelBuilder b("Level04", kDusk);
        b.Start(30);
        b.Plaza(100, 40, {{-10, 60, 150}});
        b.Chasm(10, true);
        b.Plaza(110, 40, {{14, 60, 210}});
        add(b);
    }
    {  // 5: walls to run up, three titans. Replayed from here on when the list runs out.
        LevelBuilder b("Level05", kDay);
        b.Start(30);
        b.WallUp(8, 24);
        b.Plaza(160, 45, {{-15, 50, 180}, {18, 90, 200}, {-5, 135, 170}});
        add(b);
    }
    {  // 6: no titans at all: a run through the district to the end gate.
        LevelBuilder b("Level06", kDesert);
        b.Start(30);
        b.SideWalls(50);
        b.Deck(30, 4);
        b.Chasm(9);
        b.Street(40);
        b.WallUp(10, 26);
        b.SleepingTitan(-20, 150, 90);
        b.EndZone(40);
        add(b);
    }
    {  // 7: a chasm with no bridge, two titans beyond it.
        LevelBuilder b("Level07", kDay);
        b.Start(30);
        b.Street(40);
        b.Chasm(12);
        b.Plaza(150, 45, {{10, 55, 180}, {-18, 110, 150}});
        add(b);
    }
    {  // 8: sliced titans.
        LevelBuilder b("Level08", kSnow);
        b.Settings(true, false);
        b.Start(30);
        b.Plaza(120, 45, {{-12, 55, 170}, {16, 95, 200}});
        b.Street(30);
        b.Plaza(100, 45, {{0, 60, 180}});
        add(b);
    }
    {  // 9: the citizen level: titans on both sides of a long street.
        LevelBuilder b("Level09", kDusk);
        b.Start(30);
        b.Plaza(130, 50, {{-20, 50, 120}, {20, 100, 240}});
        b.Chasm(10, true);
        b.Plaza(120, 50, {{0, 70, 180}, {-22, 100, 150}});
        add(b);
    }
    {  // 10: the titan stays under the character's feet: face kills.
        LevelBuilder b("Level10", kDay);
        b.Settings(false, true);
        b.Start(30);
        b.SideWalls(40);
        b.Plaza(160, 45, {{-14, 50, 170}, {14, 100, 190}, {0, 140, 180}});
        add(b);
    }
    {  // 11: crates in the street and a deck, four titans.
        LevelBuilder b("Level11", kDesert);
        b.Start(30);
        b.Street(40);
        b.Crates(40, 70, 4);
        b.Plaza(120, 50, {{-18, 45, 150}, {18, 85, 210}});
        b.Deck(20, 4);
        b.Plaza(120, 50, {{-10, 50, 180}, {16, 95, 170}});
        add(b);
    }
    {  // 12: two chasms.
        LevelBuilder b("Level12", kSnow);
        b.Start(30);
        b.Chasm(10);
        b.Plaza(110, 45, {{8, 60, 180}, {-16, 90, 150}});
        b.Chasm(12);
        b.Plaza(110, 45, {{-6, 60, 190}, {18, 90, 200}});
        add(b);
    }
    {  // 13: a big square, five titans.
        LevelBuilder b("Level13", kDay);
        b.Start(30);
        b.WallUp(8, 20);
        b.Plaza(220, 55, {{-20, 50, 150}, {20, 80, 210}, {0, 120, 180}, {-24, 160, 120}, {22, 190, 240}});
        add(b);
    }
    {  // 14: walls and a chasm before the titans.
        LevelBuilder b("Level14", kDusk);
        b.Start(30);
        b.SideWalls(40);
        b.Chasm(11);
        b.Plaza(140, 45, {{-12, 50, 170}, {14, 90, 200}, {-4, 125, 180}});
        add(b);
    }
    {  // 15: sliced again, titans spread over three plazas.
        LevelBuilder b("Level15", kDesert);
        b.Settings(true, false);
        b.Start(30);
        b.Plaza(100, 45, {{10, 55, 190}});
        b.Street(30);
        b.Plaza(100, 45, {{-14, 50, 160}, {16, 80, 200}});
        b.Street(30);
        b.Plaza(100, 45, {{0, 60, 180}});
        add(b);
    }
    {  // 16: decks and walls, four titans.
        LevelBuilder b("Level16", kSnow);
        b.Start(30);
        b.Deck(24, 5);
        b.WallUp(9, 22);
        b.Plaza(180, 50, {{-16, 50, 170}, {18, 85, 200}, {-20, 125, 150}, {14, 160, 190}});
        add(b);
    }
    {  // 17: the long way: chasm, street, chasm.
        LevelBuilder b("Level17", kDay);
        b.Start(30);
        b.Plaza(90, 45, {{0, 55, 180}});
        b.Chasm(12);
        b.Street(30);
        b.Crates(b.z - 25, b.z - 5, 2);
        b.Chasm(12);
        b.Plaza(130, 50, {{-16, 50, 170}, {18, 90, 200}, {0, 115, 180}});
        add(b);
    }
    {  // 18: face kills on a wide square.
        LevelBuilder b("Level18", kDusk);
        b.Settings(false, true);
        b.Start(30);
        b.Plaza(200, 60, {{-22, 45, 150}, {22, 75, 210}, {-10, 110, 180}, {24, 145, 240}, {-20, 175, 130}});
        add(b);
    }
    {  // 19: everything: walls, deck, chasm, two squares.
        LevelBuilder b("Level19", kDesert);
        b.Start(30);
        b.SideWalls(36);
        b.Plaza(120, 50, {{-18, 50, 160}, {16, 85, 200}});
        b.Chasm(12);
        b.Deck(20, 4);
        b.Plaza(140, 50, {{0, 50, 180}, {-20, 90, 150}, {20, 120, 210}});
        add(b);
    }
    {  // 20: the big one.
        LevelBuilder b("Level20", kSnow);
        b.Start(30);
        b.WallUp(10, 24);
        b.Plaza(130, 55, {{-20, 45, 160}, {20, 80, 200}, {0, 110, 180}});
        b.Chasm(12);
        b.Plaza(150, 55, {{-22, 50, 150}, {22, 85, 210}, {-8, 120, 180}, {16, 140, 190}});
        add(b);
    }
    {  // 21: sliced, a corridor of titans.
        LevelBuilder b("Level21", kDay);
        b.Settings(true, false);
        b.Start(30);
        b.Street(30);
        b.Plaza(240, 45, {{-14, 40, 180}, {14, 80, 180}, {-14, 120, 180}, {14, 160, 180}, {0, 205, 180}});
        add(b);
    }
    {  // 22: two chasms and the walls, five titans.
        LevelBuilder b("Level22", kDusk);
        b.Start(30);
        b.Chasm(10);
        b.SideWalls(36);
        b.Plaza(130, 50, {{-16, 50, 170}, {18, 95, 200}});
        b.Chasm(12);
        b.Plaza(150, 50, {{0, 45, 180}, {-20, 90, 150}, {20, 125, 210}});
        add(b);
    }
    return out;
}

// The scenes are written by hand: only their level list is replaced, in place.
bool WriteLevelList(const std::string& scene, const Levels& levels) {
    std::string path = gen::root + "/scenes/" + scene + ".json";
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    const std::string key = "\"levels\": [";
    size_t at = text.find(key);
    size_t end = at == std::string::npos ? at : text.find(']', at);
    if (!in || end == std::string::npos) {
        std::fprintf(stderr, "%s: no level list to replace\n", path.c_str());
        return false;
    }
    std::string list = key;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) list += i % 6 == 0 ? ",\n        " : ", ";
        if (i == 0) list += "\n        ";
        list += "\"levels/" + levels[i].first + "\"";
    }
    list += " ";
    text.replace(at, end - at, list);
    return Write("scenes/" + scene + ".json", text);
}

}  // namespace

int main(int argc, char** argv) {
    gen::root = argc > 1 ? argv[1] : std::string(GF_SOURCE_DIR) + "/content";
    Levels levels = AllLevels();
    bool ok = true;
    for (auto& l : levels) ok &= Write("levels/" + l.first, Pretty(l.second));
    ok &= WriteLevelList("GAME", levels);
    ok &= WriteLevelList("GAME_HARD", levels);
    return ok ? 0 : 1;
}
