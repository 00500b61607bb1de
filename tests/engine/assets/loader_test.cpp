/*
 * Runs scene and template files through the asset loader and checks the objects that come out, the
 * text saved from them and the errors for broken input. The fixture points the content path at a
 * temporary folder, registers two assets and resets the engine, so a test only writes files and
 * loads them. Spinner notes in Awake what it could see, and a global counter tells how many
 * spinners woke. Together they show that fields and references are set before waking, that
 * templates stay asleep and that a refused file leaves nothing behind.
 */
#include "engine/assets/loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/assets.h"
#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace {

// Counts Spinner wake-ups in whichever scene they happen. SetUp zeroes it, so a test can compare
// it with the number of spinners it expects to be live.
int g_awakes = 0;

enum class Mode { Idle, Spin, Wobble };
// A key left out of the file leaves its member at the default given here: { "id": "range" } reads
// back with price 0.
struct Entry {
    std::string id;
    float value = 0;
    int price = 0;
};
// The triangle count is what identifies the mesh: SetUp registers one with 12 under "Cube", and a
// test looks for that number.
struct TestMesh {
    int triangles = 0;
};
// Both a record and a named asset: a name picks the registered one, an object spells it out.
struct Look {
    std::string name;
    Color color;
};

// Holds members of many kinds, from plain numbers to lists of records and references, so one
// component can exercise the loader's value forms. The awakeSaw members are a snapshot taken on
// waking. Reading the fields after the load would not show whether they were set in time.
class Spinner : public Behaviour {
public:
    float speed = 1;
    int count = 0;
    bool flag = false;
    std::string label;
    Vector3 axis;
    Quaternion tilt;
    Color tint;
    LayerMask mask;
    Mode mode = Mode::Idle;
    std::vector<Entry> entries;
    std::vector<float> weights;
    // In a file these are text. `target` and `buddy` take a path of object names, and `prefab`
    // takes the path of a template file. `spots` below also holds Ref<GameObject>, but the tests
    // fill it with object paths.
    Ref<Transform> target;
    Ref<Spinner> buddy;
    Ref<GameObject> prefab;
    std::vector<Ref<GameObject>> spots;
    std::shared_ptr<TestMesh> mesh;
    Look look;
    std::vector<Look> looks;

    int secret() const { return secret_; }
    float power() const { return power_; }
    // Kept within [0, 1]: the file goes through the setter, not the member.
    void SetPower(float p) {
        // Clamping makes the setter visible from outside: a file value of 7 reads back as 1, and
        // -1 reads back as 0.
        power_ = Mathf::Clamp01(p);
        ++powerSets;
    }
    // Counts setter calls, since the clamped value alone would not show that the setter ran twice.
    int powerSets = 0;
    // What the component could see when it woke: fields and references are set by then.
    bool awakeSawTarget = false;
    // Stays 0 on a component that never woke. The default speed is 1, so a woken spinner left at
    // its defaults shows 1 and the two can't be confused.
    float awakeSawSpeed = 0;

protected:
    void Awake() override {
        ++g_awakes;
        awakeSawTarget = (bool)target;
        awakeSawSpeed = speed;
    }

private:
    // Takes the same tag as GF_INSTALL(LoaderTest) below, where GF_FIELDS names the private
    // secret_. The two tags must stay equal.
    GF_FIELDS_FRIEND(LoaderTest);
    int secret_ = 0;
    // Not listed in GF_FIELDS. Files reach it as the property `power`, which reads through power()
    // and writes through SetPower.
    float power_ = 0.5f;
};

// A component without fields of its own: only the inherited `enabled`.
class Marker : public Behaviour {};

// A component that cannot work without what it watches and the shape it draws.
class Guard : public Behaviour {
public:
    Ref<Transform> watch;
    std::shared_ptr<TestMesh> shape;
    // Registered but not required, so files may leave it out, as the ones below do.
    float range = 1;
};

// Makes the types, fields and names known to the loader. The order of names in GF_FIELDS shows
// outside: the error for an unknown Spinner field lists speed, count and flag first, and a bad
// case expects that text.
GF_INSTALL(LoaderTest) {
    // Layer names are the game's to give; these files use two of them.
    LayerMask::SetLayerName(8, "Ground");
    LayerMask::SetLayerName(11, "Wrap");
    GF_COMPONENT(Spinner);
    GF_RECORD(Look, name, color);
    GF_ENUM(Mode, Idle, Spin, Wobble);
    GF_RECORD(Entry, id, value, price);
    GF_FIELDS(Spinner, speed, count, flag, label, axis, tilt, tint, mask, mode, entries, weights, target, buddy, prefab,
              secret_);
    // Adds to the Spinner list above instead of replacing it: the tests set both `speed` and
    // `spots` from files.
    GF_MORE_FIELDS(Spinner, spots, mesh, look, looks);
    GF_PROPERTY(Spinner, power, power, SetPower);
    GF_COMPONENT(Marker);
    GF_COMPONENT(Guard);
    GF_FIELDS(Guard, watch, shape, range);
    // A scene where either of these ends up empty is refused. A template may still load with
    // `watch` empty, because the scene that places it can fill it in.
    GF_REQUIRED(Guard, watch, shape);
}

