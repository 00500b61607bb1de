// Writes the town, scenes/MENUCITY.json: the plaza around home at the world origin, the
// streets, the stations (city base, house plots, constructions, timed stations, titan lab,
// shop, portals), the guide arrows, the walking character, the city camera and the menu
// overlay with the nine station panels.
//
// The stations' looks and the panels' contents are templates under prefabs/city/ and
// prefabs/ui/city/. Those that other parts of the game fill are written here only when
// they are missing (a first version to build on); the rest are rewritten on every run.
//
// Usage: gen_city [content folder]   (default: the source tree's content/)
// The output is checked in; run again after changing this file.
//
// Sections, in order: props (palette, house bodies, trees, lamps, benches, backdrops),
// station looks other parts own, the UI (the menu overlay and its panels), the town (streets,
// stations, guide arrows, walker, camera; main writes it).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gen_course.h"
#include "tools/gen_town.h"

using gen::Box;
using gen::Centered;
using gen::Comp;
using gen::Cyl;
using gen::Fill;
using gen::Group;
using gen::Hex;
using gen::json;
using gen::Mat;
using gen::Obj;
using gen::Pretty;
using gen::Rect;
using gen::Rgba;
using gen::Shape;
using gen::Solid;
using gen::UIButton;
using gen::UIImage;
using gen::UIText;
using gen::V;

