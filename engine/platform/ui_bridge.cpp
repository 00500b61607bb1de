// Every target that owns a window draws the UI facility's frame draw list (the scene's
// canvases and the publisher overlays) over the 3D image.
#include "engine/core/registry.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui.h"

GF_INSTALL(PlatformUISource) {
    Renderer::SetUISource([](Scene&, int, int) -> const UIDrawList* { return &UI::FrameDrawList(); });
}
