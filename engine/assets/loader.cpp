#include "engine/assets/loader.h"

#include "engine/core/engine.h"

bool LoadSceneText(Scene&, const std::string&, const std::string& label, std::string* error) {
    if (error) *error = label + ": scene files cannot be read yet";
    return false;
}
bool LoadSceneFile(Scene& scene, const std::string& path, std::string* error) {
    return LoadSceneText(scene, "", path, error);
}
const GameObject* LoadTemplate(const std::string& path, std::string* error) {
    if (error) *error = path + ": templates cannot be read yet";
    return nullptr;
}
Scene& TemplateStore() {
    static Scene s("templates");
    s.isTemplateStore = true;
    return s;
}
void ClearTemplates() {}
void InstallSceneFileLoader() {}
