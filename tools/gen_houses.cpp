// Writes what the city sells, into content/:
//   prefabs/city/house_plot_a.json, _b, _c    a plot's three looks: "Construction" (the site for
//                                              sale with its price board), "Build", "Upgrade"
//   prefabs/city/construction_offline.json     the offline-earnings building ("Offline_02" on top)
//   prefabs/city/construction_missions.json    the missions board
//   prefabs/city/construction_fountain.json    the fountain
//   prefabs/city/buildFx.json                  the dust and sparkles of a finished build
//   prefabs/city/upgradeFx0.json, upgradeFx1   the effects of a bought stat (at home; coins
//                                              rising from the offline building)
//   prefabs/ui/city/house.json, houseB.json, construction.json   the sellers' panels
//   prefabs/ui/city/upgrades.json              the upgrade buttons on the home panel
// A plot's front (door, board) is its local +z: the town turns the plots to face the street.
// Price boards are screen texts pinned over their 3D sign, so they read from the city camera.
//
// Usage: gen_houses [content folder]   (default: the source tree's content/)
// The output is checked in; run again after changing this file.
//
// Sections, in order: palette and parts (roofs, windows, signs, price boards, sites), the
// looks (cottage, villa, plots, constructions), effects, the panels (main writes it all).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gen_town.h"

using gen::Box;
using gen::Comp;
using gen::Cyl;
using gen::Fill;
using gen::Group;
using gen::json;
using gen::Obj;
using gen::Pretty;
using gen::Rect;
using gen::Rgba;
using gen::Shape;
using gen::Solid;
using gen::UIImage;
using gen::UIText;
using gen::V;
using gen::Write;

namespace {

// ---- palette and parts -------------------------------------------------------------------

const Color kDirt{0.78f, 0.62f, 0.4f}, kLawn{0.5f, 0.78f, 0.4f}, kHedge{0.3f, 0.6f, 0.3f}, kStone{0.8f, 0.78f, 0.74f},
    kWood{0.72f, 0.52f, 0.32f}, kDarkWood{0.45f, 0.3f, 0.2f}, kGlass{0.55f, 0.78f, 0.96f}, kFrame{0.98f, 0.97f, 0.94f},
    kOrange{1.0f, 0.55f, 0.15f}, kBrick{0.78f, 0.35f, 0.28f}, kSign{0.98f, 0.84f, 0.3f}, kSignHead{0.2f, 0.66f, 0.32f},
    kGold{1.0f, 0.8f, 0.18f}, kFlowerA{0.95f, 0.35f, 0.45f}, kFlowerB{0.98f, 0.9f, 0.35f}, kWater{0.35f, 0.7f, 0.95f},
    kMetal{0.55f, 0.58f, 0.64f};
// UI.
const Color kInk{0.16f, 0.18f, 0.26f}, kWhite{1, 1, 1}, kCard{1, 0.98f, 0.94f}, kMuted{0.42f, 0.44f, 0.52f},
    kRibbon{0.22f, 0.55f, 0.95f}, kBadge{0.95f, 0.3f, 0.35f};

struct Palette {
    Color wall, wall2, roof, roof2, door;
};
// Three families of plots along the street; each upgraded look keeps its family's colours.
const Palette kPlots[] = {
    {{0.98f, 0.86f, 0.64f}, {0.99f, 0.74f, 0.56f}, {0.8f, 0.33f, 0.24f}, {0.66f, 0.2f, 0.2f}, kDarkWood},
    {{0.72f, 0.85f, 0.96f}, {0.86f, 0.92f, 0.98f}, {0.3f, 0.38f, 0.62f}, {0.22f, 0.28f, 0.5f}, {0.85f, 0.3f, 0.3f}},
    {{0.75f, 0.9f, 0.74f}, {0.95f, 0.95f, 0.8f}, {0.52f, 0.33f, 0.24f}, {0.4f, 0.25f, 0.2f}, {0.25f, 0.45f, 0.75f}},
};

// A ridge roof running along x over walls `w` wide and `d` deep whose top is at `top`: two
// slabs sloping down to the front and the back, and the gable ends filled in.
void Roof(json& k, float w, float d, float top, float rise, const Color& roof, const Color& wall) {
    const float half = d / 2 + 0.25f;
    const float slab = std::sqrt(half * half + rise * rise), ang = std::atan2(rise, half) * 57.2958f;
    k.push_back(Box("RoofFront", {0, top + rise / 2, half / 2}, {w + 0.4f, 0.22f, slab}, roof, {ang, 0, 0}));
    k.push_back(Box("RoofBack", {0, top + rise / 2, -half / 2}, {w + 0.4f, 0.22f, slab}, roof, {-ang, 0, 0}));
    const float side = rise * std::sqrt(2.0f);
    k.push_back(Box("Gable", {0, top, 0}, {w - 0.04f, side, side}, wall, {45, 0, 0}));
}

// A window with its white frame, on the wall facing `facing` (+z front, -z back, +x, -x).
json Window(const std::string& name, Vector3 at, char facing, float size = 0.55f) {
    const bool onX = facing == 'x' || facing == 'X';
    const float out = facing == 'z' || facing == 'x' ? 1 : -1;
    Vector3 frame = onX ? Vector3{0.06f, size + 0.14f, size + 0.14f} : Vector3{size + 0.14f, size + 0.14f, 0.06f};
    Vector3 pane = onX ? Vector3{0.08f, size, size} : Vector3{size, size, 0.08f};
    Vector3 push = onX ? Vector3{0.02f * out, 0, 0} : Vector3{0, 0, 0.02f * out};
    return Group(name, at, json::array({Box("Frame", {}, frame, kFrame), Box("Pane", push, pane, kGlass)}));
}

json Bush(const std::string& name, Vector3 at, float s, const Color& flower) {
    return Group(name, at,
                 json::array({Box("Leaves", {0, s * 0.35f, 0}, {s, s * 0.7f, s}, kHedge, {0, 30, 0}),
                              Box("Bloom", {0, s * 0.72f, 0}, {s * 0.35f, s * 0.2f, s * 0.35f}, flower, {0, 10, 0})}));
}

json SmallTree(const std::string& name, Vector3 at, float s) {
    return Group(name, at,
                 json::array({Cyl("Trunk", {}, 0.1f * s, 0.9f * s, kDarkWood),
                              Box("Crown", {0, 1.3f * s, 0}, {1.0f * s, 0.9f * s, 1.0f * s}, kHedge, {0, 45, 0}),
                              Box("Top", {0, 1.9f * s, 0}, {0.6f * s, 0.5f * s, 0.6f * s}, kLawn, {0, 20, 0})}));
}

// A screen-space board pinned over `target` (a path inside the look), with a coin price
// and, for house plots, the citizens needed; a construction's board names the building.
// The board canvas draws under the panels; the board fades out while it does not fit on
// the screen or would peek out from under a panel or the top bar.
json PriceBoard(const std::string& target, bool citizens, const std::string& name) {
    json canvas = Obj("BoardUI");
    canvas["components"] = json::array({Fill(), {{"type", "Canvas"}, {"referenceResolution", {720, 1280}}}});
    const bool named = !name.empty();
    const float h = citizens || named ? 96 : 56;
    json board = UIImage("Board", Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {named ? 190.0f : 150.0f, h}), "panel",
                         {1, 1, 1, 0.94f});
    board["components"].push_back({{"type", "CanvasGroup"}, {"interactable", false}, {"blocksRaycasts", false}});
    board["components"].push_back({{"type", "WorldPin"}, {"target", target}});
    auto row = [](const std::string& name, float y, const char* icon, const std::string& text) {
        json t = UIText(name, Rect({0, 0.5f}, {1, 0.5f}, {16, y}, {-52, 40}), text, 30, kInk, "MiddleCenter");
        t["children"] = json::array({UIImage("Icon", Rect({0, 0.5f}, {0, 0.5f}, {-4, 0}, {36, 36}), icon, kWhite)});
        return t;
    };
    json kids = json::array({row("Price", citizens ? 20 : named ? -18 : 0, "coin", "50")});
    if (named) kids.push_back(UIText("Name", Rect({0, 1}, {1, 1}, {0, -24}, {-16, 34}), name, 22, kMuted));
    if (citizens) {
        kids.push_back(row("Citizens", -22, "person", "1"));
        kids.back()["children"][0]["components"][1]["color"] = Rgba({0.3f, 0.55f, 0.9f});
    }
    board["children"] = kids;
    canvas["children"] = json::array({board});
    return canvas;
}