namespace {

// ---------------------------------------------------------------------------------------
// Props.

// Palette: warm pavements, lawn green, pastel walls, terracotta and slate roofs.
const Color kLawn{0.4f, 0.64f, 0.31f}, kLawnDark{0.34f, 0.56f, 0.27f}, kStreet{0.37f, 0.38f, 0.43f},
    kPave{0.64f, 0.6f, 0.54f}, kPlaza{0.72f, 0.63f, 0.5f}, kKerb{0.6f, 0.56f, 0.5f}, kLine{0.95f, 0.93f, 0.84f},
    kTrunk{0.46f, 0.31f, 0.2f}, kLeaf{0.24f, 0.52f, 0.24f}, kLeaf2{0.36f, 0.6f, 0.25f}, kLampPost{0.22f, 0.24f, 0.28f},
    kLampGlow{1.0f, 0.9f, 0.55f}, kWater{0.3f, 0.6f, 0.86f}, kStone{0.62f, 0.6f, 0.57f}, kHall{0.93f, 0.86f, 0.72f},
    kHallRoof{0.3f, 0.4f, 0.66f}, kPortal{0.3f, 0.8f, 1.0f}, kPortalHard{1.0f, 0.35f, 0.3f},
    kPortalFrame{0.42f, 0.38f, 0.48f}, kSite{0.74f, 0.6f, 0.42f}, kBoard{0.98f, 0.8f, 0.28f},
    kFence{0.88f, 0.86f, 0.82f}, kArrow{1.0f, 0.78f, 0.1f},
    kFlower[3] = {{0.95f, 0.4f, 0.45f}, {0.98f, 0.85f, 0.3f}, {0.7f, 0.5f, 0.95f}}, kBench{0.55f, 0.36f, 0.22f};

// A gabled house body: walls, a ridge roof of two tilted slabs, a door and two windows.
json HouseBody(const std::string& name, Vector3 base, Vector3 size, const Color& wall, const Color& roof) {
    // The house stands with its base centre at the local origin and its front towards -z, where
    // the door and windows go. Walls must stay the first part pushed: Backdrop reaches into this
    // list by position to give the walls their collider.
    json k = json::array();
    k.push_back(Box("Walls", {0, size.y / 2, 0}, size, wall));
    // half is the run of one roof slope with an overhang of 0.25 past the wall, rise the height of
    // the ridge above the wall top. A house 3.2 wide gets half 1.85 and rise 1.12, so a slab about
    // 2.16 long tilted by about 31 degrees.
    const float half = size.x / 2 + 0.25f, rise = size.x * 0.35f;
    const float slab = std::sqrt(half * half + rise * rise), ang = std::atan2(rise, half) * 57.2958f;
    // A box turns about its centre, so each slab is placed halfway along its slope, at half / 2
    // across and rise / 2 up. The opposite tilts then make the two slabs meet over the middle of
    // the house.
    k.push_back(Box("RoofL", {-half / 2, size.y + rise / 2, 0}, {slab, 0.25f, size.z + 0.5f}, roof, {0, 0, ang}));
    k.push_back(Box("RoofR", {half / 2, size.y + rise / 2, 0}, {slab, 0.25f, size.z + 0.5f}, roof, {0, 0, -ang}));
    // A plain box stands in for the triangle under the roof. It goes from the top of the walls up
    // to 0.7 of the rise, and its ends sit 0.025 behind the wall faces.
    k.push_back(Box("Gable", {0, size.y + rise * 0.35f, 0}, {size.x * 0.55f, rise * 0.7f, size.z - 0.05f}, wall));
    // The door and the windows are sunk 0.02 into the front wall and stand 0.08 out of it. With
    // their faces off the wall's plane, the two surfaces do not fight for the same depth.
    k.push_back(Box("Door", {0, 0.65f, -size.z / 2 - 0.03f}, {0.7f, 1.3f, 0.1f}, {0.45f, 0.3f, 0.22f}));
    const Color glass{0.55f, 0.78f, 0.95f};
    k.push_back(Box("WindowL", {-size.x * 0.3f, size.y * 0.6f, -size.z / 2 - 0.03f}, {0.6f, 0.6f, 0.1f}, glass));
    k.push_back(Box("WindowR", {size.x * 0.3f, size.y * 0.6f, -size.z / 2 - 0.03f}, {0.6f, 0.6f, 0.1f}, glass));
    return Group(name, base, k);
}

// Each size and height is multiplied by s, so the blocks keep overlapping at any scale: the crown
// ends at 2.0 * s and the top block starts at 1.85 * s. The light flag swaps the two greens
// between crown and top, which keeps them in contrast either way.
json Tree(const std::string& name, Vector3 at, float s, bool light) {
    json k = json::array();
    k.push_back(Cyl("Trunk", {0, 0, 0}, 0.14f * s, 1.0f * s, kTrunk));
    k.push_back(Box("Crown", {0, 1.45f * s, 0}, {1.3f * s, 1.1f * s, 1.3f * s}, light ? kLeaf2 : kLeaf, {0, 45, 0}));
    k.push_back(Box("Top", {0, 2.15f * s, 0}, {0.8f * s, 0.6f * s, 0.8f * s}, light ? kLeaf : kLeaf2, {0, 20, 0}));
    return Group(name, at, k);
}

// The light box and the cap are both turned by 45 degrees so that their edges line up. The origin
// is the foot of the post, so callers pass the height of the surface the lamp stands on.
json Lamp(const std::string& name, Vector3 at) {
    json k = json::array();
    k.push_back(Cyl("Post", {0, 0, 0}, 0.06f, 2.4f, kLampPost));
    k.push_back(Shape("Light", "box", {0, 2.5f, 0}, {0.32f, 0.32f, 0.32f}, kLampGlow, {0, 45, 0}, true));
    k.push_back(Box("Cap", {0, 2.72f, 0}, {0.42f, 0.08f, 0.42f}, kLampPost, {0, 45, 0}));
    return Group(name, at, k);
}

// The top block starts at 0.55 * s, inside the lower one that ends at 0.7 * s, and sits off centre
// with another turn, so two boxes read as one uneven bush.
json Bush(const std::string& name, Vector3 at, float s) {
    return Group(
        name, at,
        json::array({Box("Leaves", {0, 0.35f * s, 0}, {0.9f * s, 0.7f * s, 0.9f * s}, kLeaf2, {0, 30, 0}),
                     Box("Top", {0.1f * s, 0.75f * s, 0}, {0.5f * s, 0.4f * s, 0.5f * s}, kLeaf, {0, 10, 0})}));
}

// w and d measure the soil; the kerb adds 0.1 on each side. The soil's top is at 0.3, above the
// kerb's 0.24, and the flowers start at 0.27 so that they are rooted in it.
json FlowerBed(const std::string& name, Vector3 at, float w, float d, int seed) {
    json k = json::array();
    k.push_back(Box("Edge", {0, 0.12f, 0}, {w + 0.2f, 0.24f, d + 0.2f}, kKerb));
    k.push_back(Box("Soil", {0, 0.2f, 0}, {w, 0.2f, d}, {0.42f, 0.3f, 0.22f}));
    // i runs on through both loops instead of restarting per row, which keeps the flower names
    // unique and the three colours cycling. A bed of 2.4 by 1.4 gets four columns of two, eight
    // flowers. seed shifts the first colour and must not be negative, as it goes into an array
    // index.
    int i = 0;
    for (float x = -w / 2 + 0.35f; x < w / 2; x += 0.55f)
        for (float z = -d / 2 + 0.35f; z < d / 2; z += 0.55f, ++i)
            k.push_back(Box("Flower" + std::to_string(i), {x, 0.38f, z}, {0.26f, 0.22f, 0.26f}, kFlower[(i + seed) % 3],
                            {0, (float)(i * 37 % 90), 0}));
    return Group(name, at, k);
}

// The back rest is on the +z side, so with yaw 0 the open side of the seat is towards -z.
json Bench(const std::string& name, Vector3 at, float yaw) {
    return Group(name, at,
                 json::array({Box("Seat", {0, 0.45f, 0}, {1.4f, 0.1f, 0.45f}, kBench),
                              Box("Back", {0, 0.8f, 0.2f}, {1.4f, 0.5f, 0.08f}, kBench),
                              Box("LegL", {-0.6f, 0.22f, 0}, {0.08f, 0.45f, 0.4f}, kLampPost),
                              Box("LegR", {0.6f, 0.22f, 0}, {0.08f, 0.45f, 0.4f}, kLampPost)}),
                 yaw);
}

// A town house that is only scenery, at the edge of the town.
json Backdrop(const std::string& name, Vector3 at, float yaw, int style) {
    // style may grow without limit, as it is reduced before use. Walls repeat after four houses,
    // while roof colour and height both repeat after three: a given roof colour comes with one
    // height (2.2, 3.1 or 4.0), and the full mix comes round again after twelve.
    const Color walls[4] = {{0.95f, 0.72f, 0.55f}, {0.72f, 0.82f, 0.92f}, {0.96f, 0.88f, 0.6f}, {0.86f, 0.7f, 0.82f}};
    const Color roofs[3] = {{0.72f, 0.3f, 0.22f}, {0.3f, 0.36f, 0.55f}, {0.45f, 0.3f, 0.24f}};
    const float h = 2.2f + 0.9f * (float)(style % 3);
    json body = HouseBody("Body", {0, 0, 0}, {3.2f, h, 3.0f}, walls[style % 4], roofs[style % 3]);
    body["components"] = json::array();
    json o = Group(name, at, json::array({body}), yaw);
    // The first child is Body and its first child is Walls, so the collider goes on the walls
    // alone; roof, door and windows stay free of it. The indexes depend on the order in which
    // HouseBody pushes its parts.
    o["children"][0]["children"][0]["components"].push_back(Comp("BoxCollider"));
    return o;
}

// A station: a kinematic body with a trigger volume (what the character's contacts see),
// its look from a template, and extra components.
json Station(const std::string& name, const std::string& tag, Vector3 at, float yaw, const std::string& look,
             Vector3 trigger, json components) {
    json o = Obj(name);
    // An empty tag leaves the key out, as for the fountain. A yaw of 0 likewise writes no
    // rotation.
    if (!tag.empty()) o["tag"] = tag;
    o["transform"] = {{"position", V(at.x, at.y, at.z)}};
    if (yaw != 0) o["transform"]["rotation"] = V(0, yaw, 0);
    // The trigger box reaches from the ground to a height of 2 whatever trigger.y holds, which is
    // why callers pass 0 there. Only its x and z are read.
    json comps = json::array(
        {{{"type", "Rigidbody"}, {"isKinematic", true}},
         {{"type", "BoxCollider"}, {"isTrigger", true}, {"center", V(0, 1, 0)}, {"size", V(trigger.x, 2, trigger.z)}}});
    // The caller's components come after the body and the collider. The argument has to be an
    // array even for a single component, or the loop would walk the fields of that object instead.
    for (auto& c : components) comps.push_back(c);
    o["components"] = comps;
    json kids = json::array();
    // The child must be called Look: the component paths that main builds for houses,
    // constructions and timed stations run through "/Look/".
    if (!look.empty()) kids.push_back({{"template", look}, {"name", "Look"}});
    o["children"] = kids;
    return o;
}

// ---------------------------------------------------------------------------------------
// Station looks that other parts of the game own: first versions, written only if missing.

std::vector<std::pair<std::string, json>> seeds;
// Nothing is written here. The pair waits in seeds until main walks the list, where a file that
// already exists is left untouched. A change to a seeded template therefore reaches an existing
// content folder only after its file there is deleted.
void Seed(const std::string& rel, json j) { seeds.emplace_back(rel, std::move(j)); }

// Returns a bare list of parts, not an object, so the caller can add to it and hang it under a
// name of its own. The fence closes three sides and leaves -z open, the side that the board's sign
// is on.
json Site(float w, float d) {
    json k = json::array();
    k.push_back(Box("Ground", {0, 0.03f, 0}, {w, 0.06f, d}, kSite));
    k.push_back(Box("FenceB", {0, 0.3f, d / 2}, {w, 0.5f, 0.08f}, kFence));
    k.push_back(Box("FenceL", {-w / 2, 0.3f, 0}, {0.08f, 0.5f, d}, kFence));
    k.push_back(Box("FenceR", {w / 2, 0.3f, 0}, {0.08f, 0.5f, d}, kFence));
    k.push_back(Cyl("BoardPost", {0, 0, 0.2f}, 0.06f, 1.2f, kTrunk));
    k.push_back(Box("Board", {0, 1.35f, 0.2f}, {1.2f, 0.7f, 0.08f}, kBoard));
    // The sign is 0.02 thick and ends at z 0.16, exactly where the front face of the board begins,
    // so it lies on the board.
    k.push_back(Box("Sign", {0, 1.35f, 0.15f}, {0.5f, 0.35f, 0.02f}, {0.2f, 0.7f, 0.3f}));
    return k;
}

// Queues one template per timed station. The ids "shop" and "lab" go into the file names and must
// match those that the timed lambda in main passes, since that is how a station finds its look.
void SeedLooks() {
    // Timed stations: the countdown look and the opened look.
    auto timed = [](const std::string& id, json open) {
        // The template holds both states side by side: Timer, the fenced site with a clock, and
        // Build, the finished place. The Timer component in main is given the paths of these two
        // children, so their names are fixed.
        json o = Obj("Timed_" + id);
        json wait = Obj("Timer");
        wait["children"] = Site(4.6f, 4.6f);
        wait["children"].push_back(Cyl("Clock", {0, 2.2f, 0.2f}, 0.5f, 0.1f, {0.95f, 0.95f, 0.98f}));
        // The name is set here whatever the caller called its object, because the path to the
        // opened look ends in "Build".
        open["name"] = "Build";
        o["children"] = json::array({wait, open});
        Seed("prefabs/city/timed_" + id + ".json", o);
    };
    {
        json b = Group("Build", {0, 0, 0}, json::array());
        b["children"].push_back(Solid(Box("Body", {0, 1.2f, 0.6f}, {3.4f, 2.4f, 2.4f}, {0.95f, 0.6f, 0.7f})));
        b["children"].push_back(Box("Roof", {0, 2.55f, 0.6f}, {3.7f, 0.3f, 2.7f}, {0.98f, 0.95f, 0.9f}));
        // The stripe touches the front wall at z -0.6 and stands 0.1 out from it; the window below
        // it is placed in the same plane.
        b["children"].push_back(Box("Stripe", {0, 2.0f, -0.65f}, {3.4f, 0.5f, 0.1f}, {0.98f, 0.95f, 0.9f}));
        b["children"].push_back(Box("Window", {0, 1.0f, -0.65f}, {2.2f, 1.0f, 0.08f}, {0.55f, 0.78f, 0.95f}));
        timed("shop", b);
    }
    {
        json b = Group("Build", {0, 0, 0}, json::array());
        b["children"].push_back(Solid(Box("Lab", {0, 1.6f, 1.4f}, {4.4f, 3.2f, 2.6f}, {0.7f, 0.75f, 0.8f})));
        b["children"].push_back(Box("Roof", {0, 3.35f, 1.4f}, {4.7f, 0.3f, 2.9f}, {0.3f, 0.35f, 0.42f}));
        b["children"].push_back(Box("Sign", {0, 2.6f, 0.07f}, {2.2f, 0.5f, 0.1f}, {0.35f, 0.9f, 0.6f}));
        // The three cages are templates shared by reference, shrunk to 0.35 to fit beside and
        // behind the lab. Their positions are in the lab's own space, so they move with the
        // station.
        b["children"].push_back({{"template", "prefabs/titan_cage1.json"},
                                 {"name", "TitanCage1"},
                                 {"transform", {{"position", V(-3.6f, 0, 1.6f)}, {"scale", V(0.35f, 0.35f, 0.35f)}}}});
        b["children"].push_back({{"template", "prefabs/titan_cage2.json"},
                                 {"name", "TitanCage2"},
                                 {"transform", {{"position", V(3.6f, 0, 1.6f)}, {"scale", V(0.35f, 0.35f, 0.35f)}}}});
        b["children"].push_back({{"template", "prefabs/titan_cage3.json"},
                                 {"name", "TitanCage3"},
                                 {"transform", {{"position", V(0, 0, 4.4f)}, {"scale", V(0.35f, 0.35f, 0.35f)}}}});
        timed("lab", b);
    }
}

// ---------------------------------------------------------------------------------------
// The UI.

const Color kInk{0.16f, 0.18f, 0.26f}, kWhite{1, 1, 1}, kCard{1, 0.98f, 0.94f}, kAccent{0.22f, 0.55f, 0.95f},
    kGold{1.0f, 0.78f, 0.2f}, kShade{0, 0, 0};

// A station panel card: a rounded card with a title ribbon and an empty "Content" below
// the title where the panel's owner puts its texts and buttons.
json PanelCard(const std::string& name, const std::string& title, float height) {
    // The outer object only fills its parent; what is seen is the card inside it. With a middle
    // pivot, moving the card down by half its height puts its top edge at the top of the panel, so
    // cards of different heights all hang from the same line.
    json o = Obj(name);
    o["components"] = json::array({Fill()});
    json card = UIImage("Card", Rect({0.5f, 1}, {0.5f, 1}, {0, -height / 2}, {640, height}), "panel", kCard);
    // Placed 8 below the card's top edge and 76 high, the ribbon sticks out 30 above the card.
    json ribbon = UIImage("Ribbon", Rect({0.5f, 1}, {0.5f, 1}, {0, -8}, {420, 76}), "button", kAccent);
    ribbon["children"] = json::array({UIText("Caption", Fill(), title, 34, kWhite, "MiddleCenter", true)});
    json content = Obj("Content");
    // Content is stretched over the card and then cut back: 20 free at the left, right and bottom,
    // and 100 at the top for the ribbon. A card 380 high leaves it 600 by 260.
    content["components"] = json::array({Rect({0, 0}, {1, 1}, {0, -40}, {-40, -120})});
    // HomePanel and CityPanel pick Content as the second child of the card, so the ribbon has to
    // stay before it.
    card["children"] = json::array({ribbon, content});
    o["children"] = json::array({card});
    return o;
}

// The file names here must match those MenuCanvas gives to PanelInScene. The object's name inside
// the file matters less, as the scene gives each instance its own.
void SeedPanels() {
    struct P {
        const char* file;
        const char* title;
        float height;
    };
    const P panels[] = {{"offline", "EARNINGS", 380},
                        {"titanlab", "TITAN LAB", 520},
                        {"missions", "MISSIONS", 560},
                        {"timer", "OPENS SOON", 340}};
    for (const P& p : panels)
        Seed(std::string("prefabs/ui/city/") + p.file + ".json", PanelCard("Panel", p.title, p.height));
}

// The panels the hub itself fills: home and the city totals.
json HomePanel() {
    // A card 215 high leaves 95 for Content, just enough for the two hint lines, the lower of
    // which ends 84 below its top.
    json o = PanelCard("Panel", "HOME", 215);
    // A reference, not a copy, so the texts end up in o. Fill it before o is changed further, as
    // it points into o's own tree.
    json& content = o["children"][0]["children"][1];
    content["children"] = json::array({
        UIText("Hint", Rect({0, 1}, {1, 1}, {0, -24}, {-40, 50}), "Walk into the portal to play!", 32, kInk),
        UIText("Hint2", Rect({0, 1}, {1, 1}, {0, -66}, {-40, 36}), "Drag anywhere to walk", 24, {0.4f, 0.42f, 0.5f}),
    });
    // The upgrades are added to the panel, beside the card and not inside its Content, so the
    // card's small size does not bound them.
    o["children"].push_back({{"template", "prefabs/ui/city/upgrades.json"}, {"name", "Upgrades"}});
    return o;
}

// y is the middle of the row, counted down from the top of Content, so it is negative. A row is 56
// high. Its last child must be called Value, because CityUI finds the figure to fill in under the
// row's name and "Value".
json Row(const std::string& name, float y, const std::string& sprite, const std::string& label,
         const std::string& text) {
    json o = Obj(name);
    o["components"] = json::array({Rect({0, 1}, {1, 1}, {0, y}, {-40, 56})});
    // The coin picture keeps its own colours by being tinted white; other pictures take the accent
    // colour.
    o["children"] = json::array({
        UIImage("Icon", Rect({0, 0.5f}, {0, 0.5f}, {40, 0}, {52, 52}), sprite, sprite == "coin" ? kWhite : kAccent),
        UIText("Label", Rect({0, 0}, {1, 0}, {90, 28}, {-180, 56}, {0, 0.5f}), label, 28, kInk, "MiddleLeft"),
        UIText("Value", Rect({1, 0.5f}, {1, 0.5f}, {-20, 0}, {220, 56}, {1, 0.5f}), text, 32, kInk, "MiddleRight"),
    });
    return o;
}

// The row names Citizens, Houses, PerDay and PerDayC are part of the paths given to CityUI in
// MenuCanvas. Rows are 65 apart with 9 between them, and the last ends 253 below the top of
// Content, which is 260 high: a fifth row needs a taller card.
json CityPanel() {
    json o = PanelCard("Panel", "MY CITY", 380);
    json& content = o["children"][0]["children"][1];
    content["children"] = json::array({
        Row("Citizens", -30, "person", "Citizens", "x 0"),
        Row("Houses", -95, "house", "Houses", "x 0"),
        Row("PerDay", -160, "coin", "Coins a day", "0"),
        Row("PerDayC", -225, "person", "New citizens a day", "0"),
    });
    return o;
}

// The rect leaves the top 300 of the canvas free and reaches down to its bottom edge, which clears
// the top bar and the citizens counter that ends at 224. The animator plays the city_panel
// controller that main writes; its blendUI value takes the panel from hidden to shown.
json PanelInScene(const std::string& name, const std::string& file) {
    return {{"template", "prefabs/ui/city/" + file + ".json"},
            {"name", name},
            {"components", json::array({Rect({0, 0}, {1, 1}, {0, -150}, {0, -300}),
                                        {{"type", "CanvasGroup"}},
                                        {{"type", "Animator"}, {"controller", "city_panel"}}})}};
}

// The components on the canvas find their texts, panels and buttons by path from "CityCanvas"
// down. These strings are not checked here, so renaming or moving an object below means changing
// its path in this list as well.
json MenuCanvas() {
    json c = Obj("CityCanvas");
    c["components"] = json::array({
        Fill(),
        {{"type", "Canvas"}, {"referenceResolution", {720, 1280}}, {"sortingOrder", 1}},
        {{"type", "CityUI"},
         {"homeAnim", "CityCanvas/Panels/HomePanel"},
         {"cityAnim", "CityCanvas/Panels/CityPanel"},
         {"constructionAnim", "CityCanvas/Panels/ConstructionPanel"},
         {"houseAnim", "CityCanvas/Panels/HousePanel"},
         {"houseBAnim", "CityCanvas/Panels/HouseBPanel"},
         {"offlineAnim", "CityCanvas/Panels/OfflinePanel"},
         {"titanlabAnim", "CityCanvas/Panels/TitanlabPanel"},
         {"missionsAnim", "CityCanvas/Panels/MissionsPanel"},
         {"timerAnim", "CityCanvas/Panels/TimerPanel"},
         {"citizensTxt", "CityCanvas/Panels/CityPanel/Card/Content/Citizens/Value"},
         {"housesTxt", "CityCanvas/Panels/CityPanel/Card/Content/Houses/Value"},
         {"totalOfflineTxt", "CityCanvas/Panels/CityPanel/Card/Content/PerDay/Value"},
         {"totalOfflineTxtC", "CityCanvas/Panels/CityPanel/Card/Content/PerDayC/Value"}},
        {{"type", "MenuManagerUI"},
         {"LoadingUI", "CityCanvas/LoadingUI"},
         {"SettingsUI", "CityCanvas/SettingsPage/Settings"},
         {"soonTxt", "CityCanvas/SoonTxt"},
         {"levelTxt", "CityCanvas/TopBar/Level/LevelTxt"},
         {"loadingBar", "CityCanvas/LoadingUI/Bar/Fill"},
         {"tutoTxts", {"CityCanvas/LoadingUI/Hint1", "CityCanvas/LoadingUI/Hint2"}},
         {"soundButton", "CityCanvas/SettingsPage/Settings/SoundSwitch"},
         {"soundOnOff", {"speaker", "speaker_off"}},
         {"hapticButton", "CityCanvas/SettingsPage/Settings/HapticSwitch"},
         {"hapticOnOff", {"haptic", "haptic_off"}},
         {"buttonGDPR", "CityCanvas/SettingsPage/Settings/GDPR"},
         {"citizensUI", "CityCanvas/TopBar/Citizens"},
         {"citizenTxt", "CityCanvas/TopBar/Citizens/CitizenTxt"}},
        {{"type", "CoinManager"},
         {"coinFxParent", "CityCanvas/CoinFxLayer"},
         {"coinsFxEnd", "CityCanvas/TopBar/Coins/CoinIcon"},
         {"coinsTxt", "CityCanvas/TopBar/Coins/CoinsTxt"},
         {"coinImg", "prefabs/coin.json"}},
    });
    // The order in which children are added is the drawing order, from back to front: panels, top
    // bar, notice, coin effects, settings, loading screen.
    json kids = json::array();

    // The station panels, below the top bar.
    json panels = Obj("Panels");
    panels["components"] = json::array({Fill()});
    json home = HomePanel();
    // PanelCard names its result "Panel" and gives it a plain full-size rect. Both are replaced
    // here, so the two panels built in code get the same rect, group and animator as the ones
    // PanelInScene takes from templates.
    home["name"] = "HomePanel";
    home["components"] = json::array({Rect({0, 0}, {1, 1}, {0, -150}, {0, -300}),
                                      {{"type", "CanvasGroup"}},
                                      {{"type", "Animator"}, {"controller", "city_panel"}}});
    json cityP = CityPanel();
    cityP["name"] = "CityPanel";
    // A copy of home's list, so this must come after home has been given its final components.
    cityP["components"] = home["components"];
    panels["children"] =
        json::array({home, cityP, PanelInScene("ConstructionPanel", "construction"),
                     PanelInScene("HousePanel", "house"), PanelInScene("HouseBPanel", "houseB"),
                     PanelInScene("OfflinePanel", "offline"), PanelInScene("TitanlabPanel", "titanlab"),
                     PanelInScene("MissionsPanel", "missions"), PanelInScene("TimerPanel", "timer")});
    kids.push_back(panels);

    // Top bar: level caption (the title above it), coins, citizens, settings.
    json top = Obj("TopBar");
    // Anchored and pivoted at the top edge, 150 high. The citizens counter hangs out below it,
    // from 164 to 224.
    top["components"] = json::array({Rect({0, 1}, {1, 1}, {0, 0}, {0, 150}, {0.5f, 1})});
    // The button's own picture has an alpha of 0: it is there to be pressed, and the child text is
    // what shows.
    json title = UIButton("Title", Rect({0.5f, 1}, {0.5f, 1}, {0, -20}, {360, 70}, {0.5f, 1}), "", {1, 1, 1, 0},
                          "CityCanvas", "MenuManagerUI", "TitleClick");
    // A second component on the same object as the button, so the title answers both to a click,
    // through TitleClick, and to TitleHold.
    title["components"].push_back({{"type", "TitleHold"}, {"menu", "CityCanvas"}});
    title["children"] = json::array({UIText("TitleTxt", Fill(), "GIANTFALL", 52, kWhite, "MiddleCenter", true)});
    json level = UIImage("Level", Rect({0.5f, 1}, {0.5f, 1}, {0, -98}, {200, 44}, {0.5f, 1}), "button",
                         {0.1f, 0.12f, 0.2f, 0.55f});
    level["children"] = json::array({UIText("LevelTxt", Fill(), "LEVEL 1", 28, kWhite)});
    json coins =
        UIImage("Coins", Rect({0, 1}, {0, 1}, {20, -96}, {190, 60}, {0, 1}), "button", {0.1f, 0.12f, 0.2f, 0.55f});
    // The text's rect starts 65 from the left, past the icon that ends at 55. CoinManager is given
    // both: CoinIcon as the place where flying coins end, CoinsTxt as the number.
    coins["children"] = json::array({UIImage("CoinIcon", Rect({0, 0.5f}, {0, 0.5f}, {30, 0}, {50, 50}), "coin", kWhite),
                                     UIText("CoinsTxt", Rect({0, 0}, {1, 1}, {30, 0}, {-70, 0}), "0", 32, kWhite)});
    json cit =
        UIImage("Citizens", Rect({0, 1}, {0, 1}, {20, -164}, {190, 60}, {0, 1}), "button", {0.1f, 0.12f, 0.2f, 0.55f});
    cit["children"] = json::array({UIImage("Icon", Rect({0, 0.5f}, {0, 0.5f}, {30, 0}, {46, 46}), "person", kWhite),
                                   UIText("CitizenTxt", Rect({0, 0}, {1, 1}, {30, 0}, {-70, 0}), "0", 32, kWhite)});
    json settings = UIButton("Settings", Rect({1, 1}, {1, 1}, {-20, -24}, {84, 84}, {1, 1}), "gear", kWhite,
                             "CityCanvas", "MenuManagerUI", "Settings");
    top["children"] = json::array({title, level, coins, cit, settings});
    kids.push_back(top);

    // The coming-soon notice, mid-screen.
    json soon = UIText("SoonTxt", Centered({0, 120}, {640, 120}), "COMING SOON!", 64, kGold, "MiddleCenter", true);
    // The notice is active from the start but scaled to nothing, so it stays out of sight until
    // its scale is raised. MenuManagerUI holds it as soonTxt.
    soon["transform"] = {{"scale", V(0, 0, 0)}};
    kids.push_back(soon);

    // An empty layer over the whole canvas, given to CoinManager as the parent for its coin
    // effects. Added after the panels and the top bar so that the coins fly over them.
    json fx = Obj("CoinFxLayer");
    fx["components"] = json::array({Fill()});
    kids.push_back(fx);

    // Settings: a dimmed backdrop container holding the page.
    json page = Obj("SettingsPage");
    // The container is what starts switched off, with backdrop and card together. MenuManagerUI is
    // given the path of the card inside it.
    page["active"] = false;
    page["components"] = json::array({Fill()});
    // Covers the screen behind the card, so a press beside the card closes the page just as the OK
    // button does.
    json back = UIButton("Backdrop", Fill(), "white", {0, 0, 0, 0.4f}, "CityCanvas", "MenuManagerUI", "ClosePage");
    json sp = UIImage("Settings", Centered({0, 40}, {580, 600}), "panel", kCard, true);
    // Gives back a row holding the label and, separately, the button. They become siblings under
    // the card, which keeps the button's path short ("Settings/SoundSwitch"); the shared y lines
    // them up. The label takes the left 0.6 of the row and ends at 342, well before the button
    // that starts at 420.
    auto toggle = [&](const std::string& name, float y, const std::string& label, const std::string& sprite,
                      const std::string& op) {
        json row = Obj(name + "Row");
        row["components"] = json::array({Rect({0, 1}, {1, 1}, {0, y}, {-60, 110})});
        row["children"] =
            json::array({UIText("Label", Rect({0, 0}, {0.6f, 1}, {0, 0}, {0, 0}), label, 36, kInk, "MiddleLeft")});
        json b = UIButton(name, Rect({1, 1}, {1, 1}, {-50, y}, {110, 110}, {1, 0.5f}), sprite, kAccent, "CityCanvas",
                          "MenuManagerUI", op);
        return std::make_pair(row, b);
    };
    // The first argument names the button and is part of the path MenuManagerUI uses; the last is
    // the method the button calls. The rows are 130 apart for buttons 110 high.
    auto [soundRow, soundB] = toggle("SoundSwitch", -170, "Sound", "speaker", "SoundSwitch");
    auto [hapticRow, hapticB] = toggle("HapticSwitch", -300, "Vibration", "haptic", "HapticSwitch");
    // This button and Close are placed from the bottom of the card, while the switches are placed
    // from the top. The free space between them changes with the card's height.
    json gdpr = UIButton("GDPR", Rect({0.5f, 0}, {0.5f, 0}, {0, 150}, {380, 80}), "button", {0.55f, 0.58f, 0.66f},
                         "CityCanvas", "MenuManagerUI", "GDPR");
    gdpr["children"] = json::array({UIText("Label", Fill(), "Privacy settings", 30, kWhite)});
    json close = UIButton("Close", Rect({0.5f, 0}, {0.5f, 0}, {0, 50}, {260, 80}), "button", kAccent, "CityCanvas",
                          "MenuManagerUI", "ClosePage");
    close["children"] = json::array({UIText("Label", Fill(), "OK", 34, kWhite, "MiddleCenter", true)});
    json head = UIText("Heading", Rect({0, 1}, {1, 1}, {0, -60}, {0, 80}), "SETTINGS", 44, kInk);
    sp["children"] = json::array({head, soundRow, soundB, hapticRow, hapticB, gdpr, close});
    page["children"] = json::array({back, sp});
    kids.push_back(page);

    // The loading screen, over everything.
    json load = UIImage("LoadingUI", Fill(), "white", {0.13f, 0.2f, 0.36f}, true);
    // Off until a load begins. It is filled with a solid colour, so nothing of the town shows
    // through while it is up.
    load["active"] = false;
    load["children"] = json::array({
        UIText("Logo", Centered({0, 300}, {640, 120}), "GIANTFALL", 84, kWhite, "MiddleCenter", true),
        UIText("Loading", Centered({0, 120}, {640, 60}), "Loading...", 36, {0.8f, 0.86f, 1.0f}),
        UIImage("Bar", Centered({0, 40}, {520, 40}), "bar", {0.06f, 0.1f, 0.2f}),
        UIText("Hint1", Centered({0, -120}, {620, 90}), "Tap a titan's neck to fly up and slay it!", 34, kWhite,
               "MiddleCenter", true),
        UIText("Hint2", Centered({0, -220}, {620, 90}), "Swipe to steer, tap to hook!", 34, kGold, "MiddleCenter",
               true),
    });
    // The fill is 7 smaller than the bar on every side, which leaves the dark bar showing as a
    // frame.
    json fill = UIImage("Fill", Rect({0, 0}, {1, 1}, {0, 0}, {-14, -14}), "white", {0.35f, 0.85f, 0.45f});
    // Component 0 of a UI image is its rect and component 1 the picture, so these settings go to
    // the picture. A horizontal fill that starts at 0 shows an empty bar; raising fillAmount to 1
    // fills it.
    fill["components"][1]["imageType"] = "Filled";
    fill["components"][1]["fillMethod"] = "Horizontal";
    fill["components"][1]["fillAmount"] = 0;
    // Child 2 is Bar. Adding a child before it in the list above would put the fill in the wrong
    // object and break the path "LoadingUI/Bar/Fill".
    load["children"][2]["children"] = json::array({fill});
    kids.push_back(load);
    c["children"] = kids;
    return c;
}

// The simulated services' cohort menu, over everything.
json CohortPage() {
    // Written to a template of its own and not put in the town. Its canvas sorts at 20 against 1
    // for CityCanvas, so it is drawn over the city menu. The paths inside start at "CohortPage",
    // so an instance has to keep that name.
    json o = Obj("CohortPage");
    o["components"] = json::array({Fill(),
                                   {{"type", "Canvas"}, {"referenceResolution", {720, 1280}}, {"sortingOrder", 20}},
                                   {{"type", "CohortPage"}, {"currentTxt", "CohortPage/Card/Current"}}});
    json back = UIImage("Backdrop", Fill(), "white", {0, 0, 0, 0.55f}, true);
    json card = UIImage("Card", Centered({0, 0}, {560, 760}), "panel", kCard, true);
    json kids = json::array(
        {UIText("Heading", Rect({0, 1}, {1, 1}, {0, -60}, {0, 70}), "COHORT (TEST)", 40, kInk),
         UIText("Current", Rect({0, 1}, {1, 1}, {0, -120}, {0, 50}), "Now: none", 28, {0.4f, 0.42f, 0.5f})});
    // The place in this list is the value: button i sends its index as text to Pick, so "Timer"
    // sends "2". Reordering the names changes which cohort a label chooses.
    const char* names[] = {"None", "Less Ads", "Timer", "Full Neck", "Less Onboarding"};
    // Buttons are 88 apart, the last one ending 588 below the card's top. Close begins at 662, so
    // a sixth button, ending at 676, would run into it: make the card higher first. The bound 5
    // must follow the length of names.
    for (int i = 0; i < 5; ++i) {
        json b = UIButton("Cohort" + std::to_string(i),
                          Rect({0.5f, 1}, {0.5f, 1}, {0, -200.0f - 88.0f * (float)i}, {420, 72}), "button", kAccent,
                          "CohortPage", "CohortPage", "Pick", std::to_string(i));
        b["children"] = json::array({UIText("Label", Fill(), names[i], 30, kWhite, "MiddleCenter", true)});
        kids.push_back(b);
    }
    json close = UIButton("CloseCohort", Rect({0.5f, 0}, {0.5f, 0}, {0, 60}, {260, 76}), "button",
                          {0.55f, 0.58f, 0.66f}, "CohortPage", "CohortPage", "Close");
    close["children"] = json::array({UIText("Label", Fill(), "Close", 30, kWhite)});
    kids.push_back(close);
    card["children"] = kids;
    o["children"] = json::array({back, card});
    return o;
}

// ---------------------------------------------------------------------------------------
// The town.

struct Town {
    // objs collects the top objects of the scene in the order they are written. deco collects the
    // scenery, which main puts under a single Decor object at the end.
    json objs = json::array();
    json deco = json::array();
    int n = 0;
    // One counter serves all the prefixes, so names are unique within the scenery: the first
    // street gives Pavement1, Street2, Dash3 and so on. A piece added early therefore renumbers
    // those after it and changes many lines of the written scene.
    std::string id(const std::string& p) { return p + std::to_string(++n); }