// Gives each test an empty content folder, two known assets and a reset engine. The content path
// is global, so the fixture has to put it back.
class AssetFiles : public ::testing::Test {
protected:
    void SetUp() override {
        GF_RUN_INSTALL_ONCE(LoaderTest);
        // The process id keeps test processes that run at the same time apart. Tests within one
        // process share the path, so the folder is emptied before use.
        dir_ = std::filesystem::temp_directory_path() / ("gf_assets_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::create_directories(dir_ / "prefabs");
        // Must be read before the next line overwrites it, or TearDown would have nothing to
        // restore.
        savedContent_ = Application::contentPath;
        Application::contentPath = dir_.string();
        auto m = std::make_shared<TestMesh>();
        m->triangles = 12;
        Assets::Register<TestMesh>("Cube", m);
        // The Look carries its asset name in its own `name` too, so a loaded field can be asked
        // whether it got this one.
        Assets::Register<Look>("Shiny", std::make_shared<Look>(Look{"Shiny", Color(1, 0.8f, 0)}));
        // LoadTemplate keeps what it has loaded, and the folder has the same path in each test of
        // a process. Without this, a test could get the template an earlier test stored under the
        // same file name.
        ClearTemplates();
        Engine::Reset();
        g_awakes = 0;
    }
    // GoogleTest also runs this after a failed ASSERT in the test body, so neither the global path
    // nor the folder carries over into the next test.
    void TearDown() override {
        ClearTemplates();
        SceneManager::Shutdown();
        Application::contentPath = savedContent_;
        std::filesystem::remove_all(dir_);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader opens the file. The folder must exist already, as `scenes` and `prefabs` do after
    // SetUp, because ofstream does not create it.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }

    std::filesystem::path dir_;
    std::string savedContent_;
};

// The template most tests share: Turret holds Barrel, which holds the inactive Tip. Paths start
// below the root, so Tip is "Barrel/Tip" and the root itself is "". It has two spinners, one on
// the root and one on Barrel, whose `buddy` references point at each other. Tests that count
// wake-ups rely on that number, so adding a spinner here changes their totals.
const char* kTurret = R"({
  "name": "Turret", "tag": "Enemy", "layer": "Wrap",
  "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
  "components": [
    { "type": "Spinner", "speed": 4.5, "target": "Barrel/Tip", "buddy": "Barrel", "label": "turret" }
  ],
  "children": [
    { "name": "Barrel", "components": [ { "type": "Spinner", "buddy": "" } ],
      "children": [ { "name": "Tip", "active": false } ] }
  ]
})";

// Three roots cover three uses. Base refers to objects of the scene, Tower holds a template copy
// that changes only its position, and Tweaked changes the copy's components and adds a child.
TEST_F(AssetFiles, SceneFileBuildsHierarchyWithFieldsBeforeWaking) {
    Write("prefabs/turret.json", kTurret);
    // Two ways to write a path meet here. "Base/Gun" starts at a root of the scene, while "Gun" is
    // found below the object that holds the component, and both lead to the same object.
    Write("scenes/Field.json", R"({ "objects": [
      { "name": "Base",
        "components": [ { "type": "Spinner", "prefab": "prefabs/turret.json", "target": "Base/Gun",
                          "spots": ["Gun", "Tower", "Tower/Turret/Barrel"], "mesh": "Cube" },
                        { "type": "Marker", "enabled": false } ],
        "children": [ { "name": "Gun", "layer": 8, "transform": { "rotation": [0, 0, 0.7071068, 0.7071068] } } ] },
      { "name": "Tower", "children": [ { "template": "prefabs/turret.json", "transform": { "position": [0, 10, 0] } } ] },
      { "template": "prefabs/turret.json", "name": "Tweaked",
        "components": [ { "type": "Spinner", "speed": 9, "target": "Flag" }, { "type": "Marker" } ],
        "children": [ { "name": "Flag" } ] }
    ] })");
    ASSERT_TRUE(SceneManager::LoadSceneNow("Field"));
    Scene& s = SceneManager::GetActiveScene();
    EXPECT_EQ(s.name(), "Field");

    GameObject* base = s.Find("Base");
    ASSERT_NE(base, nullptr);
    auto* sp = base->GetComponent<Spinner>();
    ASSERT_NE(sp, nullptr);
    // Gun is written after the component that names it. Seeing it in Awake means the reference was
    // resolved once the object existed and before this spinner woke.
    EXPECT_TRUE(sp->awakeSawTarget);
    EXPECT_EQ(sp->target.get(), s.Find("Base/Gun")->transform());
    EXPECT_EQ(s.Find("Base/Gun")->layer, 8);
    EXPECT_EQ(LayerMask::LayerToName(8), "Ground");
    Vector3 e = s.Find("Base/Gun")->transform()->localEulerAngles();
    // Four numbers are read as a quaternion, x to w. Here z and w are both 0.7071068, the sine and
    // cosine of 45 degrees, which makes a turn of 90 degrees about z. Three numbers would be Euler
    // angles, as in the turret.
    EXPECT_NEAR(e.z, 90, 1e-3);
    ASSERT_NE(sp->mesh, nullptr);
    EXPECT_EQ(sp->mesh->triangles, 12);
    EXPECT_FALSE(base->GetComponent<Marker>()->enabled());

    // The template field points at the stored template, which never wakes.
    const GameObject* tpl = LoadTemplate("prefabs/turret.json");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(sp->prefab.get(), tpl);
    EXPECT_FALSE(tpl->GetComponent<Spinner>()->awakeSawTarget);
    // The template's speed is 4.5, so a wake-up would have stored that. Zero is the member's
    // initial value.
    EXPECT_EQ(tpl->GetComponent<Spinner>()->awakeSawSpeed, 0);

    // A placed copy of the template keeps its own name, takes the overriding position and
    // its references point inside the copy.
    GameObject* placed = s.Find("Tower/Turret");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->tag, "Enemy");
    EXPECT_EQ(placed->layer, LayerMask::NameToLayer("Wrap"));
    // The scene gives only a position, which replaces the template's [1, 2, 3]. The scale, which
    // it leaves out, stays at 2 as the next check shows, so a transform is merged key by key.
    EXPECT_EQ(placed->transform()->localPosition(), Vector3(0, 10, 0));
    EXPECT_EQ(placed->transform()->localScale(), Vector3(2, 2, 2));
    auto* placedSp = placed->GetComponent<Spinner>();
    EXPECT_TRUE(placedSp->awakeSawTarget);
    EXPECT_EQ(placedSp->awakeSawSpeed, 4.5f);
    EXPECT_EQ(placedSp->target.get(), placed->transform()->Find("Barrel/Tip"));
    EXPECT_FALSE(placed->transform()->Find("Barrel/Tip")->gameObject()->activeSelf());

    // A copy's components entries change what the template gave it, or add to it.
    GameObject* tweaked = s.Find("Tweaked");
    ASSERT_NE(tweaked, nullptr);
    // The scene's Spinner entry is matched by type with the one the template gave, so there is
    // still one. Marker has no match in the template and is added instead.
    ASSERT_EQ(tweaked->GetComponents<Spinner>().size(), 1u);
    auto* tw = tweaked->GetComponent<Spinner>();
    EXPECT_EQ(tw->speed, 9);
    // The template says 4.5. Seeing 9 here means the override was applied before the copy woke,
    // not after.
    EXPECT_EQ(tw->awakeSawSpeed, 9);
    EXPECT_EQ(tw->label, "turret");
    EXPECT_EQ(tw->target.get(), tweaked->transform()->Find("Flag"));
    // The scene's entry says nothing about `buddy`, so the template's reference is kept but points
    // at this copy's own Barrel.
    EXPECT_EQ(tw->buddy.get(), tweaked->transform()->Find("Barrel")->gameObject()->GetComponent<Spinner>());
    EXPECT_NE(tweaked->GetComponent<Marker>(), nullptr);
    EXPECT_EQ(tpl->GetComponent<Spinner>()->speed, 4.5f) << "the template itself is untouched";

    ASSERT_EQ(sp->spots.size(), 3u);
    EXPECT_EQ(sp->spots[0].get(), s.Find("Base/Gun"));
    EXPECT_EQ(sp->spots[1].get(), s.Find("Tower"));
    EXPECT_EQ(sp->spots[2].get(), s.Find("Tower/Turret/Barrel"));
}