// The sign on posts that the price board hangs on, at the front of a site.
json Sign(Vector3 at, float width) {
    return Group("Sign", at,
                 json::array({Cyl("PostL", {-width * 0.4f, 0, 0}, 0.05f, 1.2f, kDarkWood),
                              Cyl("PostR", {width * 0.4f, 0, 0}, 0.05f, 1.2f, kDarkWood),
                              Box("Plank", {0, 1.15f, 0}, {width, 0.62f, 0.08f}, kSign),
                              Box("Head", {0, 1.5f, 0}, {width, 0.12f, 0.1f}, kSignHead)}));
}

// A site for sale: a dirt pad staked out with tape, building material, a cone and the sign.
json Site(float size, bool citizens, bool scaffold, const std::string& name = "") {
    json k = json::array();
    const float h = size / 2;
    k.push_back(Box("Pad", {0, 0.03f, 0}, {size, 0.06f, size}, kDirt));
    for (int i = 0; i < 4; ++i) {
        float x = i % 2 ? h - 0.1f : -h + 0.1f, z = i / 2 ? h - 0.1f : -h + 0.1f;
        k.push_back(Cyl("Stake" + std::to_string(i), {x, 0, z}, 0.05f, 0.7f, kWood));
        k.push_back(Box("StakeTip" + std::to_string(i), {x, 0.72f, z}, {0.12f, 0.1f, 0.12f}, kOrange));
    }
    k.push_back(Box("TapeBack", {0, 0.55f, -h + 0.1f}, {size - 0.2f, 0.06f, 0.02f}, kOrange));
    k.push_back(Box("TapeL", {-h + 0.1f, 0.55f, 0}, {0.02f, 0.06f, size - 0.2f}, kOrange));
    k.push_back(Box("TapeR", {h - 0.1f, 0.55f, 0}, {0.02f, 0.06f, size - 0.2f}, kOrange));
    for (int i = 0; i < 3; ++i)
        k.push_back(Box("Plank" + std::to_string(i), {-h + 0.9f, 0.1f + 0.1f * (float)i, -h + 0.6f},
                        {1.3f, 0.09f, 0.28f}, i % 2 ? kWood : Color{0.82f, 0.62f, 0.4f}, {0, 8.0f * (float)i, 0}));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3 - r; ++c)
            k.push_back(Box("Brick" + std::to_string(r) + std::to_string(c),
                            {h - 0.95f + 0.26f * (float)c + 0.13f * (float)r, 0.1f + 0.14f * (float)r, -h + 0.55f},
                            {0.24f, 0.13f, 0.4f}, kBrick));
    k.push_back(Shape("Cone", "cylinder", {-h + 0.45f, 0.22f, h - 0.4f}, {0.26f, 0.2f, 0.26f}, kOrange));
    k.push_back(Box("ConeBase", {-h + 0.45f, 0.03f, h - 0.4f}, {0.36f, 0.05f, 0.36f}, kOrange));
    if (scaffold) {
        for (int i = 0; i < 4; ++i) {
            float x = i % 2 ? 0.9f : -0.9f, z = i / 2 ? 0.6f : -1.2f;
            k.push_back(Cyl("Pole" + std::to_string(i), {x, 0, z}, 0.06f, 2.4f, kMetal));
        }
        k.push_back(Box("BeamFront", {0, 2.2f, 0.6f}, {1.95f, 0.08f, 0.08f}, kMetal));
        k.push_back(Box("BeamBack", {0, 2.2f, -1.2f}, {1.95f, 0.08f, 0.08f}, kMetal));
        k.push_back(Box("Deck", {0, 1.2f, -0.3f}, {1.9f, 0.08f, 1.9f}, kWood));
        k.push_back(Box("Footing", {0, 0.15f, -0.3f}, {1.9f, 0.3f, 1.9f}, kStone));
        // A little crane beside the scaffold, its hook hanging over the site.
        k.push_back(Box("Mast", {h - 0.5f, 1.8f, -h + 0.5f}, {0.16f, 3.6f, 0.16f}, kOrange));
        k.push_back(Box("Jib", {h - 1.2f, 3.55f, -h + 0.5f}, {1.8f, 0.12f, 0.12f}, kOrange));
        k.push_back(Box("Cable", {h - 1.9f, 3.0f, -h + 0.5f}, {0.03f, 1.0f, 0.03f}, kInk));
        k.push_back(Box("Hook", {h - 1.9f, 2.45f, -h + 0.5f}, {0.14f, 0.14f, 0.14f}, kMetal));
    }
    k.push_back(Sign({0, 0, h - 0.35f}, citizens ? 1.3f : 1.1f));
    k.push_back(PriceBoard("Construction/Sign/Plank", citizens, name));
    json o = Obj("Construction");
    o["children"] = k;
    return o;
}

