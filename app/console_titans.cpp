// Console commands for the level designers' titan tools. The tools are components that act
// on the open scene, so a designer first puts one in it and then calls its operations:
//   tool LevelEditor prefabs/titan_angry.json     (the template the swap uses)
//   call LevelEditor.ReplaceTitans
//   tool RandomizeChildren Trees                  (on the object named Trees)
//   call RandomizeChildren.RandomTrees
//   tool ToolEditor Titan1                         then  call ToolEditor.SetActiveMeshes
//   titans                                        the live titans: name kind x y z
#include <sstream>
#include <string>
#include <vector>

#include "app/console.h"
#include "engine/assets/loader.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "game/titans/Footprint.h"
#include "game/titans/TitanManager.h"

namespace {

std::string tool(const std::vector<std::string>& a) {
    if (a.empty() || a.size() > 2)
        return "error: usage: tool LevelEditor [TEMPLATE] | tool RandomizeChildren|ToolEditor OBJECT";
    Scene& s = SceneManager::GetActiveScene();
    if (a[0] == "LevelEditor") {
        GameObject* host = s.Find("LevelTools");
        if (!host) host = s.CreateGameObject("LevelTools");
        LevelEditor* ed = host->GetComponent<LevelEditor>();
        if (!ed) ed = host->AddComponent<LevelEditor>();
        if (a.size() == 2) {
            std::string err;
            const GameObject* t = LoadTemplate(a[1], &err);
            if (!t) return "error: " + err;
            ed->titanToReplace = const_cast<GameObject*>(t);
        }
        return "ok";
    }
    if (a[0] == "RandomizeChildren" || a[0] == "ToolEditor") {
        if (a.size() != 2) return "error: usage: tool " + a[0] + " OBJECT";
        GameObject* go = s.Find(a[1]);
        if (!go) return "error: no object " + a[1];
        if (a[0] == "ToolEditor") {
            if (!go->GetComponent<ToolEditor>()) go->AddComponent<ToolEditor>();
        } else if (!go->GetComponent<RandomizeChildren>()) {
            go->AddComponent<RandomizeChildren>();
        }
        return "ok";
    }
    return "error: unknown tool " + a[0];
}

std::string titans(const std::vector<std::string>& a) {
    if (!a.empty()) return "error: usage: titans";
    std::ostringstream out;
    int n = 0;
    for (TitanManager* t : SceneManager::GetActiveScene().FindObjectsOfType<TitanManager>()) {
        Vector3 p = t->transform()->position();
        if (n++) out << "; ";
        out << t->gameObject()->name << " " << (t->angry ? "angry" : (t->female ? "female" : "male")) << " " << p.x
            << " " << p.y << " " << p.z;
    }
    return n ? out.str() : "none";
}
}  // namespace

GF_INSTALL(ConsoleTitans) {
    Console::AddCommand("tool", tool);
    Console::AddCommand("titans", titans);
}
