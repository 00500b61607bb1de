#pragma once
// The screen-space UI: a Canvas of RectTransforms holding Images, Texts and Buttons,
// drawn in hierarchy order (later siblings on top) and hit-tested topmost first.
//
// Units: a Canvas lays its children out in canvas units; its Transform carries the scale
// factor from the reference resolution to the screen, so Transform positions of UI
// objects are screen pixels (origin bottom-left), the same space as Input::mousePosition.
// Moving a UI object's Transform (hand.SetPosition(Input::mousePosition())) moves its
// anchoredPosition along; setting anchoredPosition moves the Transform at the next layout.
// Layout, button handling and the draw list are done once per frame after LateUpdate.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/registry.h"
#include "engine/core/scene.h"
#include "engine/render/drawlist.h"
#include "engine/render/image.h"
#include "engine/ui/font.h"

struct UIRect {
    float x = 0, y = 0, width = 0, height = 0;  // x, y: the lower-left corner
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // The rectangle in this object's own units, relative to its pivot, from the current
    // anchors, size and parents (valid before the first layout too).
    UIRect rect() const;
    Vector2 size() const {
        UIRect r = rect();
        return {r.width, r.height};
    }
    // The rectangle the last layout drew and hit-tested.
    const UIRect& laidOutRect() const { return rect_; }
    // Corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vector3 out[4]) const;
    // Screen-pixel bounds of the corners.
    UIRect screenRect() const;
    bool ContainsScreenPoint(Vector2 p) const;
    // Lays this object (and what is below it) out now rather than at the end of the frame.
    void ForceLayout();

private:
    friend class UISystem;
    friend struct UILayout;
    UIRect rect_;
    Vector2 lastLocal_, lastAnchored_;
    bool laidOut_ = false;
};

class Canvas : public Behaviour {
public:
    Vector2 referenceResolution{720, 1280};
    // 0 scales with the screen width, 1 with its height, between: a logarithmic blend.
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    float scaleFactor() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

// Fades and switches off input for everything below it.
class CanvasGroup : public Behaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class UIBuilder;

// What draws: the base of Image and Text.
class Graphic : public Behaviour {
public:
    Color color = Color::white();
    bool raycastTarget = true;
    RectTransform* rectTransform() const { return GetComponent<RectTransform>(); }
    // Writes this graphic's triangles, tinted by `tint` (alpha from groups, button state).
    virtual void Populate(UIBuilder& b, const Color& tint) = 0;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top.
    // Radial360: 0 bottom, 1 right, 2 top, 3 left (where the sweep starts).
    enum FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 1 };

    std::shared_ptr<Sprite> sprite;  // none: a plain colour
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;
    float pixelsPerUnitMultiplier = 1;  // sliced borders: larger means thinner

    // Scene files name the type "imageType" ("type" names the component there).
    Type imageType() const { return type; }
    void SetImageType(Type t) { type = t; }

    void Populate(UIBuilder& b, const Color& tint) override;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    enum class Wrap { Wrap, Overflow };
    std::string text;
    std::shared_ptr<Font> font;  // none: the default font
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1;
    bool richText = true;
    Wrap horizontalOverflow = Wrap::Wrap;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    // Size of the laid-out text in this object's units (after best fit).
    Vector2 textSize();
    void Populate(UIBuilder& b, const Color& tint) override;

private:
    struct LayoutCache;
    std::shared_ptr<LayoutCache> cache_;
    const struct TextLayoutOut& layout(const Font& font, const UIRect& r);
};

// Draws its graphic again four times, shifted by ±effectDistance, behind it.
class Outline : public Behaviour {
public:
    Color effectColor{0, 0, 0, 0.5f};
    Vector2 effectDistance{1, -1};
    bool useGraphicAlpha = true;
};

// Places its active children in a row, a column or a grid inside its rect (minus
// padding), as a heart row or a list of badges; hidden children leave no gap.
class LayoutGroup : public Behaviour {
public:
    enum class Direction { Horizontal, Vertical, Grid };
    Direction direction = Direction::Horizontal;
    Vector4 padding;  // left, right, top, bottom
    Vector2 spacing;  // x between columns, y between rows
    TextAnchor childAlignment = TextAnchor::UpperLeft;
    // Grid: every child gets this size; constraintCount > 0 fixes the number of columns,
    // otherwise as many as fit the width.
    Vector2 cellSize{100, 100};
    int constraintCount = 0;
};

// One persistent click handler in scene data: the operation `operation` of the component
// of type `component` on `target`, with an optional argument ("" none, "true"/"false",
// an integer or a decimal number).
struct ButtonCall {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    std::string argument;
};

class Button : public Behaviour {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic;  // tinted by state; default: the graphic on this object
    Color normalColor = Color::white();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::vector<ButtonCall> onClick;