// ---- the looks ---------------------------------------------------------------------------

// The built cottage: one storey, a ridge roof, a chimney, a path to the door, flower bushes.
json Cottage(const Palette& p) {
    json k = json::array();
    const float w = 2.6f, d = 2.2f, z0 = -0.25f;
    k.push_back(Box("Lawn", {0, 0.02f, 0}, {3.4f, 0.04f, 3.4f}, kLawn));
    k.push_back(Box("Footing", {0, 0.1f, z0}, {w + 0.2f, 0.2f, d + 0.2f}, kStone));
    k.push_back(Box("Walls", {0, 0.2f + 0.8f, z0}, {w, 1.6f, d}, p.wall));
    json roof = json::array();
    Roof(roof, w, d, 1.8f, 0.95f, p.roof, p.wall);
    k.push_back(Group("Roof", {0, 0, z0}, roof));
    k.push_back(Box("Chimney", {0.75f, 2.55f, z0 - 0.45f}, {0.32f, 0.9f, 0.32f}, kBrick));
    k.push_back(Box("Door", {0, 0.75f, z0 + d / 2 + 0.04f}, {0.56f, 1.1f, 0.08f}, p.door));
    k.push_back(Box("Step", {0, 0.08f, z0 + d / 2 + 0.25f}, {0.8f, 0.16f, 0.35f}, kStone));
    k.push_back(Box("Path", {0, 0.05f, 1.4f}, {0.6f, 0.04f, 0.9f}, kStone));
    k.push_back(Window("WindowFL", {-0.8f, 1.15f, z0 + d / 2 + 0.03f}, 'z'));
    k.push_back(Window("WindowFR", {0.8f, 1.15f, z0 + d / 2 + 0.03f}, 'z'));
    k.push_back(Window("WindowBL", {-0.7f, 1.15f, z0 - d / 2 - 0.03f}, 'Z'));
    k.push_back(Window("WindowBR", {0.7f, 1.15f, z0 - d / 2 - 0.03f}, 'Z'));
    k.push_back(Window("WindowL", {-w / 2 - 0.03f, 1.15f, z0}, 'X'));
    k.push_back(Window("WindowR", {w / 2 + 0.03f, 1.15f, z0}, 'x'));
    k.push_back(Bush("BushL", {-0.75f, 0.04f, 1.25f}, 0.45f, kFlowerA));
    k.push_back(Bush("BushR", {0.75f, 0.04f, 1.25f}, 0.45f, kFlowerB));
    json o = Group("Build", {}, k);
    o["active"] = false;
    return o;
}

