#pragma once
// Draws a scene with OpenGL ES 3.0 (GLSL ES 3.00, highp; the same shaders run as desktop
// GL 3.3 core and WebGL2): lit flat-shaded meshes (instanced by mesh, static geometry merged
// into one batch), GPU-skinned meshes, sprites, lines, particles and blob shadows with one
// directional light, hemispheric ambient and distance fog; then the UI draw list on top.
// Needs a current GL context (see engine/platform).
#include <functional>
#include <memory>
#include <string>

#include "engine/render/image.h"

class Scene;
class Camera;
struct UIDrawList;

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;

    // Compiles the shaders; false (with a one-line reason) when GL is not usable. A quick
    // start leaves what the first frames can do without for FinishStart: the fog-free variant
    // of the lit program (until it is ready the fogged one draws those meshes, in the same
    // colours, as no fog reaches them), so that the first frame comes sooner.
    bool Init(std::string& error, bool quickStart = false);
    // Readies the driver for the first frame (after Init, while there is time to spare): the
    // window's buffers cleared once and a triangle drawn with each program in each set of
    // states a frame draws with (a software driver builds its code for a program and states
    // when they are first drawn with), then what a quick start left, until `stop` says to stop
    // (asked before each program and set of states). Leaves nothing behind: every frame
    // starts with a clear.
    void WarmUp(const std::function<bool()>& stop = nullptr);
    // One piece of what a quick start left (a program's link, or the driver's code for it: a
    // few milliseconds each), for a moment between frames; false once nothing is left.
    bool FinishStart();
    // Builds the merged static geometry of `scene` as it stands, with its vertices in the
    // GPU's layout, away from the GL thread (no GL call): the loading thread does it once the
    // first frame's logic has run, and the renderer's next frame of that scene takes it instead
    // of building it, unless the scene's static renderers changed in between.
    static void PrepareStatic(Scene& scene);
    bool ready() const;
    void SetViewport(int width, int height);
    // Where the viewport's lower-left corner sits in the window (a portrait column in a
    // wide window); the rest of the window is cleared black each frame.
    void SetViewportOrigin(int x, int y);
    int width() const;
    int height() const;

    // Clears to the camera's colour and draws everything the scene's lists hold. Without a
    // camera the frame is cleared to black.
    void RenderFrame(Scene& scene, Camera* camera);
    // Screen-space triangles in pixels (origin bottom-left) over whatever was drawn.
    void DrawUI(const UIDrawList& list);
    // The current back buffer (call before the swap); rows bottom-up.
    Image2D ReadPixels();
    // Waits until the GPU is done (benchmarks).
    void Finish();
    // Hands what has been drawn so far to the driver (glFlush).
    void Flush();
    // The 3D scene's resolution as a share of the screen's (0.25 to 1; the UI is always drawn
    // at full resolution). Below 1 the scene is drawn smaller and stretched, filtered.
    void SetRenderScale(float scale);
    float renderScale() const;

    // The only renderer of the process (the window's): images that do not keep their pixels
    // (Image2D::keepPixels) lose them once uploaded. Off by default, where another renderer
    // (a test's) may have to upload the same image again.
    void SetReleasesPixels(bool releases);

    struct Stats {
        int drawCalls = 0;
        int triangles = 0;
        int instances = 0;
        int culled = 0;
    };
    const Stats& stats() const;
    // The GL version and renderer strings of the context, for the start-up line.
    std::string description() const;

    // Where the frame's UI comes from: the UI facility registers a source that builds the
    // draw list of a scene's canvases for a w x h screen (nullptr: nothing to draw).
    using UISource = std::function<const UIDrawList*(Scene& scene, int width, int height)>;
    static void SetUISource(UISource source);
    static const UISource& uiSource();

    // The renderer of the running window, if any (set by the platform layer).
    static Renderer* current();
    static void SetCurrent(Renderer* r);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