// A copy must be complete in itself: references that point inside the template have to point at
// the matching objects of the copy, and the template must keep its own.
TEST_F(AssetFiles, InstantiatedTemplateCopiesReferToThemselves) {
    Write("prefabs/turret.json", kTurret);
    const GameObject* tpl = LoadTemplate("prefabs/turret.json");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(LoadTemplate("prefabs/turret.json"), tpl) << "a template is loaded once";
    // The template's two spinners exist by now, and neither has woken.
    EXPECT_EQ(g_awakes, 0);

    GameObject* a = Instantiate(tpl, Vector3(5, 0, 0), Quaternion::identity());
    GameObject* b = Instantiate(tpl, Vector3(-5, 0, 0), Quaternion::identity());
    ASSERT_TRUE(a && b);
    // Two copies with two spinners each make 2 * 2 = 4. Tip is inactive but has no spinner, so it
    // does not change the count.
    EXPECT_EQ(g_awakes, 4);
    for (GameObject* copy : {a, b}) {
        auto* sp = copy->GetComponent<Spinner>();
        EXPECT_EQ(copy->scene(), &SceneManager::GetActiveScene());
        EXPECT_EQ(sp->label, "turret");
        EXPECT_EQ(sp->target.get(), copy->transform()->Find("Barrel/Tip"));
        Transform* barrel = copy->transform()->Find("Barrel");
        EXPECT_EQ(sp->buddy.get(), barrel->gameObject()->GetComponent<Spinner>());
        // "" is the file's root object.
        EXPECT_EQ(barrel->gameObject()->GetComponent<Spinner>()->buddy.get(), sp);
        EXPECT_TRUE(sp->awakeSawTarget);
    }
    EXPECT_NE(a->GetComponent<Spinner>()->target.get(), b->GetComponent<Spinner>()->target.get());
    // Making the copies must not move the template's own reference to one of them.
    EXPECT_EQ(tpl->GetComponent<Spinner>()->target.get(), tpl->transform()->Find("Barrel/Tip"));

    // Destroying a copy leaves the template and the other copy intact.
    SceneManager::GetActiveScene().DestroyImmediate(a);
    EXPECT_TRUE(b->GetComponent<Spinner>()->target);
    EXPECT_TRUE(tpl->GetComponent<Spinner>()->target);
}

// Templates are stored by content folder as well as relative path. The same name under another
// folder gives Decoy, and switching back returns the very pointer loaded first, so the earlier
// template stays alive in between.
TEST_F(AssetFiles, TemplatesAreKeptPerContentFolder) {
    Write("prefabs/turret.json", kTurret);
    const GameObject* first = LoadTemplate("prefabs/turret.json");
    ASSERT_NE(first, nullptr);

    // Lies inside dir_, so TearDown removes it along with the rest.
    std::filesystem::path other = dir_ / "other";
    std::filesystem::create_directories(other / "prefabs");
    std::ofstream(other / "prefabs/turret.json") << R"({ "name": "Decoy" })";
    Application::contentPath = other.string();
    const GameObject* second = LoadTemplate("prefabs/turret.json");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name, "Decoy");
    Application::contentPath = dir_.string();
    EXPECT_EQ(LoadTemplate("prefabs/turret.json"), first);
}