// The upgraded house: two storeys in the family's colours, a balcony over the door, a
// garden with a hedge and a tree, and a gold vane on the ridge that marks it as upgraded.
json Villa(const Palette& p) {
    json k = json::array();
    const float w = 3.0f, d = 2.4f, z0 = -0.3f;
    k.push_back(Box("Lawn", {0, 0.02f, 0}, {3.5f, 0.04f, 3.5f}, kLawn));
    k.push_back(Box("HedgeL", {-1.62f, 0.25f, 0.2f}, {0.22f, 0.45f, 2.9f}, kHedge));
    k.push_back(Box("HedgeR", {1.62f, 0.25f, 0.2f}, {0.22f, 0.45f, 2.9f}, kHedge));
    k.push_back(Box("Footing", {0, 0.1f, z0}, {w + 0.2f, 0.2f, d + 0.2f}, kStone));
    k.push_back(Box("Ground", {0, 0.2f + 0.75f, z0}, {w, 1.5f, d}, p.wall));
    k.push_back(Box("Trim", {0, 1.76f, z0}, {w + 0.12f, 0.12f, d + 0.12f}, kFrame));
    k.push_back(Box("Upper", {0, 1.82f + 0.7f, z0}, {w, 1.4f, d}, p.wall2));
    json roof = json::array();
    Roof(roof, w, d, 3.22f, 1.1f, p.roof2, p.wall2);
    k.push_back(Group("Roof", {0, 0, z0}, roof));
    k.push_back(Box("Chimney", {-0.95f, 4.1f, z0 - 0.5f}, {0.36f, 1.0f, 0.36f}, kBrick));
    k.push_back(Cyl("VanePole", {0.6f, 4.3f, z0}, 0.03f, 0.7f, kInk));
    k.push_back(Box("Vane", {0.6f, 5.05f, z0}, {0.34f, 0.34f, 0.08f}, kGold, {0, 0, 45}));
    const float front = z0 + d / 2 + 0.04f;
    k.push_back(Box("Door", {0, 0.72f, front}, {0.62f, 1.05f, 0.08f}, p.door));
    k.push_back(Box("Step", {0, 0.08f, front + 0.22f}, {0.9f, 0.16f, 0.35f}, kStone));
    k.push_back(Box("Balcony", {0, 1.86f, front + 0.3f}, {1.5f, 0.1f, 0.6f}, kFrame));
    k.push_back(Box("Rail", {0, 2.12f, front + 0.58f}, {1.5f, 0.38f, 0.05f}, kFrame));
    k.push_back(Box("BalconyDoor", {0, 2.45f, front}, {0.55f, 0.9f, 0.08f}, kGlass));
    k.push_back(Box("Path", {0, 0.05f, 1.45f}, {0.65f, 0.04f, 0.9f}, kStone));
    k.push_back(Window("WindowFL", {-1.0f, 1.0f, front - 0.01f}, 'z'));
    k.push_back(Window("WindowFR", {1.0f, 1.0f, front - 0.01f}, 'z'));
    k.push_back(Window("WindowUL", {-1.0f, 2.55f, front - 0.01f}, 'z'));
    k.push_back(Window("WindowUR", {1.0f, 2.55f, front - 0.01f}, 'z'));
    for (int i = 0; i < 3; ++i) {
        float x = -0.95f + 0.95f * (float)i;
        k.push_back(Window("WindowB" + std::to_string(i), {x, 1.0f, z0 - d / 2 - 0.03f}, 'Z', 0.5f));
        k.push_back(Window("WindowBU" + std::to_string(i), {x, 2.55f, z0 - d / 2 - 0.03f}, 'Z', 0.5f));
    }
    k.push_back(Window("WindowL", {-w / 2 - 0.03f, 2.55f, z0}, 'X'));
    k.push_back(Window("WindowR", {w / 2 + 0.03f, 2.55f, z0}, 'x'));
    k.push_back(SmallTree("Tree", {1.25f, 0.04f, 1.3f}, 0.7f));
    k.push_back(Bush("Bush", {-1.1f, 0.04f, 1.35f}, 0.5f, kFlowerA));
    json o = Group("Upgrade", {}, k);
    o["active"] = false;
    return o;
}

json HousePlot(const Palette& p) {
    json o = Obj("HousePlot");
    o["children"] = json::array({Site(3.4f, true, false), Cottage(p), Villa(p)});
    return o;
}

// A construction: its site for sale (a bigger one, with scaffolding and a crane) and the
// working building. Construction stations stand south of the streets, so both looks turn
// their fronts (local +z) to the plaza and the camera.
json ConstructionLook(const std::string& id, const std::string& name, json build) {
    json o = Obj("Construction_" + id);
    json site = Site(4.2f, false, true, name);
    site["transform"] = {{"rotation", V(0, 180, 0)}};
    build["name"] = "Build";
    build["active"] = false;
    build["transform"] = {{"rotation", V(0, 180, 0)}};
    o["children"] = json::array({site, build});
    return o;
}

