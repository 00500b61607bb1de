// The checked-in content: every scene and template file loads, and each game scene file
// holds the same hierarchy as the scene the game builds under that name.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "content_world.h"
#include "engine/assets/fields.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/prefs/prefs.h"
#include "game/services/Brevlo.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> contentFiles(const std::string& folder) {
    std::vector<std::string> out;
    fs::path root = fs::path(GF_SOURCE_DIR) / "content";
    if (!fs::exists(root / folder)) return out;
    for (auto& e : fs::recursive_directory_iterator(root / folder))
        if (e.is_regular_file() && e.path().extension() == ".json")
            out.push_back(fs::relative(e.path(), root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string num(float v) {
    float r = std::round(v * 1000) / 1000;
    if (r == 0) r = 0;  // no "-0"
    std::ostringstream s;
    s << r;
    return s.str();
}

// Names, tags, layers, activity, local placement and component types, depth first.
void describe(const GameObject* go, int depth, std::string& out) {
    const Transform* t = go->transform();
    Vector3 p = t->localPosition(), e = t->localEulerAngles(), s = t->localScale();
    out += std::string(depth * 2, ' ') + go->name + " tag=" + go->tag + " layer=" + std::to_string(go->layer) +
           (go->activeSelf() ? "" : " inactive") + " at " + num(p.x) + "," + num(p.y) + "," + num(p.z) + " rot " +
           num(e.x) + "," + num(e.y) + "," + num(e.z) + " scale " + num(s.x) + "," + num(s.y) + "," + num(s.z) + " [";
    for (auto& c : go->components()) {
        if (c.get() == t || c->destroyed()) continue;
        const Component& comp = *c;
        const ComponentType* type = TypeRegistry::Get().Find(typeid(comp));
        out += std::string(" ") + (type ? type->name : "?");
    }
    out += " ]\n";
    for (const Transform* ch : t->children())
        if (!ch->gameObject()->destroyed()) describe(ch->gameObject(), depth + 1, out);
}

std::string describe(const Scene& s) {
    std::string out;
    for (GameObject* r : s.rootObjects()) describe(r, 0, out);
    return out;
}

using Content = ContentWorld;

TEST_F(Content, EverySceneAndTemplateFileLoads) {
    for (const std::string& f : contentFiles("scenes")) {
        Scene scratch("scratch");
        scratch.BeginBuild();  // looked at, never woken
        std::string error;
        EXPECT_TRUE(LoadSceneFile(scratch, f, &error)) << error;
        EXPECT_FALSE(scratch.rootObjects().empty()) << f;
    }
    for (const std::string& f : contentFiles("prefabs")) {
        std::string error;
        EXPECT_NE(LoadTemplate(f, &error), nullptr) << error;
    }
}

TEST_F(Content, GameScenesHaveTheirFiles) {
    for (const char* name : {"Launch", "MENUCITY", "GAME", "GAME_HARD"}) {
        std::string file = std::string("scenes/") + name + ".json";
        Scene fromFile(name);
        fromFile.BeginBuild();
        std::string error;
        ASSERT_TRUE(LoadSceneFile(fromFile, file, &error)) << error;

        // Whatever the game builds under this name (its own builder or the file).
        ASSERT_TRUE(SceneManager::LoadSceneNow(name)) << name;
        // The level scenes build their level on wake, after everything the file holds.
        std::string built = describe(SceneManager::GetActiveScene()), expected = describe(fromFile);
        EXPECT_EQ(built.substr(0, expected.size()), expected) << file;
    }
}

// Every field of every registered component type writes a value that reads back: a field
// type whose two directions disagree shows up here, not in a designer's file.
TEST(RegisteredFields, EachFieldReadsWhatItWrites) {
    Scene scratch("scratch");
    scratch.BeginBuild();  // components are made, never woken
    int fields = 0;
    for (const std::string& name : TypeRegistry::Get().names()) {
        const ComponentType* type = TypeRegistry::Get().Find(name);
        if (name == "Transform") continue;
        GameObject* go = scratch.CreateGameObject(name);
        Component* c = type->create(*go);
        for (const std::string& field : FieldRegistry::Get().FieldNames(*c)) {
            std::string text, error;
            ASSERT_TRUE(GetFieldText(*c, field, text, &error)) << error;
            EXPECT_TRUE(SetFieldText(*c, field, text, &error)) << error << " (written as " << text << ")";
            std::string again;
            ASSERT_TRUE(GetFieldText(*c, field, again, &error)) << error;
            EXPECT_EQ(again, text) << name << "." << field;
            ++fields;
        }
    }
    EXPECT_GT(fields, 0);
}

}  // namespace