TEST_F(AssetFiles, ValueFormsOfEveryFieldKind) {
    Write("scenes/Values.json", R"({ "objects": [ { "name": "V", "components": [ { "type": "Spinner",
        "speed": -2, "count": 7, "flag": true, "label": "héllo", "axis": [0, 1, 0.5],
        "tilt": [90, 0, 0], "tint": "#FF000080", "mask": ["Default", "Ground"], "mode": "Wobble",
        "entries": [ { "id": "speed", "value": 1.5, "price": 100 }, { "id": "range" } ],
        "weights": [], "secret_": 3, "target": null, "power": 7,
        "look": "Shiny", "looks": [ "Shiny", { "name": "Matte", "color": [0.2, 0.2, 0.2] } ] } ] } ] })");
    ASSERT_TRUE(SceneManager::LoadSceneNow("Values"));
    auto* sp = SceneManager::GetActiveScene().FindObjectOfType<Spinner>();
    ASSERT_NE(sp, nullptr);
    EXPECT_EQ(sp->speed, -2);
    EXPECT_EQ(sp->count, 7);
    EXPECT_TRUE(sp->flag);
    EXPECT_EQ(sp->label, "héllo");
    EXPECT_EQ(sp->axis, Vector3(0, 1, 0.5f));
    // Turning a vector avoids comparing angles: at a pitch of 90 degrees, more than one set of
    // Euler angles describes the same rotation.
    Vector3 fwd = sp->tilt * Vector3::forward();
    EXPECT_NEAR(fwd.y, -1, 1e-5);  // pitched down by 90 degrees
    EXPECT_EQ(sp->tint.r, 1);
    // The last two hex digits are alpha: 80 is 128, and 128 / 255 is about 0.502. The tolerance
    // allows for rounding.
    EXPECT_NEAR(sp->tint.a, 128 / 255.0f, 1e-3);
    // The mask sets one bit for each named layer. Default is layer 0 and Ground is layer 8, so the
    // value is 1 + 256 = 257.
    EXPECT_EQ(sp->mask.value, (1u << 0) | (1u << 8));
    EXPECT_EQ(sp->mode, Mode::Wobble);
    ASSERT_EQ(sp->entries.size(), 2u);
    EXPECT_EQ(sp->entries[0].id, "speed");
    EXPECT_EQ(sp->entries[0].value, 1.5f);
    EXPECT_EQ(sp->entries[0].price, 100);
    EXPECT_EQ(sp->entries[1].id, "range");
    EXPECT_EQ(sp->entries[1].price, 0);
    EXPECT_TRUE(sp->weights.empty());
    // A private member is set like the others once it is registered, under its exact name with the
    // trailing underscore.
    EXPECT_EQ(sp->secret(), 3);
    // null is accepted as an empty reference, unlike a path that finds no object, which fails the
    // load.
    EXPECT_FALSE(sp->target);
    EXPECT_EQ(sp->power(), 1);
    EXPECT_EQ(sp->powerSets, 1);
    EXPECT_EQ(sp->look.name, "Shiny");
    // The file gave only the string "Shiny", so the colour can only come from the registered Look.
    EXPECT_EQ(sp->look.color, Color(1, 0.8f, 0));
    ASSERT_EQ(sp->looks.size(), 2u);
    EXPECT_EQ(sp->looks[0].name, "Shiny");
    EXPECT_EQ(sp->looks[1].name, "Matte");
    EXPECT_NEAR(sp->looks[1].color.g, 0.2f, 1e-6);
    // The file gave three numbers for this colour, which leaves alpha at 1.
    EXPECT_EQ(sp->looks[1].color.a, 1);
}

// Paths are resolved level by level: each turret's references stay inside that turret, while the
// fort's own paths start at the fort and reach into them, as "Left/Barrel" does.
TEST_F(AssetFiles, TemplatesNestInsideTemplates) {
    Write("prefabs/turret.json", kTurret);
    // The two copies get names of their own. Left as they are, both would be called Turret and a
    // path could not tell them apart.
    Write("prefabs/fort.json", R"({ "name": "Fort",
        "components": [ { "type": "Spinner", "target": "Left/Barrel", "spots": ["Left", "Right"] } ],
        "children": [ { "template": "prefabs/turret.json", "name": "Left", "transform": { "position": [-3, 0, 0] } },
                      { "template": "prefabs/turret.json", "name": "Right", "transform": { "position": [3, 0, 0] } } ] })");
    // The turret file is not loaded by the test itself. It is pulled in while the fort loads.
    const GameObject* fort = LoadTemplate("prefabs/fort.json");
    ASSERT_NE(fort, nullptr) << "see the log";
    GameObject* copy = Instantiate(fort, Vector3::zero(), Quaternion::identity());
    auto* sp = copy->GetComponent<Spinner>();
    Transform* left = copy->transform()->Find("Left");
    Transform* right = copy->transform()->Find("Right");
    ASSERT_TRUE(left && right);
    EXPECT_EQ(sp->target.get(), left->Find("Barrel"));
    EXPECT_EQ(left->localPosition(), Vector3(-3, 0, 0));
    EXPECT_EQ(right->gameObject()->GetComponent<Spinner>()->target.get(), right->Find("Barrel/Tip"));
    EXPECT_EQ(sp->spots[1].get(), right->gameObject());
    EXPECT_EQ(g_awakes, 5);  // the fort and its two turrets of two spinners each
}