    // The box is 1 thick and centred at -0.5, so its top is at y 0, the level the rest of the town
    // is built on. It covers x from -45 to 45 and z from -33 to 57, which takes in the row of
    // houses at the edge.
    void Ground() {
        json g = Obj("CityGround");
        g["layer"] = "Ground";
        g["transform"] = {{"position", V(0, -0.5f, 12)}, {"scale", V(90, 1, 90)}};
        g["components"] = json::array(
            {{{"type", "MeshRenderer"}, {"mesh", "box"}, {"isStatic", true}, {"materials", json::array({Mat(kLawn)})}},
             Comp("BoxCollider")});
        objs.push_back(g);
    }
    // at.y is the underside of the slab, not its middle; half the thickness is added here. This
    // lets Street stack its layers by giving the height at which each one starts.
    void Paving(const std::string& name, Vector3 at, Vector3 size, const Color& c) {
        deco.push_back(Box(name, {at.x, size.y / 2 + at.y, at.z}, size, c));
    }
    // A street along x or z with pavements and a centre line.
    void Street(Vector3 a, Vector3 b, float width) {
        // The street runs along whichever axis the two ends differ in more, and the other
        // difference is lost, so a slanted pair of ends gives a straight street through their
        // midpoint. The ends may come in either order.
        const bool alongX = std::fabs(b.x - a.x) > std::fabs(b.z - a.z);
        const float len = alongX ? std::fabs(b.x - a.x) : std::fabs(b.z - a.z);
        Vector3 mid = (a + b) * 0.5f;
        Vector3 sz = alongX ? Vector3{len, 0.04f, width} : Vector3{width, 0.04f, len};
        // The pavement is one wider slab under the street, showing 1.2 on each side. Its top is at
        // 0.08, the street's at 0.1 and the dashes' at 0.12, so no two of these surfaces share a
        // height and flicker.
        Vector3 pv = alongX ? Vector3{len, 0.08f, width + 2.4f} : Vector3{width + 2.4f, 0.08f, len};
        Paving(id("Pavement"), mid, pv, kPave);
        Paving(id("Street"), {mid.x, 0.06f, mid.z}, sz, kStreet);
        // t is the middle of a dash, 1.1 long, counted from the lower end of the street. The
        // avenue, 31 long, gets twelve, at 1.0, 3.5 and on to 28.5.
        for (float t = 1.0f; t < len - 0.5f; t += 2.5f) {
            Vector3 p =
                alongX ? Vector3{std::min(a.x, b.x) + t, 0.1f, mid.z} : Vector3{mid.x, 0.1f, std::min(a.z, b.z) + t};
            Paving(id("Dash"), p, alongX ? Vector3{1.1f, 0.02f, 0.15f} : Vector3{0.15f, 0.02f, 1.1f}, kLine);
        }
    }
};

// The stick appears where the finger goes down; hidden until then.
json Joystick() {
    // The stick fills its canvas so that a touch can start anywhere on it. The paths to Base and
    // Knob start at "JoystickCanvas", the object main puts this under.
    json j = Obj("Joystick");
    j["components"] = json::array({Fill(),
                                   {{"type", "VirtualJoystick"},
                                    {"background", "JoystickCanvas/Joystick/Base"},
                                    {"knob", "JoystickCanvas/Joystick/Knob"},
                                    {"radius", 110},
                                    {"deadZone", 0.05}}});
    json base = UIImage("Base", Centered({0, 0}, {240, 240}), "joystick_base", kWhite);
    json knob = UIImage("Knob", Centered({0, 0}, {110, 110}), "joystick_knob", {1, 1, 1, 0.95f});
    // Both parts start switched off while the Joystick object itself stays on, so its component is
    // running when the first touch comes.
    base["active"] = false;
    knob["active"] = false;
    j["children"] = json::array({base, knob});
    return j;
}

json Walker() {
    json w = Obj("Walker");
    w["transform"] = {{"position", V(0, 0, 0)}};
    // The capsule reaches from 0 to 1.9, which puts the walker's origin at the feet. The body is
    // kept from sleeping, so it goes on being simulated while the player stands still.
    w["components"] =
        json::array({{{"type", "Rigidbody"}, {"mass", 1}, {"canSleep", false}, {"constraints", 112}},
                     {{"type", "CapsuleCollider"}, {"center", V(0, 0.95f, 0)}, {"radius", 0.35}, {"height", 1.9}},
                     {{"type", "JoystickController"}, {"mesh", "Model"}},
                     Comp("PlayerCity")});
    json head = Obj("Head");
    head["transform"] = {{"position", V(0, 1.6f, 0)}};
    head["components"] = json::array({{{"type", "SphereCollider"}, {"radius", 0.3}}});
    json shadow = Obj("Shadow");
    shadow["components"] = json::array({{{"type", "BlobShadow"}, {"radius", 0.6}, {"opacity", 0.45}}});
    // The name Model is used twice elsewhere: JoystickController turns to it as its mesh, and the
    // city camera follows "Walker/Model".
    w["children"] = json::array(
        {{{"template", "prefabs/walker.json"}, {"name", "Model"}, {"transform", {{"rotation", V(0, 180, 0)}}}},
         head,
         shadow});
    return w;
}

// The arrow points down. The two head boxes lean so that their lower ends meet at about the
// origin, so at is the spot the tip touches and the shaft stands above it.
json Arrow(int i, Vector3 at) {
    json a = Obj("GuideArrow" + std::to_string(i));
    a["transform"] = {{"position", V(at.x, at.y, at.z)}};
    a["children"] = json::array({
        Shape("Shaft", "box", {0, 0.9f, 0}, {0.35f, 1.0f, 0.35f}, kArrow, {}, true),
        Shape("HeadL", "box", {-0.22f, 0.25f, 0}, {0.3f, 0.75f, 0.32f}, kArrow, {0, 0, 40}, true),
        Shape("HeadR", "box", {0.22f, 0.25f, 0}, {0.3f, 0.75f, 0.32f}, kArrow, {0, 0, -40}, true),
    });
    return a;
}

// i ties the trigger to an arrow: it is written as the id, and the arrow of the same number is at
// that place in MenuManager's list. The box reaches from at up to a height of 2 and has no body of
// its own.
json GuideTriggerAt(int i, Vector3 at, float size) {
    json g = Obj("GuideTrigger" + std::to_string(i));
    g["transform"] = {{"position", V(at.x, at.y, at.z)}};
    g["components"] =
        json::array({{{"type", "BoxCollider"}, {"isTrigger", true}, {"center", V(0, 1, 0)}, {"size", V(size, 2, size)}},
                     {{"type", "GuideTrigger"}, {"id", i}}});
    return g;
}

// Builds the look alone; the caller adds the trigger. The pillars' inner faces are at -1.4 and
// 1.4, so the glow, 2.8 wide, fills the opening, and main makes its portal triggers the same
// width. The locked gate uses the same arch in grey.
json PortalArch(const std::string& name, const Color& glow) {
    json k = json::array();
    k.push_back(Solid(Box("PillarL", {-1.7f, 1.6f, 0}, {0.6f, 3.2f, 0.8f}, kPortalFrame)));
    k.push_back(Solid(Box("PillarR", {1.7f, 1.6f, 0}, {0.6f, 3.2f, 0.8f}, kPortalFrame)));
    k.push_back(Box("Lintel", {0, 3.45f, 0}, {4.2f, 0.6f, 0.9f}, kPortalFrame));
    k.push_back(Shape("Glow", "box", {0, 1.6f, 0}, {2.8f, 3.1f, 0.15f}, glow, {}, true));
    k.push_back(Box("Step", {0, 0.08f, 0}, {4.4f, 0.16f, 2.2f}, kStone));
    // A gem turning over the lintel: the way into the levels reads from across the town.
    json gem = Shape("Gem", "box", {0, 4.7f, 0}, {0.8f, 0.8f, 0.8f}, glow, {45, 0, 45}, true);
    // Shapes are written as static, and a static mesh must not move. The flag is taken off the
    // renderer, the first component, because the gem turns all the time.
    gem["components"][0]["isStatic"] = false;
    gem["components"].push_back({{"type", "RotateGameObject"}, {"degreesSpin", 90}, {"x", false}, {"z", false}});
    k.push_back(gem);
    for (float side : {-1.0f, 1.0f})
        k.push_back(Shape(side < 0 ? "TorchL" : "TorchR", "box", {side * 1.7f, 3.95f, -0.2f}, {0.3f, 0.3f, 0.3f},
                          kLampGlow, {0, 45, 0}, true));
    return Group(name, {0, 0, 0}, k);
}

}  // namespace