// The offline-earnings building: a small treasury with columns and a big coin on its
// pediment; "Offline_02" marks the top of its chimney, where bought earnings rise.
json Treasury() {
    json k = json::array();
    const Color wall{0.96f, 0.92f, 0.82f}, roof{0.3f, 0.42f, 0.68f};
    k.push_back(Box("Steps", {0, 0.12f, 0.3f}, {4.0f, 0.24f, 3.4f}, kStone));
    k.push_back(Solid(Box("Body", {0, 1.45f, -0.2f}, {3.4f, 2.4f, 2.4f}, wall)));
    for (int i = 0; i < 4; ++i)
        k.push_back(Cyl("Column" + std::to_string(i), {-1.35f + 0.9f * (float)i, 0.24f, 1.3f}, 0.16f, 2.4f, kFrame));
    k.push_back(Box("Lintel", {0, 2.8f, 0.6f}, {3.8f, 0.3f, 1.9f}, kFrame));
    k.push_back(Box("Pediment", {0, 3.05f, 0.6f}, {2.6f, 2.6f, 1.8f}, roof, {0, 0, 45}));
    k.push_back(Box("PedimentCut", {0, 2.0f, 0.6f}, {4.0f, 1.8f, 1.82f}, wall));
    k.push_back(Shape("Coin", "cylinder", {0, 3.35f, 1.55f}, {0.9f, 0.06f, 0.9f}, kGold, {90, 0, 0}));
    k.push_back(Box("CoinMark", {0, 3.35f, 1.6f}, {0.16f, 0.46f, 0.04f}, {0.78f, 0.5f, 0.08f}));
    k.push_back(Box("Door", {0, 1.0f, 1.0f}, {0.8f, 1.5f, 0.08f}, kDarkWood));
    k.push_back(Cyl("Chimney", {1.1f, 2.6f, -0.9f}, 0.28f, 1.6f, kBrick));
    k.push_back(Group("Offline_02", {1.1f, 4.3f, -0.9f}, json::array()));
    k.push_back(Box("SackL", {-1.9f, 0.45f, 1.6f}, {0.5f, 0.5f, 0.5f}, {0.8f, 0.68f, 0.45f}, {0, 20, 0}));
    k.push_back(Shape("SackCoin", "cylinder", {-1.9f, 0.75f, 1.6f}, {0.4f, 0.05f, 0.4f}, kGold));
    return Group("Build", {}, k);
}

// The missions board: a roofed notice board with pinned tasks and two flags.
json MissionsBoard() {
    json k = json::array();
    k.push_back(Box("Paving", {0, 0.03f, 0.4f}, {4.0f, 0.06f, 3.0f}, kStone));
    k.push_back(Cyl("PostL", {-1.6f, 0, 0}, 0.12f, 3.0f, kDarkWood));
    k.push_back(Cyl("PostR", {1.6f, 0, 0}, 0.12f, 3.0f, kDarkWood));
    k.push_back(Solid(Box("Board", {0, 1.75f, 0}, {3.2f, 1.9f, 0.18f}, {0.36f, 0.55f, 0.42f})));
    k.push_back(Box("Frame", {0, 1.75f, -0.02f}, {3.4f, 2.1f, 0.14f}, kWood));
    k.push_back(Box("RoofFront", {0, 3.15f, 0.3f}, {3.8f, 0.14f, 0.9f}, kBrick, {25, 0, 0}));
    k.push_back(Box("RoofBack", {0, 3.15f, -0.3f}, {3.8f, 0.14f, 0.9f}, kBrick, {-25, 0, 0}));
    const Color notes[] = {{0.98f, 0.96f, 0.82f}, {0.98f, 0.88f, 0.45f}, {0.82f, 0.92f, 0.99f}, {0.99f, 0.78f, 0.8f}};
    const Vector3 at[] = {{-1.0f, 2.15f, 0}, {0.05f, 1.95f, 0}, {1.0f, 2.2f, 0}, {-0.5f, 1.25f, 0}, {0.75f, 1.3f, 0}};
    for (int i = 0; i < 5; ++i) {
        k.push_back(Box("Note" + std::to_string(i), {at[i].x, at[i].y, 0.11f}, {0.62f, 0.72f, 0.03f}, notes[i % 4],
                        {0, 0, (float)((i * 7) % 11) - 5}));
        k.push_back(Box("Pin" + std::to_string(i), {at[i].x, at[i].y + 0.28f, 0.14f}, {0.08f, 0.08f, 0.04f}, kBadge));
    }
    k.push_back(Cyl("FlagPoleL", {-2.1f, 0, 0.6f}, 0.04f, 3.6f, kMetal));
    k.push_back(Box("FlagL", {-1.75f, 3.3f, 0.6f}, {0.7f, 0.42f, 0.04f}, kBadge));
    k.push_back(Cyl("FlagPoleR", {2.1f, 0, 0.6f}, 0.04f, 3.6f, kMetal));
    k.push_back(Box("FlagR", {2.45f, 3.3f, 0.6f}, {0.7f, 0.42f, 0.04f}, kRibbon));
    return Group("Build", {}, k);
}