// A hierarchy made in code, saved, read back and saved again: same text, same values.
TEST_F(AssetFiles, SavedSceneReadsBackTheSame) {
    Write("prefabs/turret.json", kTurret);
    const GameObject* tpl = LoadTemplate("prefabs/turret.json");
    ASSERT_NE(tpl, nullptr);

    Scene made("made");
    made.BeginBuild();
    GameObject* base = made.CreateGameObject("Base");
    base->tag = "Player";
    base->layer = 8;
    // 0.1f and 1e-3f have no exact decimal or binary match, so reading back equal values shows
    // that the text keeps enough digits to restore the same float.
    base->transform()->SetLocalPosition(Vector3(0.1f, -2, 1e-3f));
    base->transform()->SetLocalRotation(Quaternion::Euler(10, 250, 30));
    base->transform()->SetLocalScale(Vector3(1, 2, 3));
    GameObject* gun = made.CreateGameObject("Gun", base->transform());
    gun->SetActive(false);
    gun->layer = 20;  // unnamed: written as a number
    GameObject* other = made.CreateGameObject("Other");
    auto* sp = base->AddComponent<Spinner>();
    sp->speed = 0.1f;
    sp->count = -3;
    sp->flag = true;
    sp->label = "a \"quoted\" label";
    sp->axis = Vector3(1, 0, 0);
    sp->tilt = Quaternion::Euler(0, 45, 0);
    sp->tint = Color(0.25f, 0.5f, 1, 0.75f);
    sp->mask = LayerMask((1u << 8) | (1u << 11));
    sp->mode = Mode::Spin;
    sp->entries = {{"hp", 3, 100}, {"attack", 0.5f, 250}};
    sp->weights = {0.3f, 0.7f};
    sp->target = gun->transform();
    // This second spinner keeps its default values. The search for an entry with nothing but a
    // type, further down, depends on that.
    sp->buddy = other->AddComponent<Spinner>();
    // LoadTemplate returns a pointer to const, while the field refers to a plain GameObject. The
    // cast only lets the field name the template; the test changes nothing through it.
    sp->prefab = const_cast<GameObject*>(tpl);
    // The empty third reference must keep its place, so the list reads back with three elements
    // and not two.
    sp->spots = {Ref<GameObject>(other), Ref<GameObject>(base), Ref<GameObject>()};
    sp->mesh = Assets::Find<TestMesh>("Cube");
    // No asset is registered as "Inline". The record therefore has to be written out in full,
    // since its name alone would not load.
    sp->look = Look{"Inline", Color(0, 1, 0)};
    sp->SetPower(0.25f);
    other->AddComponent<Marker>()->SetEnabled(false);

    std::string text = SaveSceneText(made);
    Scene back("back");
    std::string error;
    // "saved.json" only labels the text in error messages. No such file is written, as the text is
    // passed directly.
    ASSERT_TRUE(LoadSceneText(back, text, "saved.json", &error)) << error << "\n" << text;
    // Comparing whole texts also covers fields that the checks below leave out, such as `axis` and
    // `tilt`.
    EXPECT_EQ(SaveSceneText(back), text);

    // A fresh component says nothing but its type.
    EXPECT_NE(text.find("{ \"type\": \"Spinner\" }"), std::string::npos) << text;

    GameObject* b = back.Find("Base");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tag, "Player");
    EXPECT_EQ(b->layer, 8);
    EXPECT_EQ(b->transform()->localPosition(), Vector3(0.1f, -2, 1e-3f));
    // A quaternion and its negative describe the same rotation, so the size of the dot product is
    // tested. It is 1 for equal rotations, and the margin allows for rounding in the conversion.
    EXPECT_GT(std::fabs(Quaternion::Dot(b->transform()->localRotation(), Quaternion::Euler(10, 250, 30))), 1 - 1e-6f);
    EXPECT_EQ(b->transform()->localScale(), Vector3(1, 2, 3));
    Transform* gt = b->transform()->Find("Gun");
    ASSERT_NE(gt, nullptr);
    GameObject* g = gt->gameObject();
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->activeSelf());
    EXPECT_EQ(g->layer, 20);
    auto* s2 = b->GetComponent<Spinner>();
    EXPECT_EQ(s2->speed, 0.1f);
    EXPECT_EQ(s2->count, -3);
    EXPECT_TRUE(s2->flag);
    EXPECT_EQ(s2->label, sp->label);
    EXPECT_EQ(s2->tint, sp->tint);
    EXPECT_EQ(s2->mask.value, sp->mask.value);
    EXPECT_EQ(s2->mode, Mode::Spin);
    ASSERT_EQ(s2->entries.size(), 2u);
    EXPECT_EQ(s2->entries[1].value, 0.5f);
    EXPECT_EQ(s2->entries[1].price, 250);
    EXPECT_EQ(s2->weights, sp->weights);
    EXPECT_EQ(s2->target.get(), g->transform());
    EXPECT_EQ(s2->buddy.get(), back.Find("Other")->GetComponent<Spinner>());
    // Saved as a file path and looked up again among the stored templates, so the pointer itself
    // is the same.
    EXPECT_EQ(s2->prefab.get(), tpl);
    ASSERT_EQ(s2->spots.size(), 3u);
    EXPECT_EQ(s2->spots[1].get(), b);
    EXPECT_FALSE(s2->spots[2]);
    // Compares the pointers: the mesh is saved by name and found again in the registry, not
    // duplicated.
    EXPECT_EQ(s2->mesh, sp->mesh);
    EXPECT_EQ(s2->look.name, "Inline");
    EXPECT_EQ(s2->power(), 0.25f);
    EXPECT_FALSE(back.Find("Other")->GetComponent<Marker>()->enabled());
}

// Starts from live objects instead of a file: the text saved from them must load as a template
// whose copies refer to themselves.
TEST_F(AssetFiles, TemplateMadeInCodeSavesAndCopies) {
    Scene made("made");
    made.BeginBuild();
    GameObject* root = made.CreateGameObject("Coin");
    GameObject* shine = made.CreateGameObject("Shine", root->transform());
    auto* sp = root->AddComponent<Spinner>();
    sp->target = shine->transform();
    // A component that refers to itself, on the root. The saved text must show it as "", the path
    // of the root.
    sp->buddy = sp;
    std::string text = SaveTemplateText(root);
    EXPECT_NE(text.find("\"target\": \"Shine\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"buddy\": \"\""), std::string::npos) << text;
    ASSERT_TRUE(WriteContentFile("prefabs/coin.json", text));

    const GameObject* tpl = LoadTemplate("prefabs/coin.json");
    ASSERT_NE(tpl, nullptr);
    GameObject* copy = Instantiate(tpl, Vector3::zero(), Quaternion::identity());
    auto* c = copy->GetComponent<Spinner>();
    EXPECT_EQ(c->target.get(), copy->transform()->Find("Shine"));
    // The self-reference follows the copy. If it were carried over unchanged, it would still point
    // at the template's spinner.
    EXPECT_EQ(c->buddy.get(), c);
}