    Button() = default;
    // Listeners added from code stay with their button; a copy starts without them.
    Button(const Button& o);

    void AddListener(std::function<void()> fn) { listeners_.push_back(std::move(fn)); }
    void RemoveAllListeners() { listeners_.clear(); }
    // Runs the click handlers as a completed press would (scene calls, then listeners).
    void Click();
    bool pressed() const { return pressed_; }
    // True when the button takes presses: interactable, active, and no group forbids it.
    bool IsInteractable() const;

protected:
    void OnDisable() override { pressed_ = false; }

private:
    friend class UISystem;
    std::vector<std::function<void()>> listeners_;
    bool pressed_ = false;
};

// Receives the triangles of the graphics in drawing order and batches them by texture.
class UIBuilder {
public:
    explicit UIBuilder(UIDrawList& list) : list_(list) {}
    // Maps local coordinates (the graphic's own units, relative to its pivot) to pixels.
    void SetTransform(const Matrix4x4& m) { m_ = m; }
    void SetOffset(Vector2 pixels) { offset_ = pixels; }
    // The rect transform of the graphic being written (saves each graphic a lookup).
    void SetTarget(const RectTransform* rt) { target_ = rt; }
    const RectTransform* target() const { return target_; }
    void SetColorOverride(const Color* c) {
        override_ = c ? *c : Color();
        hasOverride_ = c != nullptr;
    }
    // A local-space quad: corners lower-left, upper-left, upper-right, lower-right.
    void Quad(const Image2D* texture, const Vector2 pos[4], const Vector2 uv[4], const Color& color);
    // Axis-aligned local rectangle with a uv rectangle.
    void Rect(const Image2D* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              const Color& color);
    // A fan of triangles around `center` (radial fills).
    void Polygon(const Image2D* texture, const std::vector<Vector2>& pos, const std::vector<Vector2>& uv,
                 const Color& color);
    UIDrawList& list() { return list_; }

private:
    void Use(const Image2D* texture, uint32_t indexCount);
    UIVertex vert(Vector2 p, Vector2 uv, const Color& c) const;
    UIDrawList& list_;
    Matrix4x4 m_ = Matrix4x4::identity();
    Vector2 offset_;
    const RectTransform* target_ = nullptr;
    Color override_;
    bool hasOverride_ = false;
};

// Per-scene UI: layout, button presses and the draw list, after LateUpdate each frame.
class UISystem : public SceneSystem {
public:
    explicit UISystem(Scene& scene);
    ~UISystem() override;
    void PostLateUpdate() override;
    void OnObjectDestroyed(Object* o) override;

    // Lays out every canvas for the current screen size.
    void Layout();
    // Rebuilds the draw list from the current layout.
    void Build();
    const UIDrawList& drawList() const { return list_; }

    // The topmost graphic that takes raycasts at a screen point, or nullptr.
    Graphic* Raycast(Vector2 screenPoint);
    // The button a press at this point would reach (the topmost raycast target's button).
    Button* ButtonAt(Vector2 screenPoint);
    // True while the pointer is over a raycast target (as of the last layout).
    bool IsPointerOverUI() const { return pointerOverUI_; }
    // Presses the button found at a screen point as a tap would (tests, the console).
    bool TapAt(Vector2 screenPoint);

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    // The UI components of an object, cached until its component list changes.
    const struct UINode& node(GameObject* go);

private:
    struct NodeCache;
    bool HandlePointer();  // true when a press began or ended (handlers may have run)
    std::vector<Canvas*> sortedCanvases();
    void Collect();
    std::vector<Ref<Canvas>> canvases_;
    struct Hit {
        Ref<Graphic> graphic;
        Ref<Button> button;
    };
    std::vector<Hit> hits_;  // drawing order
    Ref<Button> pressed_;
    UIDrawList list_;
    bool pointerOverUI_ = false;
    std::unique_ptr<NodeCache> cache_;
};

// Text drawn straight into a builder (overlays, tools), wrapped to the rect, in the
// builder's current space; the default font.
void UIDrawText(UIBuilder& b, const std::string& text, const UIRect& rect, float size, const Color& color,
                TextAnchor align, bool rich = true);

namespace UI {
// The active scene's UI and the publisher overlays on top, rebuilt for this frame: what
// the renderer draws over the 3D image. Safe to call when the scene has no canvas.
const UIDrawList& FrameDrawList();
// Hooks that add to the frame's draw list after the scene's UI (the overlays use it).
void AddOverlayPass(std::function<void(UIBuilder&)> pass);
// The active scene's UI system (created on demand).
UISystem& System();
// True while the pointer is over a raycast target of the active scene's UI, or a
// full-screen overlay is up (a tap there is the UI's, not the game's).
bool IsPointerOverUI();
// While this says true, scene buttons take no presses (a full-screen overlay is up).
void SetInputBlocker(std::function<bool()> blocked);
}  // namespace UI