// The fountain: a round basin, a column with a bowl, and water rising from it.
json Fountain() {
    json k = json::array();
    k.push_back(Cyl("Paving", {0, 0, 0}, 2.2f, 0.06f, kStone));
    k.push_back(Solid(Cyl("Basin", {0, 0, 0}, 1.8f, 0.55f, {0.86f, 0.84f, 0.8f})));
    k.push_back(Cyl("Water", {0, 0.1f, 0}, 1.6f, 0.5f, kWater));
    k.push_back(Cyl("Column", {0, 0.5f, 0}, 0.25f, 1.3f, kFrame));
    k.push_back(Cyl("Bowl", {0, 1.75f, 0}, 0.75f, 0.18f, kFrame));
    k.push_back(Cyl("BowlWater", {0, 1.8f, 0}, 0.62f, 0.16f, kWater));
    k.push_back(Shape("Jet", "cylinder", {0, 2.35f, 0}, {0.16f, 0.45f, 0.16f}, {0.75f, 0.9f, 1.0f}, {}, true));
    k.push_back(Shape("Crown", "cylinder", {0, 2.8f, 0}, {0.4f, 0.06f, 0.4f}, {0.75f, 0.9f, 1.0f}, {}, true));
    json spray = Obj("Spray");
    spray["transform"] = {{"position", V(0, 2.8f, 0)}, {"rotation", V(-90, 0, 0)}};
    spray["components"] = json::array({{{"type", "ParticleSystem"},
                                        {"startLifetime", 0.8},
                                        {"startLifetimeMax", 1.1},
                                        {"startSpeed", 2.2},
                                        {"startSpeedMax", 3.0},
                                        {"startSize", 0.12},
                                        {"startSizeMax", 0.2},
                                        {"startColor", "#D8F0FF"},
                                        {"endColor", "#7FC4F200"},
                                        {"gravityModifier", 0.6},
                                        {"rateOverTime", 40},
                                        {"shape", "Cone"},
                                        {"shapeAngle", 20},
                                        {"shapeRadius", 0.1},
                                        {"maxParticles", 80}}});
    k.push_back(spray);
    for (int i = 0; i < 4; ++i) {
        float a = 0.785f + 1.571f * (float)i;
        k.push_back(Bush("Bush" + std::to_string(i), {2.3f * std::cos(a), 0.04f, 2.3f * std::sin(a)}, 0.55f,
                         i % 2 ? kFlowerA : kFlowerB));
    }
    return Group("Build", {}, k);
}

// ---- effects -----------------------------------------------------------------------------

json Particles(const std::string& name, json settings) {
    json o = Obj(name);
    json ps = {{"type", "ParticleSystem"}, {"loop", false}, {"playOnAwake", true}, {"rateOverTime", 0}};
    for (auto it = settings.begin(); it != settings.end(); ++it) ps[it.key()] = it.value();
    o["components"] = json::array({ps});
    return o;
}

// A finished build: a puff of dust over the plot and gold sparkles thrown up from it.
json BuildFx() {
    json dust = Particles("Dust", {{"duration", 1.2},
                                   {"startLifetime", 0.8},
                                   {"startLifetimeMax", 1.3},
                                   {"startSpeed", 2.5},
                                   {"startSpeedMax", 4.5},
                                   {"startSize", 1.0},
                                   {"startSizeMax", 1.6},
                                   {"endSizeFactor", 1.8},
                                   {"startColor", "#FFFFFFE6"},
                                   {"endColor", "#D2BE9C00"},
                                   {"drag", 2.5},
                                   {"bursts", json::array({{{"time", 0}, {"count", 50}}})},
                                   {"shape", "Sphere"},
                                   {"shapeRadius", 1.9},
                                   {"maxParticles", 60}});
    dust["transform"] = {{"position", V(0, 0.6f, 0)}};
    json sparks = Particles("Sparkles", {{"duration", 1.5},
                                         {"startLifetime", 0.8},
                                         {"startLifetimeMax", 1.4},
                                         {"startSpeed", 5},
                                         {"startSpeedMax", 8},
                                         {"startSize", 0.3},
                                         {"startSizeMax", 0.5},
                                         {"startColor", "#FFD84A"},
                                         {"endColor", "#FF7AA8FF"},
                                         {"gravityModifier", 0.9},
                                         {"bursts", json::array({{{"time", 0.05}, {"count", 60}}})},
                                         {"shape", "Cone"},
                                         {"shapeAngle", 35},
                                         {"shapeRadius", 1.0},
                                         {"maxParticles", 60}});
    sparks["transform"] = {{"position", V(0, 1.4f, 0)}, {"rotation", V(-90, 0, 0)}};
    return Group("BuildFx", {}, json::array({dust, sparks}));
}

// A stat bought at home: a ring of sparkles around the character standing there.
json StatFx() {
    json o = Particles("UpgradeFx0",
                       {{"duration", 1.2},
                        {"startLifetime", 0.6},
                        {"startLifetimeMax", 1.0},
                        {"startSpeed", 2.5},
                        {"startSpeedMax", 3.5},
                        {"startSize", 0.12},
                        {"startSizeMax", 0.22},
                        {"startColor", "#FFF27A"},
                        {"endColor", "#5EC8FF00"},
                        {"gravityModifier", -0.3},
                        {"drag", 1.0},
                        {"bursts", json::array({{{"time", 0}, {"count", 40}}, {{"time", 0.2}, {"count", 25}}})},
                        {"shape", "Sphere"},
                        {"shapeRadius", 0.6},
                        {"maxParticles", 80}});
    o["transform"] = {{"position", V(0, 1.0f, 0)}};
    return o;
}

// Earnings bought: gold coins thrown up out of the offline building's chimney (the cone
// points along local +z; the game turns it to point up).
json EarningsFx() {
    return Particles("UpgradeFx1",
                     {{"duration", 1.2},
                      {"startLifetime", 1.0},
                      {"startLifetimeMax", 1.5},
                      {"startSpeed", 6},
                      {"startSpeedMax", 9},
                      {"startSize", 0.3},
                      {"startSizeMax", 0.45},
                      {"startColor", "#FFD23F"},
                      {"endColor", "#F0A81EFF"},
                      {"gravityModifier", 1.2},
                      {"bursts", json::array({{{"time", 0}, {"count", 24}}, {{"time", 0.25}, {"count", 16}}})},
                      {"shape", "Cone"},
                      {"shapeAngle", 18},
                      {"shapeRadius", 0.15},
                      {"maxParticles", 60}});
}