// Builds the whole scene in memory first and writes files only at the end. gen::root has to be set
// before the writing, as paths are taken relative to it.
int main(int argc, char** argv) {
    gen::root = argc > 1 ? argv[1] : std::string(GF_SOURCE_DIR) + "/content";
    Town t;
    t.Ground();

    // Streets: the avenue north from the plaza to the portal, the house street across it,
    // and a back street past the lab and the shop.
    t.Street({0, 0, 5}, {0, 0, 36}, 3.2f);
    // The walkers' graph repeats these centre lines by hand: Streets() in tools/gen_citizens.cpp
    // has nodes at z 17, 29 and 0, out to x 21. Move a street here and the nodes must be moved
    // there too, or the townsfolk keep to the old line.
    t.Street({-22, 0, 17}, {22, 0, 17}, 3.0f);
    t.Street({-22, 0, 29}, {22, 0, 29}, 3.0f);
    // The street through home is laid in two halves that stop at 5, just inside the plaza's radius
    // of 5.2, so no road crosses the plaza.
    t.Street({-22, 0, 0}, {-5, 0, 0}, 3.0f);
    t.Street({5, 0, 0}, {22, 0, 0}, 3.0f);
    // The plaza around home.
    t.deco.push_back(Cyl("Plaza", {0, 0, 0}, 5.2f, 0.1f, kPlaza));
    // Wider than the plaza by 0.3 but 0.02 lower, so it shows as a rim round it. The home mats are
    // stacked in the same way, starting at 0.1, the plaza's top.
    t.deco.push_back(Cyl("PlazaRing", {0, 0, 0}, 5.5f, 0.08f, kKerb));
    t.deco.push_back(Cyl("HomeMat", {0, 0.1f, 0}, 2.0f, 0.04f, {0.95f, 0.7f, 0.4f}));
    t.deco.push_back(Cyl("HomeMatInner", {0, 0.12f, 0}, 1.5f, 0.04f, {0.9f, 0.78f, 0.55f}));
    for (int i = 0; i < 8; ++i) {
        float a = (float)i / 8 * 6.2832f + 0.39f;
        Vector3 p{std::cos(a) * 4.6f, 0.1f, std::sin(a) * 4.6f};
        if (std::fabs(p.x) < 2.2f || std::fabs(p.z) < 2.2f) continue;
        t.deco.push_back(Lamp(t.id("PlazaLamp"), p));
    }

    // Lamps along the avenue and trees on the lawns.
    for (float z = 8; z < 34; z += 6) {
        // At 2.4 from the middle the posts stand on the avenue's pavement, which runs from 1.6 to
        // 2.8, and 0.08 is its top. The right-hand row is shifted by 3 so that the lamps
        // alternate.
        t.deco.push_back(Lamp(t.id("Lamp"), {-2.4f, 0.08f, z}));
        t.deco.push_back(Lamp(t.id("Lamp"), {2.4f, 0.08f, z + 3}));
    }
    const Vector3 trees[] = {{-20, 0, 6}, {-16, 0, 8},  {16, 0, 7},  {20, 0, 9},   {-22, 0, -7}, {21, 0, -6},
                             {-4, 0, 10}, {4, 0, 11},   {9, 0, -7},  {-24, 0, 23}, {24, 0, 23},  {-6, 0, 36},
                             {6, 0, 38},  {-19, 0, 37}, {20, 0, 37}, {14, 0, -3},  {-24, 0, 12}, {24, 0, 13}};
    int ti = 0;
    for (const Vector3& p : trees) {
        // The place in the list decides the look: sizes go 1, 1.25, 1.5 and the two colourings
        // alternate, so the mix repeats after six trees. The entry at index 4 is 1.25 large with
        // the darker crown.
        t.deco.push_back(Tree(t.id("Tree"), p, 1.0f + 0.25f * (float)(ti % 3), ti % 2 == 1));
        ++ti;
    }

    // The park south of home: a pond, benches, flower beds and bushes.
    t.deco.push_back(Cyl("PondEdge", {0, 0, -8.5f}, 3.2f, 0.25f, kStone));
    // The water starts 0.05 higher than the stone and is as thick, so its top, at 0.3, stands just
    // over the rim. The lily pads start at that same height and lie on it.
    t.deco.push_back(Cyl("Pond", {0, 0.05f, -8.5f}, 2.8f, 0.25f, kWater));
    t.deco.push_back(Box("Lily1", {-1.0f, 0.32f, -8.0f}, {0.5f, 0.04f, 0.5f}, kLeaf2, {0, 20, 0}));
    t.deco.push_back(Box("Lily2", {1.2f, 0.32f, -9.2f}, {0.4f, 0.04f, 0.4f}, kLeaf2, {0, 50, 0}));
    t.deco.push_back(Bench(t.id("Bench"), {-3.6f, 0, -6.4f}, 30));
    t.deco.push_back(Bench(t.id("Bench"), {3.6f, 0, -6.4f}, -30));
    int bed = 0;
    // bed is passed as the seed, so neighbouring beds start on different flower colours; the
    // fourth starts on the same one as the first.
    for (Vector3 p :
         {Vector3{-6.5f, 0, -3.5f}, Vector3{6.5f, 0, -3.5f}, Vector3{-6.5f, 0, 3.8f}, Vector3{6.5f, 0, 3.8f}})
        t.deco.push_back(FlowerBed(t.id("FlowerBed"), p, 2.4f, 1.4f, bed++));
    for (Vector3 p : {Vector3{-5.5f, 0, -9.5f}, Vector3{5.5f, 0, -9.5f}, Vector3{8, 0, -8}, Vector3{-3, 0, 8.5f},
                      Vector3{3, 0, 8.8f}, Vector3{-4, 0, 15.2f}, Vector3{4.2f, 0, 15.4f}, Vector3{-4, 0, 25.5f},
                      Vector3{4, 0, 25.8f}, Vector3{-21, 0, 14}, Vector3{21, 0, 20}})
        t.deco.push_back(Bush(t.id("Bush"), p, 1.0f));
    // Houses round the edge of the town.
    int style = 0;
    for (float x = -24; x <= 24; x += 6) {
        // Leaves out the house at x 0, at the end of the avenue, so nothing stands right behind
        // the portal. That makes eight houses in this row.
        if (std::fabs(x) < 3) continue;
        t.deco.push_back(Backdrop(t.id("TownHouse"), {x, 0, 44}, 180, style++));
    }
    for (float z = 4; z <= 40; z += 6) {
        // style runs on from the back row, so the mix of walls, roofs and heights does not restart
        // at the corners. Seven steps of z give fourteen houses here.
        t.deco.push_back(Backdrop(t.id("TownHouse"), {-27, 0, z}, 90, style++));
        t.deco.push_back(Backdrop(t.id("TownHouse"), {27, 0, z}, -90, style++));
    }

    json stations = json::array();
    // The city base, west of home: stand on its pad to see the city's totals.
    {
        // Built by hand and not through Station, which would add a kinematic body. The trigger's
        // radius of 1.2 is smaller than the pad's 1.9, so the walker has to step well onto the
        // pad.
        json base = Obj("CityBase");
        base["transform"] = {{"position", V(-9, 0, 0)}};
        // A trigger with no body: no station to the hub, but where scripts see the walker arrive.
        base["components"] =
            json::array({Comp("CityBase"),
                         {{"type", "SphereCollider"}, {"isTrigger", true}, {"center", V(0, 1, 0)}, {"radius", 1.2f}}});
        base["children"] = json::array({
            Cyl("Pad", {0, 0.08f, 0}, 1.9f, 0.06f, {0.45f, 0.6f, 0.95f}),
            Cyl("PadInner", {0, 0.1f, 0}, 1.4f, 0.06f, {0.95f, 0.97f, 1.0f}),
            Solid(Box("Hall", {-4.2f, 2.0f, 0}, {4.0f, 4.0f, 5.5f}, kHall)),
            Box("HallRoof", {-4.2f, 4.25f, 0}, {4.4f, 0.5f, 5.9f}, kHallRoof),
            Box("Tower", {-4.2f, 5.4f, 0}, {1.4f, 1.8f, 1.4f}, kHall),
            Box("TowerRoof", {-4.2f, 6.5f, 0}, {1.0f, 1.0f, 1.0f}, kHallRoof, {45, 0, 45}),
            Box("Flag", {-4.2f, 7.6f, 0.35f}, {0.05f, 0.5f, 0.7f}, {0.95f, 0.3f, 0.3f}),
            Box("Columns", {-2.1f, 1.5f, 0}, {0.4f, 3.0f, 4.4f}, {0.98f, 0.96f, 0.92f}),
        });
        stations.push_back(base);
    }
    // House plots: six on each side of the house street.
    {
        json houses = Obj("Houses");
        json kids = json::array();
        // Ids run from 1 to 12: the row at z 12.6 takes 1 to 6 and the row at 21.4 takes 7 to 12,
        // in the order of the x list. House1 is the plot at x -6.5 that guide arrow 0 points at,
        // so a new order here would need the arrow moved.
        int idn = 1;
        for (int side = 0; side < 2; ++side)
            for (float x : {-6.5f, -11.5f, -16.5f, 6.5f, 11.5f, 16.5f}) {
                // Both rows are 4.4 from the middle of the house street at z 17. With a trigger
                // 3.6 deep, the near edge is at 14.4, just over the pavement that begins at 14.3.
                const float z = side == 0 ? 12.6f : 21.4f;
                const std::string name = "House" + std::to_string(idn);
                const std::string base = "Houses/" + name + "/Look/";
                // Picks a, b or c in turn from the id, so House1 and House4 share a look. The
                // paths below expect each of these templates to hold Construction, Build and
                // Upgrade.
                const std::string look = std::string("prefabs/city/house_plot_") + "abc"[(idn - 1) % 3] + ".json";
                json st = Station(name, "House", {x, 0, z}, side == 0 ? 0.0f : 180.0f, look, {3.6f, 0, 3.6f},
                                  json::array({{{"type", "House"},
                                                {"id", idn},
                                                {"construction", base + "Construction"},
                                                {"builds", {base + "Build", base + "Upgrade"}},
                                                {"priceText", base + "Construction/BoardUI/Board/Price"},
                                                {"citizenText", base + "Construction/BoardUI/Board/Citizens"}}}));
                kids.push_back(st);
                ++idn;
            }
        houses["children"] = kids;
        stations.push_back(houses);
    }
    // Constructions.
    auto construction = [&](const std::string& id, const std::string& tag, Vector3 at, float yaw, int price) {
        // One id names three things: the object, its template file and the id of the component.
        // The children named in the paths belong to the template, so a new construction needs a
        // template with the same inner names.
        const std::string name = "Construction_" + id, base = name + "/Look/";
        return Station(name, tag, at, yaw, "prefabs/city/construction_" + id + ".json", {4.6f, 0, 4.6f},
                       json::array({{{"type", "Construction"},
                                     {"id", id},
                                     {"price", price},
                                     {"construction", base + "Construction"},
                                     {"build", base + "Build"},
                                     {"priceText", base + "Construction/BoardUI/Board/Price"}}}));
    };
    stations.push_back(construction("offline", "Offline", {10, 0, 4.5f}, 0, 500));
    // Guide arrow 3 and its trigger repeat this position below; move the three together.
    stations.push_back(construction("missions", "Missions", {-10, 0, 7}, 0, 300));
    stations.push_back(construction("fountain", "", {10, 0, -5}, 0, 800));
    // Timed stations: the titan lab and the shop, on the back street.
    auto timed = [&](const std::string& name, const std::string& tag, const std::string& id, Vector3 at, int wait) {
        // name and id differ: the id picks the look ("lab"), the name is the object's
        // ("Titanlab"). The clock's text and fill are not in the station but in the StationClocks
        // object added further down, which needs a child called after each timed station.
        const std::string base = name + "/Look/";
        return Station(name, tag, at, 0, "prefabs/city/timed_" + id + ".json", {5.0f, 0, 4.6f},
                       json::array({{{"type", "Timer"},
                                     {"id", id},
                                     {"timeToWait", wait},
                                     {"timer", base + "Timer"},
                                     {"build", base + "Build"},
                                     {"timerTxt", "StationClocks/" + name + "/Content/Clock"},
                                     {"timerFill", "StationClocks/" + name + "/Content/Fill"}}}));
    };
    stations.push_back(timed("Titanlab", "Titanlab", "lab", {-12, 0, 33.5f}, 1800));
    stations.push_back(timed("Shop", "Shop", "shop", {12, 0, 33.5f}, 3600));

    // Portals at the end of the avenue; the hard one behind a lock until level 10.
    {
        // A plain trigger without a body, unlike the stations. It is 2.8 wide and 3 high, the size
        // of the arch's opening, at the z where the avenue ends.
        json portal = Obj("Portal");
        portal["transform"] = {{"position", V(0, 0, 36)}};
        portal["components"] = json::array(
            {{{"type", "BoxCollider"}, {"isTrigger", true}, {"center", V(0, 1.5f, 0)}, {"size", V(2.8f, 3, 1.2f)}},
             Comp("Portal")});
        portal["children"] = json::array({PortalArch("Arch", kPortal)});
        stations.push_back(portal);

        // The gate holds two versions in the same spot, and Locker is given the path of each. The
        // trigger and the Portal component are on PortalHard alone, so the locked version has no
        // way into the levels.
        json hard = Obj("PortalHardGate");
        hard["transform"] = {{"position", V(5.5f, 0, 39)}};
        hard["components"] = json::array({{{"type", "Locker"},
                                           {"locked", "PortalHardGate/Locked"},
                                           {"unlocked", "PortalHardGate/PortalHard"},
                                           {"unlockLevel", 10}}});
        json ph = Obj("PortalHard");
        ph["components"] = json::array(
            {{{"type", "BoxCollider"}, {"isTrigger", true}, {"center", V(0, 1.5f, 0)}, {"size", V(2.8f, 3, 1.2f)}},
             {{"type", "Portal"}, {"hard", true}}});
        ph["children"] = json::array({PortalArch("Arch", kPortalHard)});
        json locked = Obj("Locked");
        json lk = json::array();
        lk.push_back(PortalArch("Arch", {0.35f, 0.35f, 0.4f}));
        // Five bars 0.6 apart, from -1.2 to 1.2, which spreads them over the opening between the
        // pillars.
        for (int i = 0; i < 5; ++i)
            lk.push_back(Solid(Box("Bar" + std::to_string(i), {-1.2f + 0.6f * (float)i, 1.5f, -0.1f},
                                   {0.12f, 3.0f, 0.12f}, {0.2f, 0.2f, 0.24f})));
        lk.push_back(Box("Padlock", {0, 1.5f, -0.3f}, {0.7f, 0.6f, 0.25f}, {0.95f, 0.78f, 0.2f}));
        locked["children"] = lk;
        hard["children"] = json::array({ph, locked});
        stations.push_back(hard);
    }
    json st = Obj("Stations");
    st["children"] = stations;
    t.objs.push_back(st);

    // t.deco is copied here, so scenery pushed after this line would not reach the scene.
    json deco = Obj("Decor");
    deco["children"] = t.deco;
    t.objs.push_back(deco);

    // Guide arrows and their triggers: 0 the first house plot, 1 the hard portal, 2 the
    // titan lab, 3 the missions board.
    {
        json mm = Obj("MenuManager");
        // The order of guideArrows is the numbering: entry 2 must be the arrow that GuideTrigger 2
        // stands for.
        mm["components"] = json::array({{{"type", "MenuManager"},
                                         {"guideArrows",
                                          {"MenuManager/GuideArrow0", "MenuManager/GuideArrow1",
                                           "MenuManager/GuideArrow2", "MenuManager/GuideArrow3"}}}});
        // These positions are copied by hand from the stations above, raised to clear their roofs
        // or boards, and do not follow when a station moves.
        mm["children"] = json::array({Arrow(0, {-6.5f, 3.2f, 12.6f}), Arrow(1, {5.5f, 4.6f, 39}),
                                      Arrow(2, {-12, 4.6f, 33.5f}), Arrow(3, {-10, 4.2f, 7})});
        t.objs.push_back(mm);
        json gt = Obj("GuideTriggers");
        // Triggers 1 and 2 are set 1 and 1.5 nearer than the hard gate and the lab, so a walker
        // coming up the street meets them before the station's middle.
        gt["children"] =
            json::array({GuideTriggerAt(0, {-6.5f, 0, 12.6f}, 3.4f), GuideTriggerAt(1, {5.5f, 0, 38}, 3.0f),
                         GuideTriggerAt(2, {-12, 0, 32}, 4.0f), GuideTriggerAt(3, {-10, 0, 7}, 4.2f)});
        t.objs.push_back(gt);
    }

    // The upgrade catalogue: creating it runs the store's first-launch set-up.
    t.objs.push_back(
        {{"name", "Upgrades"},
         {"components", json::array({{{"type", "Upgrades"},
                                      {"upgrades", json::array({{{"id", "hp"}, {"value", 3}, {"price", 100}},
                                                                {{"id", "attack"}, {"value", 10}, {"price", 100}},
                                                                {{"id", "offline"}, {"value", 10}, {"price", 100}}})},
                                      {"upgradeOffOn", {"button_off", "button_on"}},
                                      {"upgradeFx0", "prefabs/city/upgradeFx0.json"},
                                      {"upgradeFx1", "prefabs/city/upgradeFx1.json"}}})}});
    t.objs.push_back(Walker());
    t.objs.push_back({{"name", "CityLight"},
                      {"transform", {{"rotation", V(52, -35, 0)}}},
                      {"components", json::array({{{"type", "Light"}, {"color", "#FFF3E0"}, {"intensity", 0.85}}})}});
    // The fog has the same colour as the camera's background, so distant things fade into the sky.
    // It is complete at 110, well before the far plane at 200, where geometry would be cut off.
    t.objs.push_back({{"name", "CityEnvironment"},
                      {"components", json::array({{{"type", "RenderSettings"},
                                                   {"ambientSkyColor", "#A9BEE0"},
                                                   {"ambientGroundColor", "#6E6A5E"},
                                                   {"fog", true},
                                                   {"fogColor", "#A8D8F8"},
                                                   {"fogStartDistance", 40},
                                                   {"fogEndDistance", 110}}})}});
    // The city camera: starts on the home view.
    {
        json cam = Obj("Main Camera");
        cam["tag"] = "MainCamera";
        const Vector3 offHome{0, 23.1f, -15.1f}, rotHome{47, 0, 0};
        const float acc = 0.9f;
        // The start position is the home offset times the accuracy, about (0, 20.8, -13.6), seen
        // from a walker at the origin. The rotation is written out again, so a change of rotHome
        // has to be made here too.
        cam["transform"] = {{"position", V(offHome.x * acc, offHome.y * acc, offHome.z * acc)},
                            {"rotation", V(47, 0, 0)}};
        // Each view is a pair of offset and rotation. The Ycity curve begins and ends at 0 and
        // swings to 6 and -6 between, so it can be repeated without a jump.
        cam["components"] = json::array(
            {{{"type", "Camera"}, {"fieldOfView", 66}, {"farClipPlane", 200}, {"backgroundColor", "#A8D8F8"}},
             Comp("AudioListener"),
             {{"type", "FollowSmoothCity"},
              {"ObjToFollow", "Walker/Model"},
              {"accuracy", acc},
              {"x", true},
              {"y", true},
              {"z", true},
              {"offsetHome", V(offHome.x, offHome.y, offHome.z)},
              {"rotHome", V(rotHome.x, rotHome.y, rotHome.z)},
              {"offsetCity", V(0, 16, -14.2f)},
              {"rotCity", V(48, 0, 0)},
              {"offsetTitanlab", V(0, 10.7f, -11.6f)},
              {"rotTitanlab", V(40, 0, 0)},
              {"offsetCitybase", V(-3.1f, 8.4f, -11.6f)},
              {"rotCitybase", V(24, 0, 0)},
              {"Ycity",
               {{"keys", json::array({{{"time", 0}, {"value", 0}},
                                      {{"time", 0.25}, {"value", 6}},
                                      {{"time", 0.5}, {"value", 0}},
                                      {{"time", 0.75}, {"value", -6}},
                                      {{"time", 1}, {"value", 0}}})}}}}});
        t.objs.push_back(cam);
    }
    // The town's own music loop (the level scenes play theirs).
    t.objs.push_back({{"name", "Music"},
                      {"components", json::array({{{"type", "AudioSource"},
                                                   {"clip", "music_city"},
                                                   {"loop", true},
                                                   {"playOnAwake", true},
                                                   {"volume", 0.3}}})}});
    // No sorting order is set here, while CityCanvas has 1, so the menu's buttons lie over the
    // stick's full-screen area.
    t.objs.push_back({{"name", "JoystickCanvas"},
                      {"components", json::array({Fill(), {{"type", "Canvas"}, {"referenceResolution", {720, 1280}}}})},
                      {"children", json::array({Joystick()})}});
    t.objs.push_back(MenuCanvas());
    // The paths reach into the house and houseB panels, so the templates must keep these inner
    // names. Lists go by position: in adImgs the build button's picture comes first and the
    // upgrade button's second.
    t.objs.push_back(
        {{"name", "HouseUI"},
         {"components", json::array({{{"type", "HouseUI"},
                                      {"Fxbuild", "prefabs/city/buildFx.json"},
                                      {"canbuyOffOn", {"button_off", "button_on"}},
                                      {"buttonBuild", "CityCanvas/Panels/HousePanel/Card/Content/BuildHouse"},
                                      {"buttonUpgrade", "CityCanvas/Panels/HouseBPanel/Card/Content/UpgradeHouse"},
                                      {"offlineValues",
                                       {"CityCanvas/Panels/HouseBPanel/Card/Content/Coins/Value",
                                        "CityCanvas/Panels/HouseBPanel/Card/Content/Citizens/Value"}},
                                      {"adImgs",
                                       {"CityCanvas/Panels/HousePanel/Card/Content/BuildHouse/Ad",
                                        "CityCanvas/Panels/HouseBPanel/Card/Content/UpgradeHouse/Ad"}}}})}});
    // The city over time (tools/gen_citizens writes the streets' graph and the citizens' pool):
    // the offline page, the timed stations' clocks, the street nodes and the townsfolk.
    for (const char* name : {"OfflineCanvas", "StationClocks"})
        t.objs.push_back({{"template", std::string("prefabs/ui/city/") +
                                           (name[0] == 'O' ? "offline_page" : "station_clocks") + ".json"},
                          {"name", name}});
    // The scene holds only a reference to these two files. Running gen_citizens again changes the
    // streets' graph and the townsfolk without this scene being written anew.
    t.objs.push_back({{"template", "prefabs/city/roads.json"}, {"name", "Roads"}});
    t.objs.push_back({{"template", "prefabs/city/citizens.json"}, {"name", "Citizens"}});

    // Both calls only fill seeds, so they have to come before the loop that writes it.
    SeedLooks();
    SeedPanels();
    bool ok = true;
    for (auto& [rel, j] : seeds) {
        // This test is what protects work done in a seeded file: present means skipped, whatever
        // its contents. The files written after the loop have no such test and are replaced on
        // each run.
        if (std::filesystem::exists(std::filesystem::path(gen::root) / rel)) continue;
        // With &= the call is made even after an earlier failure, so one bad path does not keep
        // the other files from being written. The failure still shows in the exit code.
        ok &= gen::Write(rel, Pretty(j));
    }
    // One state blends two clips by blendUI: 0 is Hidden, 1 is Shown, and 0.5 gives a scale of
    // 0.8. The default is 0, so panels start hidden. The clips move scale alone; a panel's opacity
    // has to be set elsewhere, through its CanvasGroup.
    ok &= gen::Write(
        "anim/city_panel.controller.json",
        Pretty(
            {{"name", "city_panel"},
             {"parameters", json::array({{{"name", "blendUI"}, {"type", "float"}, {"default", 0}}})},
             {"layers",
              json::array({{{"name", "Base Layer"},
                            {"defaultState", "Blend"},
                            {"states",
                             json::array({{{"name", "Blend"},
                                           {"blend",
                                            {{"parameter", "blendUI"},
                                             {"motions", json::array({{{"clip", "city_panel/Hidden"}, {"threshold", 0}},
                                                                      {{"clip", "city_panel/Shown"},
                                                                       {"threshold", 1}}})}}}}})}}})}}));
    // Each key is a time followed by x, y and z. The two keys are equal, so the clip is a held
    // pose, and the change comes from the blend, not from time passing.
    ok &=
        gen::WriteClip("anim/city_panel/Hidden.clip",
                       Pretty({{"name", "Hidden"},
                               {"length", 1},
                               {"loop", true},
                               {"tracks", json::array({{{"path", ""},
                                                        {"scale", json::array({json::array({0, 0.6, 0.6, 1}),
                                                                               json::array({1, 0.6, 0.6, 1})})}}})}}));
    ok &= gen::WriteClip(
        "anim/city_panel/Shown.clip",
        Pretty({{"name", "Shown"},
                {"length", 1},
                {"loop", true},
                {"tracks",
                 json::array({{{"path", ""},
                               {"scale", json::array({json::array({0, 1, 1, 1}), json::array({1, 1, 1, 1})})}}})}}));
    ok &= gen::Write("prefabs/ui/cohort_page.json", Pretty(CohortPage()));
    // Written last, after the controller, clips and seeded templates it refers to. The objects
    // appear in the order they were pushed to t.objs.
    ok &= gen::Write("scenes/MENUCITY.json", Pretty({{"objects", t.objs}}));
    return ok ? 0 : 1;
}
