// Console commands for the level's screens: press a UI button as a finger would, read a
// UI text, tap where a scene object shows. Scripted play-throughs go through these.
#include <cstdlib>
#include <string>
#include <vector>

#include "app/console.h"
#include "app/console_city.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/ui.h"
#include "game/city/CoinManager.h"

namespace {
// By path from a root ("HUD/WinUI/Next") or by name, hidden objects included, so that a
// hidden button can be told apart from a missing one.
GameObject* findAny(const std::string& what) {
    Scene& s = SceneManager::GetActiveScene();
    size_t slash = what.find('/');
    for (GameObject* go : s.objects()) {
        if (slash == std::string::npos) {
            if (go->name == what) return go;
            continue;
        }
        if (go->transform()->parent() || go->name != what.substr(0, slash)) continue;
        if (Transform* t = go->transform()->Find(what.substr(slash + 1))) return t->gameObject();
    }
    return nullptr;
}

// Prefers an object that is shown when several carry the name.
GameObject* findPreferShown(const std::string& what) {
    if (GameObject* go = SceneManager::GetActiveScene().Find(what)) return go;
    return findAny(what);
}

std::string press(const std::vector<std::string>& a) {
    if (a.size() != 1) return "error: usage: press PATH";
    GameObject* go = findPreferShown(a[0]);
    if (!go) return "error: no object " + a[0];
    Button* b = go->GetComponent<Button>();
    if (!b) return "error: " + a[0] + " is not a button";
    if (!go->activeInHierarchy()) return "error: " + a[0] + " is hidden";
    if (!b->IsInteractable()) return "error: " + a[0] + " is not interactable";
    RectTransform* rt = go->GetComponent<RectTransform>();
    if (!rt) return "error: " + a[0] + " has no rect";
    UISystem& ui = SceneManager::GetActiveScene().system<UISystem>();
    ui.Layout();
    Vector2 at = rt->screenRect().center();
    if (ui.ButtonAt(at) != b) return "error: " + a[0] + " is covered";
    ui.TapAt(at);
    return "ok";
}

std::string text(const std::vector<std::string>& a) {
    if (a.size() != 1) return "error: usage: text NAME";
    GameObject* go = findPreferShown(a[0]);
    if (!go && a[0].find('.') != std::string::npos) return TextOfComponentField(a[0]);
    if (!go) return "error: no object " + a[0];
    Text* t = go->GetComponent<Text>();
    if (!t) t = go->GetComponentInChildren<Text>(true);
    if (!t) return "error: " + a[0] + " has no text";
    std::string out = t->text;
    for (char& c : out)
        if (c == '\n') c = ' ';
    return out;
}

// A quick tap where an object shows on the screen (the middle of its collider, else its
// position), as a finger tapping what it sees: `tapon NAME`.
std::string tapOn(const std::vector<std::string>& a) {
    if (a.size() != 1) return "error: usage: tapon NAME";
    GameObject* go = SceneManager::GetActiveScene().Find(a[0]);
    if (!go) return "error: no shown object " + a[0];
    Camera* cam = Camera::main();
    if (!cam) return "error: no camera";
    Collider* c = go->GetComponent<Collider>();
    Vector3 sp = cam->WorldToScreenPoint(c ? c->bounds().center : go->transform()->position());
    if (sp.z <= 0 || sp.x < 0 || sp.y < 0 || sp.x > (float)Screen::width || sp.y > (float)Screen::height)
        return "error: " + a[0] + " is off the screen";
    Input::QueuePointerDown(0, sp.x, sp.y);
    Input::QueuePointerUp(0);
    return "ok";
}

}  // namespace

namespace {
// Pays coins as a titan kill does: `addcoins COINS VISUALS`.
std::string addCoins(const std::vector<std::string>& a) {
    if (a.size() != 2) return "error: usage: addcoins COINS VISUALS";
    char* end = nullptr;
    long coins = std::strtol(a[0].c_str(), &end, 10);
    if (a[0].empty() || *end) return "error: not an integer: " + a[0];
    long visuals = std::strtol(a[1].c_str(), &end, 10);
    if (a[1].empty() || *end) return "error: not an integer: " + a[1];
    CoinManager* cm = SceneManager::GetActiveScene().FindObjectOfType<CoinManager>();
    if (!cm) return "error: no CoinManager in the scene";
    cm->AddCoins((int)coins, (int)visuals);
    return "ok";
}

}  // namespace

GF_INSTALL(ConsoleLevel) {
    Console::AddCommand("press", press);
    Console::AddCommand("tapon", tapOn);
    Console::AddCommand("text", text);
    Console::AddCommand("addcoins", addCoins);
}
