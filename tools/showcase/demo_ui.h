#pragma once
// The renderer's showcase with a HUD and a station panel built from the UI facility's
// components: what the README screenshot shows ("RenderDemo" in the windowed run).
#include <string>

class Scene;

// Adds the HUD (hearts, coin counter, titan count over a fill bar) and a panel with a
// picture, rich text and a button to `scene`.
void BuildDemoUI(Scene& scene);
// The 3D showcase (tools/showcase/render_demo.h) plus that UI; a SceneManager builder.
bool BuildRenderDemoWithUI(Scene& scene, const std::string& name);