// ---- the panels --------------------------------------------------------------------------

// A seller's card at the bottom of the screen, under the character, with its title ribbon.
json SellerCard(const std::string& title, float height, json content) {
    json o = Obj("Panel");
    o["components"] = json::array({Fill()});
    json card = UIImage("Card", Rect({0.5f, 0}, {0.5f, 0}, {0, 40 + height / 2}, {660, height}), "panel", kCard);
    json ribbon = UIImage("Ribbon", Rect({0.5f, 1}, {0.5f, 1}, {0, 0}, {400, 70}), "button", kRibbon);
    ribbon["children"] = json::array({UIText("Heading", Fill(), title, 32, kWhite, "MiddleCenter", true)});
    json body = Obj("Content");
    body["components"] = json::array({Rect({0, 0}, {1, 1}, {0, -20}, {-40, -80})});
    body["children"] = std::move(content);
    card["children"] = json::array({ribbon, body});
    o["children"] = json::array({card});
    return o;
}

// The video badge in a button's corner (hidden until the seller offers a video).
json AdBadge(Vector2 at) {
    json b = UIImage("Ad", Rect({1, 1}, {1, 1}, at, {64, 64}), "circle", kBadge);
    b["active"] = false;
    b["children"] =
        json::array({UIImage("Video", Rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {40, 40}), "video", kWhite)});
    return b;
}

json IconText(const std::string& name, json rect, const char* icon, const Color& tint, const std::string& text,
              int size, const Color& color, float iconSize) {
    json t = UIText(name, rect, text, size, color, "MiddleCenter", true);
    t["children"] =
        json::array({UIImage("Icon", Rect({0, 0.5f}, {0, 0.5f}, {iconSize / 2, 0}, {iconSize, iconSize}), icon, tint)});
    return t;
}

// A seller's button: children [0] the caption, [1] the coin price, [2] the citizens needed
// (when `citizens`), then the ad badge; the seller swaps its sprite between off and on.
// `call` is the press handler in this file ({} for the house panels, whose seller binds
// its buttons itself).
json BuyButton(const std::string& name, json rect, const std::string& caption, json call, bool citizens) {
    json o = UIImage(name, std::move(rect), "button_off", kWhite, true);
    o["components"][1]["imageType"] = "Sliced";
    json button = {{"type", "Button"}};
    if (!call.empty()) button["onClick"] = json::array({call});
    o["components"].push_back(button);
    json kids = json::array();
    kids.push_back(
        UIText("Caption", Rect({0, 1}, {1, 1}, {0, -30}, {0, 44}), caption, 30, kWhite, "MiddleCenter", true));
    const float priceX = citizens ? -80 : 0;
    kids.push_back(IconText("Price", Rect({0.5f, 0}, {0.5f, 0}, {priceX + 20, 36}, {150, 50}), "coin", kWhite, "0", 34,
                            kWhite, 42));
    if (citizens)
        kids.push_back(IconText("Citizens", Rect({0.5f, 0}, {0.5f, 0}, {100, 36}, {130, 50}), "person",
                                {0.3f, 0.5f, 0.92f}, "0", 34, kWhite, 40));
    kids.push_back(AdBadge({-8, -8}));
    o["children"] = kids;
    return o;
}

json HousePanel() {
    json c = json::array();
    c.push_back(UIText("Hint", Rect({0, 1}, {1, 1}, {0, -26}, {-20, 40}), "A home earns coins and citizens every day",
                       24, kMuted));
    c.push_back(
        BuyButton("BuildHouse", Rect({0.5f, 0}, {0.5f, 0}, {0, 80}, {400, 130}), "BUILD", json::object(), true));
    return SellerCard("NEW HOUSE", 290, c);
}

json PerDay(const std::string& name, float x, const char* icon, const Color& tint, const std::string& label) {
    json o = Obj(name);
    o["components"] = json::array({Rect({0.5f, 1}, {0.5f, 1}, {x, -40}, {280, 60})});
    o["children"] = json::array(
        {UIImage("Icon", Rect({0, 0.5f}, {0, 0.5f}, {28, 0}, {50, 50}), icon, tint),
         UIText("Value", Rect({0, 0.5f}, {0, 0.5f}, {120, 8}, {120, 44}), "+100", 36, kInk, "MiddleLeft"),
         UIText("Label", Rect({0, 0.5f}, {0, 0.5f}, {150, -22}, {180, 30}), label, 20, kMuted, "MiddleLeft")});
    return o;
}

json HouseBPanel() {
    json c = json::array();
    c.push_back(PerDay("Coins", -150, "coin", kWhite, "coins a day"));
    c.push_back(PerDay("Citizens", 150, "person", {0.3f, 0.5f, 0.92f}, "citizens a day"));
    c.push_back(
        BuyButton("UpgradeHouse", Rect({0.5f, 0}, {0.5f, 0}, {0, 80}, {400, 130}), "UPGRADE", json::object(), true));
    return SellerCard("HOUSE", 330, c);
}

