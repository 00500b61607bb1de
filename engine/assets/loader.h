#pragma once
// Scenes and templates from JSON files under Application::contentPath.
// A file holds one object ({"name": ..., "components": [...], "children": [...]}) or, for a
// scene, {"objects": [ ...root objects... ]}. Each object: name, tag, layer (a name or a
// number), active, transform {position, rotation (Euler, or 4 quaternion numbers), scale},
// components [{"type": "Name", field: value, ...}], children [...]. An object may instead
// be {"template": "prefabs/x.json", ...} to place a copy of a template, with its own name,
// tag, layer, active and transform overriding the template's; its "components" change the
// copy's component of the same type (or add one), its "children" are added to the copy.
// A bad file fails whole with one line "FILE: OBJECT/PATH: Component.field: what is wrong"
// and leaves nothing of itself behind.
#include <string>

class Component;
class GameObject;
class Scene;

// Adds the file's objects to `scene` (between BeginBuild/EndBuild, so components wake only
// once every field and reference is set). `path` is relative to the content folder.
bool LoadSceneFile(Scene& scene, const std::string& path, std::string* error = nullptr);
// The same from text; `label` names the file in messages.
bool LoadSceneText(Scene& scene, const std::string& text, const std::string& label, std::string* error = nullptr);

// A template by asset path ("prefabs/hook.json"), loaded once into the template store and
// never woken; Instantiate copies it. nullptr (and the error) when the file is bad.
const GameObject* LoadTemplate(const std::string& path, std::string* error = nullptr);
// The scene templates live in (isTemplateStore).
Scene& TemplateStore();
// A template built in code, known from now on by an asset path as if loaded from it (tests).
void AddTemplate(const std::string& path, GameObject* root);
// Drops every loaded template (tests; content edited on disk).
void ClearTemplates();

// Writing objects back as files: what was built in code becomes data. Only registered
// component types are written, with the fields that differ from a fresh component.
// References inside the written hierarchy become paths, references to loaded templates
// their asset paths; anything else is written as null.
std::string SaveSceneText(const Scene& scene);         // {"objects": [...]}
std::string SaveTemplateText(const GameObject* root);  // one object, paths from it
bool WriteContentFile(const std::string& path, const std::string& text, std::string* error = nullptr);

// One field of a live component as file text, and set from such text (the console, tests).
// Paths in references start at the component's root object or at a root of its scene.
bool GetFieldText(const Component& c, const std::string& field, std::string& text, std::string* error = nullptr);
bool SetFieldText(Component& c, const std::string& field, const std::string& text, std::string* error = nullptr);

// Makes SceneManager build scenes it has no builder for from scenes/<NAME>.json.
// (Done at start-up by this library; call again after SceneManager state was reset.)
void InstallSceneFileLoader();