// Reads and writes single fields by name, using the same JSON forms as the files. A string value
// therefore needs its own quotes inside the text: "\"Arm\"", not "Arm".
TEST_F(AssetFiles, OneFieldOfALiveComponentAsText) {
    Scene& s = SceneManager::GetActiveScene();
    GameObject* root = s.CreateGameObject("Root");
    GameObject* arm = s.CreateGameObject("Arm", root->transform());
    GameObject* distant = s.CreateGameObject("Far");
    auto* sp = root->AddComponent<Spinner>();
    std::string text, error;

    EXPECT_TRUE(SetFieldText(*sp, "speed", "2.5"));
    EXPECT_EQ(sp->speed, 2.5f);
    EXPECT_TRUE(SetFieldText(*sp, "target", "\"Arm\""));
    EXPECT_EQ(sp->target.get(), arm->transform());
    // "Far" is a root of its own, so it is found in the scene and not below Root. The empty path
    // here gives Root, the object that holds the component.
    EXPECT_TRUE(SetFieldText(*sp, "spots", "[\"Far\", \"\"]"));
    EXPECT_EQ(sp->spots[0].get(), distant);
    EXPECT_EQ(sp->spots[1].get(), root);
    // Goes through SetPower as a load does, so -1 is clamped to 0.
    EXPECT_TRUE(SetFieldText(*sp, "power", "-1"));
    EXPECT_EQ(sp->power(), 0);

    ASSERT_TRUE(GetFieldText(*sp, "target", text));
    // The path is written relative to the component's object: "Arm", not "Root/Arm".
    EXPECT_EQ(text, "\"Arm\"");
    ASSERT_TRUE(GetFieldText(*sp, "mode", text));
    EXPECT_EQ(text, "\"Idle\"");

    // The component is live, so there is no file to name: the message starts at the component and
    // says "in the scene" where a load says "in this file".
    EXPECT_FALSE(SetFieldText(*sp, "target", "\"Nowhere\"", &error));
    EXPECT_EQ(error, "Spinner.target: no object \"Nowhere\" in the scene");
    // The same string is passed again. The check below compares all of it, so a new error has to
    // replace the earlier one, not follow it.
    EXPECT_FALSE(SetFieldText(*sp, "count", "true", &error));
    EXPECT_EQ(error, "Spinner.count: expected a whole number, got true");
    EXPECT_FALSE(GetFieldText(*sp, "nope", text, &error));
    EXPECT_EQ(error, "Spinner.nope: unknown field");
}

// One broken file and the message it must give. After the file name, a typical message has the
// path of the object, then the component and field, then the reason, as in "A/B: Spinner.buddy:
// ...". Many rows give a single object instead of an "objects" list, which the loader also takes
// as a scene.
struct BadCase {
    // Also becomes the test's name, so it must stay unique after each character that is not a
    // letter or digit has turned into an underscore.
    const char* what;
    const char* file;   // the scene file's text
    const char* error;  // the whole line, or its start when it ends with "..."
};

// A template that leaves its guard's target to whoever places it.
const char* kPost =
    R"({ "name": "Post", "children": [ { "name": "Lamp", "components": [ { "type": "Guard", "shape": "Cube" } ] } ] })";