// The construction panel carries its seller, so that the purchase punches this card.
json ConstructionPanel() {
    json c = json::array();
    c.push_back(
        UIText("Hint", Rect({0, 1}, {1, 1}, {0, -26}, {-20, 40}), "Build it once, keep it for good", 24, kMuted));
    c.push_back(BuyButton("BuyConstruction", Rect({0.5f, 0}, {0.5f, 0}, {0, 80}, {400, 130}), "BUILD",
                          {{"target", "Card"}, {"component", "ConstructionUI"}, {"operation", "BuyUpgrade"}}, false));
    json o = SellerCard("CONSTRUCTION", 290, c);
    json& card = o["children"][0];
    card["components"].push_back({{"type", "ConstructionUI"},
                                  {"Fxbuild", "prefabs/city/buildFx.json"},
                                  {"canbuyOffOn", {"button_off", "button_on"}},
                                  {"buttonBuild", "Card/Content/BuyConstruction"},
                                  {"adImg", "Card/Content/BuyConstruction/Ad"}});
    return o;
}

// The three upgrade buttons, at the bottom of the home panel where the player starts.
json UpgradesStrip() {
    struct B {
        const char* name;
        const char* id;
        const char* icon;
        const char* title;
        const char* value;
    };
    const B buttons[] = {{"UpgradeHp", "hp", "heart", "HEALTH", "x 3"},
                         {"UpgradeAttack", "attack", "sword", "ATTACK", "10"},
                         {"UpgradeOffline", "offline", "clock", "EARNINGS", "10"}};
    json strip = Obj("Upgrades");
    strip["components"] = json::array({Rect({0.5f, 0}, {0.5f, 0}, {0, 40 + 150}, {680, 300})});
    json kids = json::array({UIImage("Back", Fill(), "panel", {0.12f, 0.14f, 0.22f, 0.55f})});
    kids.push_back(
        UIText("Heading", Rect({0, 1}, {1, 1}, {0, -26}, {0, 40}), "UPGRADES", 28, kWhite, "MiddleCenter", true));
    for (int i = 0; i < 3; ++i) {
        const B& b = buttons[i];
        json o = UIImage(b.name, Rect({0.5f, 0}, {0.5f, 0}, {-215.0f + 215.0f * (float)i, 125}, {200, 220}),
                         "button_off", kWhite, true);
        o["components"][1]["imageType"] = "Sliced";
        o["components"].push_back({{"type", "Button"},
                                   {"onClick", json::array({{{"target", std::string("Upgrades/") + b.name},
                                                             {"component", "Upgrade"},
                                                             {"operation", "BuyUpgrade"}}})}});
        const std::string base = std::string("Upgrades/") + b.name + "/";
        o["components"].push_back({{"type", "Upgrade"},
                                   {"id", b.id},
                                   {"valueTxt", base + "Value"},
                                   {"priceText", base + "Price"},
                                   {"adImg", base + "Ad"}});
        const bool plain = std::string(b.icon) != "heart";
        o["children"] = json::array({
            UIImage("Icon", Rect({0.5f, 1}, {0.5f, 1}, {-50, -48}, {62, 62}), b.icon, plain ? kInk : kWhite),
            UIText("Value", Rect({0.5f, 1}, {0.5f, 1}, {38, -48}, {100, 50}), b.value, 36, kWhite, "MiddleLeft", true),
            UIText("Name", Rect({0, 0.5f}, {1, 0.5f}, {0, -2}, {0, 34}), b.title, 24, kWhite, "MiddleCenter", true),
            IconText("Price", Rect({0.5f, 0}, {0.5f, 0}, {14, 34}, {140, 46}), "coin", kWhite, "100", 32, kWhite, 38),
            AdBadge({-6, -6}),
        });
        kids.push_back(o);
    }
    strip["children"] = kids;
    return strip;
}

}  // namespace

int main(int argc, char** argv) {
    gen::root = argc > 1 ? argv[1] : std::string(GF_SOURCE_DIR) + "/content";
    bool ok = true;
    const char* variants[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        ok &= Write(std::string("prefabs/city/house_plot_") + variants[i] + ".json", Pretty(HousePlot(kPlots[i])));
    ok &= Write("prefabs/city/construction_offline.json", Pretty(ConstructionLook("offline", "TREASURY", Treasury())));
    ok &= Write("prefabs/city/construction_missions.json",
                Pretty(ConstructionLook("missions", "MISSIONS", MissionsBoard())));
    ok &=
        Write("prefabs/city/construction_fountain.json", Pretty(ConstructionLook("fountain", "FOUNTAIN", Fountain())));
    ok &= Write("prefabs/city/buildFx.json", Pretty(BuildFx()));
    ok &= Write("prefabs/city/upgradeFx0.json", Pretty(StatFx()));
    ok &= Write("prefabs/city/upgradeFx1.json", Pretty(EarningsFx()));
    ok &= Write("prefabs/ui/city/house.json", Pretty(HousePanel()));
    ok &= Write("prefabs/ui/city/houseB.json", Pretty(HouseBPanel()));
    ok &= Write("prefabs/ui/city/construction.json", Pretty(ConstructionPanel()));
    ok &= Write("prefabs/ui/city/upgrades.json", Pretty(UpgradesStrip()));
    return ok ? 0 : 1;
}
