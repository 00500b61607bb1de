// Every target that owns a window draws the UI facility's frame draw list (the scene's
// canvases and the publisher overlays) over the 3D image.
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

namespace {
[[maybe_unused]] const bool g_uiSourceSet = [] {
    Renderer::SetUISource([](Scene&, int, int) -> const UIDrawList* { return &UI::FrameDrawList(); });
    return true;
}();
}  // namespace