// A valid two-object scene, broken one way per case.
const BadCase kBad[] = {
    {"syntax", R"({ "objects": [ { "name": "A", } ] })", "bad.json: parse error at line 1, column 31..."},
    {"not an object", R"([1, 2])", "bad.json: expected an object, got an array of 2"},
    {"unknown component",
     R"({ "objects": [ { "name": "A", "children": [ { "name": "B", "components": [ { "type": "Wobbler" } ] } ] } ] })",
     "bad.json: A/B: Wobbler: unknown component type"},
    {"unknown field", R"({ "name": "A", "components": [ { "type": "Spinner", "sped": 1 } ] })",
     "bad.json: A: Spinner.sped: unknown field (speed, count, flag, ..."},
    {"unknown field, no fields of its own", R"({ "name": "A", "components": [ { "type": "Marker", "speed": 1 } ] })",
     "bad.json: A: Marker.speed: unknown field (enabled)"},
    {"number expected", R"({ "name": "A", "components": [ { "type": "Spinner", "speed": "fast" } ] })",
     "bad.json: A: Spinner.speed: expected a number, got the string \"fast\""},
    {"whole number expected", R"({ "name": "A", "components": [ { "type": "Spinner", "count": 1.5 } ] })",
     "bad.json: A: Spinner.count: expected a whole number, got 1.5"},
    {"bool expected", R"({ "name": "A", "components": [ { "type": "Spinner", "flag": 1 } ] })",
     "bad.json: A: Spinner.flag: expected true or false, got the number 1"},
    {"vector size", R"({ "name": "A", "components": [ { "type": "Spinner", "axis": [1, 2] } ] })",
     "bad.json: A: Spinner.axis: expected an array of 3 numbers, got an array of 2"},
    {"enum name", R"({ "name": "A", "components": [ { "type": "Spinner", "mode": "Fast" } ] })",
     "bad.json: A: Spinner.mode: \"Fast\" is not a value of Mode (Idle, Spin, Wobble)"},
    {"record field type",
     R"({ "name": "A", "components": [ { "type": "Spinner", "entries": [ {}, { "price": "x" } ] } ] })",
     "bad.json: A: Spinner.entries: element 1: Entry.price: expected a whole number, got the string \"x\""},
    {"record unknown field",
     R"({ "name": "A", "components": [ { "type": "Spinner", "entries": [ { "cost": 1 } ] } ] })",
     "bad.json: A: Spinner.entries: element 0: Entry has no field \"cost\""},
    {"layer mask name", R"({ "name": "A", "components": [ { "type": "Spinner", "mask": ["Default", "Lava"] } ] })",
     "bad.json: A: Spinner.mask: unknown layer \"Lava\""},
    {"dangling reference",
     R"({ "name": "A", "components": [ { "type": "Spinner", "target": "B/Nope" } ], "children": [ { "name": "B" } ] })",
     "bad.json: A: Spinner.target: no object \"B/Nope\" in this file"},
    {"reference without the component",
     R"({ "name": "A", "children": [ { "name": "B", "components": [ { "type": "Spinner", "buddy": "" } ] } ] })",
     "bad.json: A/B: Spinner.buddy: object \"\" has no component of the field's type"},
    {"reference in a list", R"({ "name": "A", "components": [ { "type": "Spinner", "spots": ["", "C"] } ] })",
     "bad.json: A: Spinner.spots: no object \"C\" in this file"},
    {"missing template", R"({ "name": "A", "components": [ { "type": "Spinner", "prefab": "prefabs/none.json" } ] })",
     "bad.json: A: Spinner.prefab: template \"prefabs/none.json\" did not load (prefabs/none.json: cannot be read)"},
    {"bad template", R"({ "name": "A", "components": [ { "type": "Spinner", "prefab": "prefabs/broken.json" } ] })",
     "bad.json: A: Spinner.prefab: template \"prefabs/broken.json\" did not load (prefabs/broken.json: Broken: "
     "Spinner.speed: expected a number, got true)"},
    {"template that contains itself",
     R"({ "name": "A", "components": [ { "type": "Spinner", "prefab": "prefabs/loop.json" } ] })",
     "bad.json: A: Spinner.prefab: template \"prefabs/loop.json\" did not load (prefabs/loop.json: Loop: "
     "Spinner.prefab: template \"prefabs/loop.json\" did not load (prefabs/loop.json: the template contains itself))"},
    {"unknown asset", R"({ "name": "A", "components": [ { "type": "Spinner", "mesh": "Sphere" } ] })",
     "bad.json: A: Spinner.mesh: no asset named \"Sphere\""},
    {"unknown layer", R"({ "name": "A", "children": [ { "name": "B", "layer": "Lava" } ] })",
     "bad.json: A/B: layer: unknown layer \"Lava\""},
    {"layer out of range", R"({ "name": "A", "layer": 32 })", "bad.json: A: layer: number 32 is out of range"},
    {"float out of range", R"({ "name": "A", "components": [ { "type": "Spinner", "speed": -1e39 } ] })",
     "bad.json: A: Spinner.speed: number -1e+39 is out of range"},
    {"vector element out of range", R"({ "name": "A", "components": [ { "type": "Spinner", "axis": [0, 1e39, 0] } ] })",
     "bad.json: A: Spinner.axis: number 1e+39 is out of range"},
    {"unknown object key", R"({ "name": "A", "children": [ { "name": "B", "colour": 1 } ] })",
     "bad.json: A/B: unknown key \"colour\""},
    {"unknown transform key", R"({ "name": "A", "transform": { "pos": [0, 0, 0] } })",
     "bad.json: A: transform: unknown key \"pos\" (position, rotation, scale)"},
    {"rotation form", R"({ "name": "A", "transform": { "rotation": [0, 0] } })",
     "bad.json: A: transform.rotation: expected an array of 3 or 4 numbers, got an array of 2"},
    {"enum number", R"({ "name": "A", "components": [ { "type": "Spinner", "mode": 5 } ] })",
     "bad.json: A: Spinner.mode: 5 is not a value of Mode"},
    {"record by unknown name",
     R"({ "name": "A", "components": [ { "type": "Spinner", "looks": ["Shiny", "Dull"] } ] })",
     "bad.json: A: Spinner.looks: element 1: no asset named \"Dull\""},
    {"property value", R"({ "name": "A", "components": [ { "type": "Spinner", "power": [1] } ] })",
     "bad.json: A: Spinner.power: expected a number, got an array of 1"},
    {"component without type", R"({ "name": "A", "components": [ { "speed": 1 } ] })",
     "bad.json: A: components: a component without a \"type\" name"},
    {"required reference left out",
     R"({ "objects": [ { "name": "A", "children": [ { "name": "Post", "components": [ { "type": "Guard", "shape": "Cube" } ] } ] } ] })",
     "bad.json: A/Post: Guard.watch: a required reference is empty"},
    {"required reference set to null",
     R"({ "name": "A", "components": [ { "type": "Guard", "watch": null, "shape": "Cube" } ] })",
     "bad.json: A: Guard.watch: a required reference is empty"},
    {"required asset left out", R"({ "name": "A", "components": [ { "type": "Guard", "watch": "" } ] })",
     "bad.json: A: Guard.shape: a required reference is empty"},
    {"required reference empty in a template copy",
     R"({ "objects": [ { "name": "Gate", "children": [ { "template": "prefabs/post.json", "name": "Left" } ] } ] })",
     "bad.json: Gate/Left/Lamp: Guard.watch: a required reference is empty"},
};

// Adds a kBad row to the fixture, so each row runs as a test of its own with a clean folder and
// counter.
class BadFiles : public AssetFiles, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadFiles, FailWithOneLineAndLeaveNothingBuilt) {
    const BadCase& c = GetParam();
    // Written for each row, though only the rows that name these files use them. This one is valid
    // JSON with a wrong value, so its own error must appear inside the scene's message.
    Write("prefabs/broken.json", R"({ "name": "Broken", "components": [ { "type": "Spinner", "speed": true } ] })");
    // Names itself as its prefab, so loading it asks for it again before the first load is done.
    // The loader has to notice this instead of going round without end.
    Write("prefabs/loop.json",
          R"({ "name": "Loop", "components": [ { "type": "Spinner", "prefab": "prefabs/loop.json" } ] })");
    // Loads as a template. It is refused only when a scene places it and nothing fills the guard's
    // `watch`.
    Write("prefabs/post.json", kPost);
    Write("scenes/bad.json", c.file);

    Scene scene("probe");
    // Stands in the scene before the load, so the test can tell removing what the file made from
    // emptying the whole scene.
    scene.CreateGameObject("Existing");
    std::string error;
    EXPECT_FALSE(LoadSceneFile(scene, "scenes/bad.json", &error));
    std::string expected = c.error;
    // The rows begin with "bad.json", which is 8 characters. The loader reports the path as it was
    // given, so that part is swapped for the path used above.
    expected.replace(0, 8, "scenes/bad.json");
    // Rows ending in "..." fix only the start of the message: the rest is the parser's own wording
    // or a long list of fields. The size is tested first because size() - 3 would wrap round on a
    // shorter string.
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0)
        EXPECT_EQ(error.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3)) << error;
    else
        EXPECT_EQ(error, expected);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // ASSERT, because the next line reads element 0.
    ASSERT_EQ(scene.objects().size(), 1u) << "what the file made is gone";
    EXPECT_EQ(scene.objects()[0]->name, "Existing");
    // Components built before the error was met must be dropped without having woken.
    EXPECT_EQ(g_awakes, 0);
}

// GoogleTest needs unique names made of letters, digits and underscores, so the row's description
// is converted: "not an object" becomes "not_an_object".
INSTANTIATE_TEST_SUITE_P(Cases, BadFiles, ::testing::ValuesIn(kBad), [](const auto& info) {
    std::string n = info.param.what;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char can hold.
    for (char& ch : n)
        if (!isalnum((unsigned char)ch)) ch = '_';
    return n;
});

TEST_F(AssetFiles, EngineRefusesABadSceneAndKeepsTheCurrentOne) {
    Write("scenes/Good.json", R"({ "objects": [ { "name": "Keeper", "components": [ { "type": "Spinner" } ] } ] })");
    // Half is valid and comes before the object that fails. Its absence later shows that the whole
    // file is refused, not just the broken object.
    Write("scenes/Bad.json", R"({ "objects": [ { "name": "Half", "components": [ { "type": "Spinner" } ] },
                                              { "name": "Rest", "components": [ { "type": "Spinner", "target": "Gone" } ] } ] })");
    ASSERT_TRUE(SceneManager::LoadSceneNow("Good"));
    std::vector<std::string> lines;
    // The sink holds a reference to `lines`, so it has to be removed before that vector goes out
    // of scope.
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    // Keeper's spinner belongs to a scene that has already loaded, so the count is compared with
    // this value and not with zero.
    int awakesBefore = g_awakes;
    EXPECT_FALSE(SceneManager::LoadSceneNow("Bad"));
    // Gives no result to check here, unlike LoadSceneNow, so a frame is run and the failure is
    // looked for in the log.
    SceneManager::LoadScene("Missing");
    Engine::Frame(1 / 60.0f);
    Log::SetSink(nullptr);

    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Good");
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("Half"), nullptr);
    EXPECT_EQ(g_awakes, awakesBefore);
    bool named = false, missing = false;
    // Searches the lines for both messages, so their order and anything else that gets logged do
    // not matter.
    for (auto& l : lines) {
        named |= l.find("scenes/Bad.json: Rest: Spinner.target: no object \"Gone\" in this file") != std::string::npos;
        missing |= l.find("scenes/Missing.json: cannot be read") != std::string::npos;
    }
    EXPECT_TRUE(named);
    EXPECT_TRUE(missing);
}

TEST_F(AssetFiles, RequiredReferencesMayBeLeftToWhoeverPlacesATemplate) {
    Write("prefabs/post.json", kPost);
    std::string error;
    // The guard's `watch` is empty here and the load must still succeed, because a template is not
    // yet placed in a scene.
    EXPECT_NE(LoadTemplate("prefabs/post.json", &error), nullptr) << error;
    // A scene fills the copy's reference through a component of the copy's root.
    Write("prefabs/lamp.json", R"({ "name": "Lamp", "components": [ { "type": "Guard", "shape": "Cube" } ] })");
    Scene scene("probe");
    // The scene's Guard entry is matched with the one on the copy's root and sets only `watch`;
    // `shape` still comes from the template. "Gate" exists only in the scene, so required
    // references must be checked after the override has been resolved.
    ASSERT_TRUE(LoadSceneText(scene, R"({ "objects": [ { "name": "Gate" },
        { "template": "prefabs/lamp.json", "components": [ { "type": "Guard", "watch": "Gate" } ] } ] })",
                              "scenes/placed.json", &error))
        << error;
    Guard* g = scene.FindObjectOfType<Guard>();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->watch.get(), scene.Find("Gate")->transform());
}

TEST_F(AssetFiles, AnEmptyRequiredReferenceRefusesTheSceneInOneLineAndKeepsTheCurrentOne) {
    Write("scenes/Good.json", R"({ "objects": [ { "name": "Keeper", "components": [ { "type": "Spinner" } ] } ] })");
    // Tower is valid and has a spinner, so it would raise the wake count if the scene were
    // accepted in part. The empty `watch` sits one level down in a later object.
    Write("scenes/Unwatched.json", R"({ "objects": [ { "name": "Tower", "components": [ { "type": "Spinner" } ] },
        { "name": "Wall", "children": [ { "name": "Post", "components": [ { "type": "Guard", "shape": "Cube" } ] } ] } ] })");
    ASSERT_TRUE(SceneManager::LoadSceneNow("Good"));
    std::vector<std::string> lines;
    Log::SetSink([&](const std::string& l) { lines.push_back(l); });
    int awakesBefore = g_awakes;
    SceneManager::LoadScene("Unwatched");
    Engine::Frame(1 / 60.0f);
    // Removed before the checks, since a failing ASSERT below would leave the test while the sink
    // still referred to `lines`.
    Log::SetSink(nullptr);

    EXPECT_EQ(SceneManager::GetActiveScene().name(), "Good");
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("Tower"), nullptr);
    EXPECT_EQ(g_awakes, awakesBefore) << "nothing of the refused scene woke";
    // Other lines may be logged as well. Exactly one may mention Guard, so the same failure must
    // not be reported both where it is found and again further up.
    std::vector<std::string> naming;
    for (auto& l : lines)
        if (l.find("Guard") != std::string::npos) naming.push_back(l);
    ASSERT_EQ(naming.size(), 1u);
    // The logged line is the loader's message with "error: " in front, and it names the file, the
    // object's path and the field.
    EXPECT_EQ(naming[0], "error: scenes/Unwatched.json: Wall/Post: Guard.watch: a required reference is empty");
}

}  // namespace
