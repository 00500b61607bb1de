// The UI components and their per-scene system: layout of rect transforms under canvases,
// the vertex builder, images, text, buttons, and the pass that gathers and hit-tests them.
// Sections, in order:
//   registration   the components' fields and the sprite/font loaders
//   RectTransform  anchors, pivot and the rectangle in canvas units
//   Canvas         scale from the reference resolution
//   builder        UIBuilder: quads, slices and fills into vertices
//   Image          simple, sliced and filled pictures
//   Text           layout, best fit, rich text and outlines
//   Button         colour states and click handlers
//   UISystem       canvases in draw order, layout, collecting graphics, raycasts, presses
#include "engine/ui/ui.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets/fields.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/ui/richtext.h"
#include "engine/ui/sprites.h"

// ---- registration -------------------------------------------------------------------------

GF_INSTALL(Ui) {
    GF_COMPONENT(RectTransform);
    GF_FIELDS(RectTransform, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
    GF_COMPONENT(Canvas);
    GF_FIELDS(Canvas, referenceResolution, matchWidthOrHeight, sortingOrder);
    GF_COMPONENT(CanvasGroup);
    GF_FIELDS(CanvasGroup, alpha, interactable, blocksRaycasts);
    // Graphic gets field entries but no component entry of its own here; Image and Text, which are
    // drawn through it, are the components that scene files can name.
    GF_FIELDS(Graphic, color, raycastTarget);
    using ImageType = Image::Type;
    using ImageFillMethod = Image::FillMethod;
    using TextWrap = Text::Wrap;
    GF_ENUM(ImageType, Simple, Sliced, Filled);
    GF_ENUM(ImageFillMethod, Horizontal, Vertical, Radial360);
    GF_ENUM(TextAnchor, UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
            LowerCenter, LowerRight);
    GF_ENUM(TextWrap, Wrap, Overflow);
    GF_COMPONENT(Image);
    // The type is set through SetImageType under the name imageType, unlike the plain fields
    // listed next.
    GF_PROPERTY(Image, imageType, imageType, SetImageType);
    GF_FIELDS(Image, sprite, fillMethod, fillOrigin, fillAmount, fillClockwise, preserveAspect,
              pixelsPerUnitMultiplier);
    GF_COMPONENT(Text);
    GF_FIELDS(Text, text, font, fontSize, alignment, lineSpacing, richText, horizontalOverflow, resizeTextForBestFit,
              resizeTextMinSize, resizeTextMaxSize);
    using LayoutDirection = LayoutGroup::Direction;
    GF_ENUM(LayoutDirection, Horizontal, Vertical, Grid);
    GF_COMPONENT(LayoutGroup);
    GF_FIELDS(LayoutGroup, direction, padding, spacing, childAlignment, cellSize, constraintCount);
    GF_COMPONENT(Outline);
    GF_FIELDS(Outline, effectColor, effectDistance, useGraphicAlpha);
    GF_RECORD(ButtonCall, target, component, operation, argument);
    GF_COMPONENT(Button);
    GF_FIELDS(Button, interactable, targetGraphic, normalColor, pressedColor, disabledColor, onClick);
    // Puts Click among the operations that Button::Click looks up by name, so one button's onClick
    // list can press another button.
    GF_OPERATION(Button, Click);
}

namespace {
// Scene files name the built-in pictures and the shipped font; both are made on first use.
void installLoaders() {
    Assets::SetLoader<Sprite>([](const std::string& name) { return UISprites::Get(name); });
    Assets::SetLoader<Font>([](const std::string& name) -> std::shared_ptr<Font> {
        if (name == "DejaVuSans-Bold") return Font::Default();
        return Font::Load(Application::contentPath + "/fonts/" + name + ".ttf", 44);
    });
}

// Multiplies alpha along with the colour, so a half-transparent tint on a half-transparent colour
// gives alpha 0.25.
Color mul(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
Vector2 xy(const Vector3& v) { return {v.x, v.y}; }
// The static pointer keeps the sprite alive, so the returned reference and its address stay the
// same; Image::Populate compares addresses with it to recognise the fallback picture.
const Sprite& whiteSprite() {
    static std::shared_ptr<Sprite> s = UISprites::Get("white");
    return *s;
}
}  // namespace

GF_INSTALL(UiLoaders) { installLoaders(); }

// What the UI needs of one object, found once per change of its component list.
struct UINode {
    // No real component count equals this value, so the first call of UISystem::node for an object
    // finds a mismatch and fills the entry.
    size_t count = ~size_t(0);
    RectTransform* rect = nullptr;
    Button* button = nullptr;
    std::vector<Graphic*> graphics;
    std::vector<Outline*> outlines;
    std::vector<CanvasGroup*> groups;
    LayoutGroup* layout = nullptr;
    Canvas* canvas = nullptr;  // the object's own canvas, if it has one
};
// Keyed by the object's id. References to the values of an unordered_map survive insertions, so a
// caller may hold one UINode while a recursive walk adds nodes for the children.
struct UISystem::NodeCache {
    std::unordered_map<uint64_t, UINode> nodes;
};

// ---- RectTransform ------------------------------------------------------------------------

UIRect RectTransform::rect() const {
    Vector2 ps{(float)Screen::width, (float)Screen::height};
    // A canvas covers the whole screen in its own units, centred on its origin: 1920x1080 pixels
    // at scale 1.5 give {-640, -360, 1280, 720}.
    if (const Canvas* own = GetComponent<Canvas>()) {
        float s = own->scaleFactor();
        return {-ps.x / s * 0.5f, -ps.y / s * 0.5f, ps.x / s, ps.y / s};
    }
    // The nearest ancestor with a RectTransform or a Canvas gives the parent size, and plain
    // transforms between are passed over. The RectTransform is asked first because its rect()
    // already handles a canvas on the same object. With neither above, the raw screen size stays
    // in ps.
    for (Transform* p = transform()->parent(); p; p = p->parent()) {
        if (auto* prt = p->gameObject()->GetComponent<RectTransform>()) {
            UIRect pr = prt->rect();
            ps = {pr.width, pr.height};
            break;
        }
        if (auto* c = p->gameObject()->GetComponent<Canvas>()) {
            ps = ps / c->scaleFactor();
            break;
        }
    }
    // The anchors span a share of the parent and sizeDelta is added to it: anchors 0 and 1 in a
    // parent 400 wide with sizeDelta -20 give 380. When both anchors are equal, sizeDelta is the
    // size itself.
    Vector2 size{(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x, (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

// Corners run lower left, upper left, upper right, lower right. The rectangle is computed afresh,
// but the matrix is the transform's present one, so a position not yet laid out does not show
// here.
void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    const Matrix4x4& m = transform()->localToWorldMatrix();
    const UIRect rect_ = rect();
    out[0] = m.MultiplyPoint3x4({rect_.x, rect_.y, 0});
    out[1] = m.MultiplyPoint3x4({rect_.x, rect_.yMax(), 0});
    out[2] = m.MultiplyPoint3x4({rect_.xMax(), rect_.yMax(), 0});
    out[3] = m.MultiplyPoint3x4({rect_.xMax(), rect_.y, 0});
}

// The upright box around the four corners, larger than the rectangle itself when it is rotated.
// World x and y serve as screen pixels because UILayout::Canvas centres each root canvas on the
// screen and scales it to pixels.
UIRect RectTransform::screenRect() const {
    Vector3 c[4];
    GetWorldCorners(c);
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// Tests in local space, so rotated and scaled rectangles are hit exactly and not by their bounding
// box. It reads rect_ and therefore answers for the last layout pass.
bool RectTransform::ContainsScreenPoint(Vector2 p) const {
    Vector3 local = transform()->InverseTransformPoint({p.x, p.y, transform()->position().z});
    return rect_.Contains(xy(local));
}

// Layout runs top down: Canvas sets the root rectangle, Children hands it to the objects below,
// and Node places one of them, arranges its group if it has one, then goes on to its own children.
// A parent's rect_ must be final before a child reads it.
struct UILayout {
    // Writes the anchored positions (and grid sizes) of a group's children.
    static void Arrange(UISystem& s, Transform* t, const LayoutGroup& g, const UIRect& r) {
        std::vector<RectTransform*> kids;
        // Inactive children take no slot, so hiding one closes its gap on the next pass.
        for (Transform* ch : t->children())
            if (!ch->gameObject()->destroyed() && ch->gameObject()->activeSelf())
                if (RectTransform* k = s.node(ch->gameObject()).rect) kids.push_back(k);
        if (kids.empty()) return;
        // Padding is read as x left, y right, z top, w bottom; y points up, so the bottom padding
        // lifts the lower edge.
        UIRect area{r.x + g.padding.x, r.y + g.padding.w, r.width - g.padding.x - g.padding.y,
                    r.height - g.padding.z - g.padding.w};
        // Relies on the TextAnchor values running row by row from UpperLeft at 0: MiddleRight is
        // 5, which gives row 1 and column 2.
        int row = (int)g.childAlignment / 3, col = (int)g.childAlignment % 3;
        // Stretched sizes are measured against the whole group rectangle r, not the padded area,
        // because Node resolves the same anchors against r afterwards.
        auto sizeOf = [&](RectTransform* k) {
            if (g.direction == LayoutGroup::Direction::Grid) return g.cellSize;
            return Vector2{(k->anchorMax.x - k->anchorMin.x) * r.width + k->sizeDelta.x,
                           (k->anchorMax.y - k->anchorMin.y) * r.height + k->sizeDelta.y};
        };
        // Each child's slot: its lower-left corner and size, before block alignment.
        std::vector<UIRect> slots;
        // Slots are relative to the upper-left corner of the block of children, so their y values
        // are negative and grow downwards.
        float blockW = 0, blockH = 0;
        if (g.direction == LayoutGroup::Direction::Horizontal) {
            float x = 0;
            for (auto* k : kids) {
                Vector2 sz = sizeOf(k);
                slots.push_back({x, -sz.y, sz.x, sz.y});
                x += sz.x + g.spacing.x;
                blockH = std::max(blockH, sz.y);
            }
            // The loop adds a spacing after the last child too, which is taken off here: widths
            // 100 and 50 with spacing 10 bring x to 170 and the block to 160.
            blockW = x - g.spacing.x;
        } else if (g.direction == LayoutGroup::Direction::Vertical) {
            float y = 0;
            for (auto* k : kids) {
                Vector2 sz = sizeOf(k);
                slots.push_back({0, y - sz.y, sz.x, sz.y});
                y -= sz.y + g.spacing.y;
                blockW = std::max(blockW, sz.x);
            }
            blockH = -y - g.spacing.y;
        } else {
            // Without a fixed count, n columns need n cells and n - 1 gaps, hence the spacing
            // added to the width: width 320 with cells of 100 and gaps of 10 gives 330 / 110 = 3.
            // The inner max keeps the divisor at 1 or more, the outer one keeps at least one
            // column.
            int cols =
                g.constraintCount > 0
                    ? g.constraintCount
                    : std::max(1, (int)((area.width + g.spacing.x) / std::max(1.0f, g.cellSize.x + g.spacing.x)));
            // Fewer children than columns shrink the block to what is there, so centred and
            // right-aligned groups line up by real children. The list is not empty here, so cols
            // stays at least 1 for the divisions below.
            cols = std::min(cols, (int)kids.size());
            // Rounds up: 7 children in 3 columns make (7 + 2) / 3 = 3 rows.
            int rows = ((int)kids.size() + cols - 1) / cols;
            for (size_t i = 0; i < kids.size(); ++i) {
                int c = (int)i % cols, rr = (int)i / cols;
                slots.push_back({c * (g.cellSize.x + g.spacing.x), -(rr + 1) * g.cellSize.y - rr * g.spacing.y,
                                 g.cellSize.x, g.cellSize.y});
            }
            blockW = cols * g.cellSize.x + (cols - 1) * g.spacing.x;
            blockH = rows * g.cellSize.y + (rows - 1) * g.spacing.y;
        }
        // Places the block's upper-left corner inside the padded area. A block larger than the
        // area is not shrunk; it runs over on the side away from its alignment, or on both sides
        // when centred.
        float left = col == 0 ? area.x : col == 1 ? area.center().x - blockW * 0.5f : area.xMax() - blockW;
        float top = row == 0 ? area.yMax() : row == 1 ? area.center().y + blockH * 0.5f : area.y + blockH;
        for (size_t i = 0; i < kids.size(); ++i) {
            RectTransform* k = kids[i];
            UIRect sl = slots[i];
            // Rows align their children across the row as the group aligns the block.
            if (g.direction == LayoutGroup::Direction::Horizontal)
                sl.y = row == 0 ? -sl.height : row == 1 ? -blockH * 0.5f - sl.height * 0.5f : -blockH;
            if (g.direction == LayoutGroup::Direction::Vertical)
                sl.x = col == 0 ? 0 : col == 1 ? (blockW - sl.width) * 0.5f : blockW - sl.width;
            // With equal anchors sizeDelta is the size, so it can take the cell size directly. A
            // stretched child keeps its sizeDelta and is positioned as if it filled the cell.
            if (g.direction == LayoutGroup::Direction::Grid && k->anchorMin == k->anchorMax) k->sizeDelta = g.cellSize;
            // pivotAt is where the child's pivot has to land, and ref is the point its anchors put
            // it at before any offset. The difference is the anchoredPosition, to which Node adds
            // the same ref again, so the formula here and the one in Node must stay alike.
            Vector2 pivotAt{left + sl.x + sl.width * k->pivot.x, top + sl.y + sl.height * k->pivot.y};
            Vector2 amin{r.x + k->anchorMin.x * r.width, r.y + k->anchorMin.y * r.height};
            Vector2 amax{r.x + k->anchorMax.x * r.width, r.y + k->anchorMax.y * r.height};
            Vector2 ref{amin.x + (amax.x - amin.x) * k->pivot.x, amin.y + (amax.y - amin.y) * k->pivot.y};
            k->anchoredPosition = pivotAt - ref;
        }
    }
    // r is the laid-out rectangle in the local space of t. Inactive children are placed as well,
    // so their rectangles follow the parent while they are hidden.
    static void Children(UISystem& s, Transform* t, const UIRect& r) {
        for (Transform* ch : t->children()) {
            GameObject* go = ch->gameObject();
            if (go->destroyed()) continue;
            RectTransform* rt = s.node(go).rect;
            if (rt && !rt->destroyed()) {
                Node(s, rt, r);
            } else {
                Vector3 lp = ch->localPosition();
                // An object without a RectTransform passes the rectangle on, expressed from its
                // own origin: with x at -50 and the object moved by 20, its children see x at -70.
                // Its rotation and scale are not taken into account.
                Children(s, ch, {r.x - lp.x, r.y - lp.y, r.width, r.height});
            }
        }
    }
    // Turns anchors, pivot, sizeDelta and anchoredPosition into the local position and rect_ of
    // one element, then lays out what is under it. The parent rectangle is given in the parent's
    // local space.
    static void Node(UISystem& s, RectTransform* rt, const UIRect& parent) {
        Transform* tr = rt->transform();
        Vector3 lp = tr->localPosition();
        Vector2 amin{parent.x + rt->anchorMin.x * parent.width, parent.y + rt->anchorMin.y * parent.height};
        Vector2 amax{parent.x + rt->anchorMax.x * parent.width, parent.y + rt->anchorMax.y * parent.height};
        Vector2 span = amax - amin;
        // The anchor reference point: the pivot's share of the way between the two anchors, or the
        // anchor itself when they are equal.
        Vector2 ref{amin.x + span.x * rt->pivot.x, amin.y + span.y * rt->pivot.y};
        // Whoever moved it last wins: a new anchoredPosition, else a moved Transform.
        if (rt->laidOut_) {
            // Compares with what the last pass stored. If a script moved the local x from 40 to 55
            // while anchoredPosition stayed at 10, the difference of 15 makes it 25; if both
            // changed, the new anchoredPosition stands and the Transform's move is dropped.
            if (rt->anchoredPosition == rt->lastAnchored_ && (lp.x != rt->lastLocal_.x || lp.y != rt->lastLocal_.y))
                rt->anchoredPosition += Vector2{lp.x, lp.y} - rt->lastLocal_;
        } else if (lp.x != 0 || lp.y != 0) {
            // On the first pass a Transform already moved off zero replaces the anchoredPosition;
            // one at zero leaves the anchoredPosition in charge.
            rt->anchoredPosition = Vector2{lp.x, lp.y} - ref;
        }
        Vector2 size = span + rt->sizeDelta;
        Vector2 local = ref + rt->anchoredPosition;
        rt->rect_ = {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y};
        // Written only on a real change, and z is kept, since layout decides x and y alone.
        if (lp.x != local.x || lp.y != local.y) tr->SetLocalPosition({local.x, local.y, lp.z});
        // These are the values the next pass compares with to tell who moved the element, so they
        // must be stored after the final position is known.
        rt->lastLocal_ = local;
        rt->lastAnchored_ = rt->anchoredPosition;
        rt->laidOut_ = true;
        const UINode& n = s.node(rt->gameObject());
        // The group writes its children's anchoredPosition before Children runs, so Node places
        // them from the new values in this same pass.
        if (n.layout && !n.layout->destroyed() && n.layout->enabled()) Arrange(s, tr, *n.layout, rt->rect_);
        Children(s, tr, rt->rect_);
    }
    // Makes one world unit one screen pixel: the canvas sits at the middle of the screen,
    // unrotated, scaled by its factor, and its children work in canvas units. Inside this struct
    // the bare name Canvas is this function, hence ::Canvas for the component.
    static void Canvas(UISystem& sys, ::Canvas* c) {
        Transform* tr = c->transform();
        float s = c->scaleFactor();
        float w = (float)Screen::width, h = (float)Screen::height;
        Vector3 pos{w * 0.5f, h * 0.5f, 0};
        if (tr->position() != pos) tr->SetPosition(pos);
        Vector3 scale{s, s, 1};
        if (tr->localScale() != scale) tr->SetLocalScale(scale);
        if (tr->rotation() != Quaternion::identity()) tr->SetRotation(Quaternion::identity());
        UIRect r{-w / s * 0.5f, -h / s * 0.5f, w / s, h / s};
        // The canvas's own RectTransform mirrors the screen and is overwritten on each pass, so
        // sizes or anchors set on it by hand do not last.
        if (auto* rt = c->GetComponent<RectTransform>()) {
            rt->rect_ = r;
            rt->sizeDelta = {r.width, r.height};
            rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
            rt->lastLocal_ = xy(tr->localPosition());
            rt->lastAnchored_ = rt->anchoredPosition;
            rt->laidOut_ = true;
        }
        Children(sys, tr, r);
    }
};

// Lets code read current positions before the frame's own pass. It does not rebuild the raycast
// list, which stays as the last UISystem::Layout left it. Without a canvas or a scene nothing
// happens.
void RectTransform::ForceLayout() {
    // Lay out from the canvas down so that parents' rects are current.
    if (auto* c = GetComponentInParent<::Canvas>())
        if (Scene* sc = gameObject()->scene()) UILayout::Canvas(sc->system<UISystem>(), c);
}

// ---- Canvas -----------------------------------------------------------------------------

float Canvas::scaleFactor() const {
    float w = (float)Screen::width, h = (float)Screen::height;
    // Neither the division nor the logarithm can take a zero or negative size here, as with a
    // window that has no area, so the scale falls back to 1.
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || w <= 0 || h <= 0) return 1;
    float lw = std::log2(w / referenceResolution.x), lh = std::log2(h / referenceResolution.y);
    return std::exp2(lw + (lh - lw) * Mathf::Clamp01(matchWidthOrHeight));
}

void Canvas::OnEnable() {
    if (gameObject()->scene()) gameObject()->scene()->system<UISystem>().AddCanvas(this);
}
// Looks the system up with findSystem and tests the result, so a canvas switched off in a scene
// without a UISystem simply does nothing.
void Canvas::OnDisable() {
    if (gameObject()->scene())
        if (auto* s = gameObject()->scene()->findSystem<UISystem>()) s->RemoveCanvas(this);
}

// ---- builder ----------------------------------------------------------------------------

namespace {
struct RGBA8 {
    uint8_t r, g, b, a;
};
// Clamps first so that the cast stays within a byte, then rounds to nearest: 0.5 becomes 128 and 1
// becomes 255.
inline uint8_t byte(float v) { return (uint8_t)(Mathf::Clamp01(v) * 255.0f + 0.5f); }
}  // namespace

// An override replaces the colour but multiplies the alpha, so an outline fades with its graphic.
// The offset is added before the matrix and is therefore in local units, which scale and rotate
// with the element.
UIVertex UIBuilder::vert(Vector2 p, Vector2 uv, const Color& c0) const {
    Color c = hasOverride_ ? Color(override_.r, override_.g, override_.b, override_.a * c0.a) : c0;
    float x = p.x + offset_.x, y = p.y + offset_.y;
    // UI transforms are affine: only the x/y rows matter.
    const float* m = m_.m;
    return {m[0] * x + m[4] * y + m[12],
            m[1] * x + m[5] * y + m[13],
            uv.x,
            uv.y,
            byte(c.r),
            byte(c.g),
            byte(c.b),
            byte(c.a)};
}

// Call after the indices have been appended: it counts back from the end of the list to find where
// they start. If they follow the last command directly with the same texture, that command grows,
// so two quads of one atlas become a single command of 12 indices.
void UIBuilder::Use(const Image2D* texture, uint32_t indexCount) {
    auto& cmds = list_.commands;
    uint32_t first = (uint32_t)list_.indices.size() - indexCount;
    if (!cmds.empty() && cmds.back().texture == texture && cmds.back().firstIndex + cmds.back().indexCount == first)
        cmds.back().indexCount += indexCount;
    else
        cmds.push_back({texture, first, indexCount});
}

void UIBuilder::Quad(const Image2D* texture, const Vector2 pos[4], const Vector2 uv[4], const Color& color) {
    if (color.a <= 0 && !hasOverride_) return;
    Color c = hasOverride_ ? Color(override_.r, override_.g, override_.b, override_.a * color.a) : color;
    const RGBA8 k{byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
    const float* m = m_.m;
    uint32_t base = (uint32_t)list_.vertices.size();
    list_.vertices.resize(base + 4);
    // Taken after the resize, which may move the storage; an older pointer into the list would
    // dangle. The index pointer below follows the same rule.
    UIVertex* v = &list_.vertices[base];
    for (int i = 0; i < 4; ++i) {
        float x = pos[i].x + offset_.x, y = pos[i].y + offset_.y;
        v[i] = {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13], uv[i].x, uv[i].y, k.r, k.g, k.b, k.a};
    }
    size_t ib = list_.indices.size();
    list_.indices.resize(ib + 6);
    uint32_t* idx = &list_.indices[ib];
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal, so the four corners must be given in
    // order around the edge.
    idx[0] = base, idx[1] = base + 1, idx[2] = base + 2, idx[3] = base, idx[4] = base + 2, idx[5] = base + 3;
    Use(texture, 6);
}

void UIBuilder::Rect(const Image2D* texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                     float v1, const Color& color) {
    // Corners go lower left, upper left, upper right, lower right, so v0 belongs to the bottom
    // edge and v1 to the top.
    const Vector2 p[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    const Vector2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    Quad(texture, p, uv, color);
}

// Draws a fan around the first point, so each later edge must be visible from it. pos and uv need
// the same length; n points give n - 2 triangles, so 5 points add 9 indices.
void UIBuilder::Polygon(const Image2D* texture, const std::vector<Vector2>& pos, const std::vector<Vector2>& uv,
                        const Color& color) {
    if (pos.size() < 3) return;
    uint32_t base = (uint32_t)list_.vertices.size();
    for (size_t i = 0; i < pos.size(); ++i) list_.vertices.push_back(vert(pos[i], uv[i], color));
    for (uint32_t i = 1; i + 1 < pos.size(); ++i) {
        list_.indices.push_back(base);
        list_.indices.push_back(base + i);
        list_.indices.push_back(base + i + 1);
    }
    Use(texture, (uint32_t)(pos.size() - 2) * 3);
}

// ---- Image ------------------------------------------------------------------------------

void Image::Populate(UIBuilder& b, const Color& tint) {
    // During a frame's build the walk supplies the target; a direct call without one falls back to
    // this graphic's own RectTransform.
    const RectTransform* rt = b.target() ? b.target() : rectTransform();
    if (!rt) return;
    UIRect r = rt->laidOutRect();
    const Sprite& sp = sprite && sprite->texture ? *sprite : whiteSprite();
    // Plain white draws with no texture: the same colours (the white picture is sampled inside
    // its border, where every texel is opaque white), without a texel fetch per pixel.
    const Image2D* tex = &sp == &whiteSprite() || sp.name == "white" ? nullptr : sp.texture.get();
    Color c = mul(color, tint);
    float u0 = sp.u0, v0 = sp.v0, u1 = sp.u1, v1 = sp.v1;
    // Shrinks the longer side and centres the result: a square picture in a 200x100 rectangle
    // becomes 100 wide and moves in by 50. Sliced pictures are left out, as their middle is meant
    // to stretch. The height tests protect the two divisions.
    if (sprite && preserveAspect && type != Type::Sliced && sp.heightPixels() > 0 && r.height > 0) {
        float aspect = sp.widthPixels() / sp.heightPixels();
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f, r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f, r.height = h;
        }
    }
    if (type == Type::Simple || (type == Type::Filled && fillAmount >= 1)) {
        b.Rect(tex, r.x, r.y, r.xMax(), r.yMax(), u0, v0, u1, v1, c);
        return;
    }
    if (type == Type::Sliced) {
        Vector4 bd = sprite ? SpriteBorder(sprite.get()) : Vector4();
        // Divides the border's size on screen: a border of 16 pixels with a multiplier of 2 is
        // drawn 8 units wide. Zero or a negative value counts as 1.
        float k = pixelsPerUnitMultiplier > 0 ? 1.0f / pixelsPerUnitMultiplier : 1.0f;
        float l = bd.x * k, bo = bd.y * k, rr = bd.z * k, t = bd.w * k;
        // Borders that do not fit shrink together, as a pill-shaped bar shorter than its caps.
        if (l + rr > r.width && l + rr > 0) {
            // Example: caps of 20 and 20 in a width of 30 give a factor of 0.75 and two caps of
            // 15, leaving no middle column.
            float f = r.width / (l + rr);
            l *= f, rr *= f;
        }
        if (bo + t > r.height && bo + t > 0) {
            float f = r.height / (bo + t);
            bo *= f, t *= f;
        }
        // The size of the whole texture, which may be an atlas, since the uv values are fractions
        // of it. The uv cuts below use the unscaled borders, so a shrunken cap shows its full
        // picture squeezed and not cropped.
        float W = (float)sp.texture->width, H = (float)sp.texture->height;
        float xs[4] = {r.x, r.x + l, r.xMax() - rr, r.xMax()};
        float ys[4] = {r.y, r.y + bo, r.yMax() - t, r.yMax()};
        float us[4] = {u0, u0 + bd.x / W, u1 - bd.z / W, u1};
        float vs[4] = {v0, v0 + bd.y / H, v1 - bd.w / H, v1};
        // Draws up to nine cells. Columns and rows without extent are skipped, so a picture with
        // no border comes out as one quad.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    b.Rect(tex, xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1], c);
        return;
    }
    float f = Mathf::Clamp01(fillAmount);
    if (f <= 0) return;
    // The texture is cut in the same proportion as the rectangle, so the picture is uncovered and
    // not squeezed: 0.25 of a width of 200 draws 50 units with the first quarter of the u range.
    // Origin 1 grows from the right, other values from the left.
    if (fillMethod == FillMethod::Horizontal) {
        if (fillOrigin == 1)
            b.Rect(tex, r.xMax() - r.width * f, r.y, r.xMax(), r.yMax(), u1 - (u1 - u0) * f, v0, u1, v1, c);
        else
            b.Rect(tex, r.x, r.y, r.x + r.width * f, r.yMax(), u0, v0, u0 + (u1 - u0) * f, v1, c);
        return;
    }
    // The same cut along y, with origin 1 growing down from the top and other values growing up
    // from the bottom.
    if (fillMethod == FillMethod::Vertical) {
        if (fillOrigin == 1)
            b.Rect(tex, r.x, r.yMax() - r.height * f, r.xMax(), r.yMax(), u0, v1 - (v1 - v0) * f, u1, v1, c);
        else
            b.Rect(tex, r.x, r.y, r.xMax(), r.y + r.height * f, u0, v0, u1, v0 + (v1 - v0) * f, c);
        return;
    }
    // Radial: a fan from the centre, swept in the unit square so that corners sit at 45°.
    static const float startDeg[4] = {-90, 0, 90, 180};
    // Origins 0 to 3 start at the bottom, right, top and left; values outside are clamped. Angles
    // run counter-clockwise from the right, which is why a clockwise fill has a negative sweep.
    float a0 = startDeg[Mathf::Clamp(fillOrigin, 0, 3)];
    float sweep = (fillClockwise ? -360.0f : 360.0f) * f;
    // Pushes the direction out until its larger component is 1, which lands it on the edge of the
    // square: 45° gives (1, 1) and 0° gives (1, 0).
    auto point = [&](float deg) {
        float a = deg * Mathf::Deg2Rad;
        float cx = std::cos(a), cy = std::sin(a);
        float k = 1.0f / std::max(std::fabs(cx), std::fabs(cy));
        return Vector2{cx * k, cy * k};  // on the square [-1, 1]²
    };
    // Rim points in sweep order. A clockwise quarter from the top goes from 90° to 0° and picks up
    // the corner at 45°; without that point the edge would run straight from the top to the right
    // side and cut the corner off.
    std::vector<float> angles{a0};
    float lo = std::min(a0, a0 + sweep), hi = std::max(a0, a0 + sweep);
    std::vector<float> corners;
    for (float cdeg = -315; cdeg <= 585; cdeg += 90)
        if (cdeg > lo && cdeg < hi) corners.push_back(cdeg);
    // The corners were gathered by rising angle, so a clockwise sweep takes them backwards; out of
    // order the fan would fold over itself.
    if (!fillClockwise)
        angles.insert(angles.end(), corners.begin(), corners.end());
    else
        angles.insert(angles.end(), corners.rbegin(), corners.rend());
    angles.push_back(a0 + sweep);
    std::vector<Vector2> pos{r.center()}, uv{{(u0 + u1) * 0.5f, (v0 + v1) * 0.5f}};
    for (float deg : angles) {
        // The same fractions tx and ty place the point in the rectangle and in the uv range, which
        // keeps the picture still while the fill moves.
        Vector2 q = point(deg);
        float tx = (q.x + 1) * 0.5f, ty = (q.y + 1) * 0.5f;
        pos.push_back({r.x + r.width * tx, r.y + r.height * ty});
        uv.push_back({u0 + (u1 - u0) * tx, v0 + (v1 - v0) * ty});
    }
    b.Polygon(tex, pos, uv, c);
}

// ---- Text -------------------------------------------------------------------------------

struct PlacedGlyph {
    // The box is in the space of the rectangle that was laid out. tagged marks a colour that came
    // from rich text and takes the place of the component's own colour.
    float x0, y0, x1, y1, u0, v0, u1, v1;
    Color color;
    bool tagged;
};
struct TextLayoutOut {
    std::vector<PlacedGlyph> glyphs;
    float width = 0, height = 0;
};
namespace {

struct Item {
    const Font::Glyph* g;
    float scale, size, adv;
    Color color;
    bool tagged, space;
};
struct Line {
    std::vector<Item> items;
    // width leaves out trailing spaces, while maxSize is the largest type size on the line and
    // sets its height.
    float width = 0, maxSize = 0;
};

// Greedy line breaking over all spans; a span's end does not break a line, so one word may change
// colour or size midway. The result holds at least one line, even for empty text.
std::vector<Line> breakLines(const std::vector<RichSpan>& spans, const Font& font, float base, float wrapWidth) {
    std::vector<Line> lines(1);
    float x = 0;
    for (const RichSpan& s : spans) {
        // A size from a tag stays as written, while untagged text follows base. Best fit therefore
        // scales just the untagged parts.
        float size = s.sizeTagged ? s.size : base;
        float scale = size / font.bakeSize();
        for (size_t i = 0; i < s.text.size();) {
            uint32_t cp = NextCodepoint(s.text, i);
            if (cp == '\r') continue;
            if (cp == '\n') {
                // Gives an empty line the height of the text that ended it.
                lines.back().maxSize = std::max(lines.back().maxSize, size);
                lines.emplace_back();
                x = 0;
                continue;
            }
            // A tab is one space wide. A character for which the font returns no glyph is dropped
            // without leaving a gap.
            const Font::Glyph* g = font.glyph(cp == '\t' ? ' ' : cp);
            if (!g) continue;
            Item it{g, scale, size, g->advance * scale, s.color, s.colorTagged, cp == ' ' || cp == '\t'};
            Line& ln = lines.back();
            // The small tolerance keeps rounding from wrapping text that fits exactly. Spaces may
            // hang over the edge, and the first item of a line is accepted however narrow the
            // width, so the loop always moves on. With advances of 10 and a width of 45, "aa bb"
            // overflows at the last b: the first b moves down and the line keeps "aa " before it.
            if (x + it.adv > wrapWidth + 0.01f && !ln.items.empty() && !it.space) {
                // Break after the last space of the line, or here when the word fills it.
                size_t cut = ln.items.size();
                while (cut > 0 && !ln.items[cut - 1].space) --cut;
                Line next;
                if (cut > 0) {
                    next.items.assign(ln.items.begin() + (long)cut, ln.items.end());
                    // Must happen before the push_back below, which may move the vector's storage
                    // and leave ln dangling.
                    ln.items.resize(cut);
                }
                lines.push_back(std::move(next));
                x = 0;
                // The moved part of the word already takes up room on the new line.
                for (auto& m : lines.back().items) x += m.adv;
            }
            lines.back().items.push_back(it);
            x += it.adv;
        }
    }
    for (Line& ln : lines) {
        size_t end = ln.items.size();
        while (end > 0 && ln.items[end - 1].space) --end;
        // Trailing spaces do not count, so centred and right-aligned lines are placed by their
        // visible text.
        ln.width = 0;
        for (size_t k = 0; k < ln.items.size(); ++k) {
            if (k < end) ln.width += ln.items[k].adv;
            ln.maxSize = std::max(ln.maxSize, ln.items[k].size);
        }
        // A line with no items and no newline size of its own, such as the one after a final
        // newline, still takes up one line of the base size.
        if (ln.maxSize <= 0) ln.maxSize = base;
    }
    return lines;
}

// Breaks the text, then places the block of lines in the rectangle by row and each line by column.
// Nothing is clipped: text that is too tall or too wide runs over the rectangle, and the returned
// width and height tell by how much.
TextLayoutOut layoutText(const Font& font, const std::vector<RichSpan>& spans, float base, const UIRect& r,
                         TextAnchor align, float lineSpacing, bool wrap) {
    TextLayoutOut out;
    std::vector<Line> lines = breakLines(spans, font, base, wrap ? r.width : std::numeric_limits<float>::infinity());
    float total = 0;
    for (const Line& ln : lines) {
        total += ln.maxSize * font.lineHeight() * lineSpacing;
        out.width = std::max(out.width, ln.width);
    }
    out.height = total;
    int row = (int)align / 3, col = (int)align % 3;
    float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + total * 0.5f : r.y + total;
    float y = top;
    for (const Line& ln : lines) {
        // The spacing beyond the font's own line height is split evenly above and below: a line
        // height of 20 with spacing 1.5 gives 30, and the baseline moves down by an extra 5.
        float lh = ln.maxSize * font.lineHeight() * lineSpacing;
        // The line's ascent sits where the extra spacing leaves it, as multi-line labels expect.
        float baseline = y - ln.maxSize * font.ascent() - (lh - ln.maxSize * font.lineHeight()) * 0.5f;
        float x = col == 0 ? r.x : col == 1 ? r.center().x - ln.width * 0.5f : r.xMax() - ln.width;
        for (const Item& it : ln.items) {
            const Font::Glyph& g = *it.g;
            // Spaces and glyphs without a picture make no quad but still advance x.
            if (g.x1 > g.x0 && !it.space)
                out.glyphs.push_back({x + g.x0 * it.scale, baseline + g.y0 * it.scale, x + g.x1 * it.scale,
                                      baseline + g.y1 * it.scale, g.u0, g.v0, g.u1, g.v1, it.color, it.tagged});
            x += it.adv;
        }
        y -= lh;
    }
    return out;
}

// The settings a layout was made from, next to its result. A new Text setting that changes the
// layout has to be added here, to the comparison and to the assignments in cachedLayout, or an old
// layout would be reused.
struct TextCache {
    std::string text;
    const Font* font = nullptr;
    float w = -1, h = -1;
    int size = 0, minS = 0, maxS = 0;
    bool rich = false, best = false, wrap = false;
    TextAnchor align = TextAnchor::UpperLeft;
    float spacing = 0;
    TextLayoutOut layout;
};

const TextLayoutOut& cachedLayout(const Text& t, const Font& font, const UIRect& r, TextCache& c) {
    bool wrap = t.horizontalOverflow == Text::Wrap::Wrap;
    // Colour and tint are left out of the comparison because Populate applies them to the finished
    // layout, so fading a text does not lay it out again.
    if (c.font == &font && c.text == t.text && c.w == r.width && c.h == r.height && c.size == t.fontSize &&
        c.rich == t.richText && c.best == t.resizeTextForBestFit && c.minS == t.resizeTextMinSize &&
        c.maxS == t.resizeTextMaxSize && c.wrap == wrap && c.align == t.alignment && c.spacing == t.lineSpacing)
        return c.layout;
    c.font = &font, c.text = t.text, c.w = r.width, c.h = r.height, c.size = t.fontSize, c.rich = t.richText;
    c.best = t.resizeTextForBestFit, c.minS = t.resizeTextMinSize, c.maxS = t.resizeTextMaxSize, c.wrap = wrap;
    c.align = t.alignment, c.spacing = t.lineSpacing;
    std::vector<RichSpan> spans = t.richText ? ParseRichText(t.text, Color::white(), (float)t.fontSize)
                                             : std::vector<RichSpan>{{t.text, Color::white(), (float)t.fontSize}};
    if (!t.resizeTextForBestFit) {
        c.layout = layoutText(font, spans, (float)t.fontSize, r, t.alignment, t.lineSpacing, wrap);
        return c.layout;
    }
    // The largest size in [min, max] whose layout fits the rect.
    int lo = std::max(1, t.resizeTextMinSize), hi = std::max(lo, t.resizeTextMaxSize);
    // Binary search for the largest size that fits. Rounding mid up is what ends it: with lo 10
    // and hi 11 it tries 11, while rounding down would try 10 for ever. If sizes up to 22 fit in
    // 10 to 40, it tries 25, 17, 21, 23, 22. When even the minimum is too large, the minimum is
    // used.
    while (lo < hi) {
        int mid = (lo + hi + 1) / 2;
        TextLayoutOut l = layoutText(font, spans, (float)mid, r, t.alignment, t.lineSpacing, wrap);
        if (l.width <= r.width + 0.5f && l.height <= r.height + 0.5f)
            lo = mid;
        else
            hi = mid - 1;
    }
    c.layout = layoutText(font, spans, (float)lo, r, t.alignment, t.lineSpacing, wrap);
    return c.layout;
}
}  // namespace

struct Text::LayoutCache : TextCache {};

// The returned reference points into the cache, so it holds until this Text is laid out again with
// other settings or another size.
const TextLayoutOut& Text::layout(const Font& font, const UIRect& r) {
    // A copy made by Instantiate shares the pointer until it lays out for itself.
    if (!cache_ || cache_.use_count() > 1) cache_ = std::make_shared<LayoutCache>();
    return cachedLayout(*this, font, r, *cache_);
}

// Uses rect(), which is computed from the ancestors, so the size is available before the element's
// first layout pass. With wrapping on, the result depends on the present width.
Vector2 Text::textSize() {
    std::shared_ptr<Font> f = font ? font : Font::Default();
    RectTransform* rt = rectTransform();
    if (!f || !rt) return {};
    const TextLayoutOut& l = layout(*f, rt->rect());
    return {l.width, l.height};
}

void Text::Populate(UIBuilder& b, const Color& tint) {
    const std::shared_ptr<Font>& f = font ? font : Font::Default();
    const RectTransform* rt = b.target() ? b.target() : rectTransform();
    if (!f || !rt || text.empty()) return;
    const TextLayoutOut& l = layout(*f, rt->laidOutRect());
    const Image2D* tex = f->atlas().get();
    Color base = mul(color, tint);
    for (const PlacedGlyph& g : l.glyphs) {
        // A tagged colour replaces the component's colour but keeps the tint and the full alpha
        // chain: component alpha 0.5 and tint alpha 0.5 draw an opaque tag at 0.25.
        Color c =
            g.tagged ? Color(g.color.r * tint.r, g.color.g * tint.g, g.color.b * tint.b, g.color.a * base.a) : base;
        b.Rect(tex, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, c);
    }
}

// Draws text without a component, in the builder's current transform. There is no cache here, so
// the text is laid out on each call; it wraps at the rectangle's width with a line spacing of 1.
void UIDrawText(UIBuilder& b, const std::string& text, const UIRect& rect, float size, const Color& color,
                TextAnchor align, bool rich) {
    std::shared_ptr<Font> f = Font::Default();
    if (!f || text.empty()) return;
    std::vector<RichSpan> spans =
        rich ? ParseRichText(text, Color::white(), size) : std::vector<RichSpan>{{text, Color::white(), size}};
    TextLayoutOut l = layoutText(*f, spans, size, rect, align, 1, true);
    for (const PlacedGlyph& g : l.glyphs) {
        Color c = g.tagged ? Color(g.color.r, g.color.g, g.color.b, g.color.a * color.a) : color;
        b.Rect(f->atlas().get(), g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, c);
    }
}

// ---- Button -----------------------------------------------------------------------------

Button::Button(const Button& o)
    : Behaviour(o),
      interactable(o.interactable),
      targetGraphic(o.targetGraphic),
      normalColor(o.normalColor),
      pressedColor(o.pressedColor),
      disabledColor(o.disabledColor),
      onClick(o.onClick) {}

// One enabled CanvasGroup that is not interactable, on the button's object or any ancestor, is
// enough to refuse. The groups are walked afresh, so a change made since the last layout counts at
// once.
bool Button::IsInteractable() const {
    if (!interactable || !isActiveAndEnabled()) return false;
    for (const Transform* t = transform(); t; t = t->parent())
        for (auto* g : t->gameObject()->GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    return true;
}

namespace {
// Picks the kind from the spelling: "true" and "false" are Bool, "12" is Int, and anything else
// goes through strtof as Float. Empty text leaves the CallArg as constructed.
CallArg parseArg(const std::string& s) {
    CallArg a;
    if (s.empty()) return a;
    if (s == "true" || s == "false") {
        a.kind = CallArg::Bool;
        a.b = s == "true";
        return a;
    }
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // An integer must use up the whole string; "12.5" stops at the point and goes on to be read as
    // a float.
    if (end && *end == 0) {
        a.kind = CallArg::Int;
        a.i = (int)v;
        return a;
    }
    a.kind = CallArg::Float;
    a.f = std::strtof(s.c_str(), nullptr);
    return a;
}
}  // namespace

// Runs the calls from the scene file first, then the listeners added in code. It does not ask
// IsInteractable; TapAt and HandlePointer do so before calling. A call that cannot be resolved is
// logged and skipped, and the rest still run.
void Button::Click() {
    // Handlers may destroy this button (a panel closing itself): work from copies.
    std::vector<ButtonCall> calls = onClick;
    std::vector<std::function<void()>> fns = listeners_;
    std::string where = gameObject() ? gameObject()->name : "?";
    for (const ButtonCall& call : calls) {
        GameObject* go = call.target.get();
        if (!go) {
            Log::Once("Button \"" + where + "\": the target of " + call.component + "." + call.operation +
                      " is missing");
            continue;
        }
        const ComponentType* type = TypeRegistry::Get().Find(call.component);
        if (!type) {
            Log::Once("Button \"" + where + "\": no component type " + call.component);
            continue;
        }
        auto op = type->operations.find(call.operation);
        if (op == type->operations.end()) {
            Log::Once("Button \"" + where + "\": " + call.component + " has no operation " + call.operation);
            continue;
        }
        // The first live component that is of the named type, or counts as one, receives the call.
        // It is called after the loop has ended, since the operation may change the object's
        // component list.
        Component* target = nullptr;
        for (auto& c : go->components())
            if (!c->destroyed() && type->isInstance(*c)) {
                target = c.get();
                break;
            }
        if (!target) {
            Log::Once("Button \"" + where + "\": " + go->name + " has no " + call.component);
            continue;
        }
        op->second(*target, parseArg(call.argument));
    }
    for (auto& fn : fns)
        if (fn) fn();
}

// ---- UISystem ---------------------------------------------------------------------------

namespace {
// A static inside the function exists from the first call on, so passes can be added from other
// static initialisers whatever their order.
std::vector<std::function<void(UIBuilder&)>>& overlayPasses() {
    static std::vector<std::function<void(UIBuilder&)>> p;
    return p;
}
}  // namespace
namespace {
// While this returns true, HandlePointer drops any press and IsPointerOverUI reports true. An
// empty function blocks nothing.
std::function<bool()> g_uiInputBlocker;
}
void UI::SetInputBlocker(std::function<bool()> blocked) { g_uiInputBlocker = std::move(blocked); }

// After the other systems' post-late work (tweens, animators have run by then anyway).
UISystem::UISystem(Scene&) : cache_(std::make_unique<NodeCache>()) { order = 100; }
// Defined here because the unique_ptr needs the complete NodeCache, which this source file
// defines.
UISystem::~UISystem() = default;

// A canvas enabled again while still listed is not added twice, which would draw it twice.
void UISystem::AddCanvas(Canvas* c) {
    for (auto& r : canvases_)
        if (r.get() == c) return;
    canvases_.push_back(c);
}
// Also sweeps out references whose canvas has gone.
void UISystem::RemoveCanvas(Canvas* c) {
    canvases_.erase(
        std::remove_if(canvases_.begin(), canvases_.end(), [c](const Ref<Canvas>& r) { return !r || r.get() == c; }),
        canvases_.end());
}
// The cached node holds raw component pointers, so it has to go with its object.
void UISystem::OnObjectDestroyed(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) cache_->nodes.erase(go->id().key());
}

std::vector<Canvas*> UISystem::sortedCanvases() {
    std::vector<Canvas*> out;
    for (auto& r : canvases_) {
        Canvas* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        // A canvas inside another one is drawn as part of it.
        Transform* p = c->transform()->parent();
        // An outer canvas counts while it is not destroyed, even when it is disabled, so the inner
        // one is not drawn by itself in that case.
        bool nested = false;
        for (; p && !nested; p = p->parent()) {
            const Canvas* own = node(p->gameObject()).canvas;
            nested = own && !own->destroyed();
        }
        if (!nested) out.push_back(c);
    }
    // Stable, so canvases with equal sortingOrder keep the order in which they were enabled; later
    // ones are drawn on top.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

// Places everything first and gathers the raycast targets after it, so hit tests match the new
// positions.
void UISystem::Layout() {
    for (Canvas* c : sortedCanvases()) UILayout::Canvas(*this, c);
    Collect();
}

// Refills the entry when the object's component count differs from the stored one. Each component
// goes into one slot: the first Button, LayoutGroup and Canvas are kept, graphics, outlines and
// groups are listed in component order. Users test for destroyed or disabled components
// themselves, as neither changes the count by itself.
const UINode& UISystem::node(GameObject* go) {
    UINode& n = cache_->nodes[go->id().key()];
    const auto& comps = go->components();
    if (n.count == comps.size()) return n;
    n = UINode();
    n.count = comps.size();
    for (auto& c : comps) {
        Component* p = c.get();
        if (auto* r = dynamic_cast<RectTransform*>(p))
            n.rect = r;
        else if (auto* g = dynamic_cast<Graphic*>(p))
            n.graphics.push_back(g);
        else if (auto* b = dynamic_cast<Button*>(p))
            n.button = n.button ? n.button : b;
        else if (auto* o = dynamic_cast<Outline*>(p))
            n.outlines.push_back(o);
        else if (auto* cg = dynamic_cast<CanvasGroup*>(p))
            n.groups.push_back(cg);
        else if (auto* lg = dynamic_cast<LayoutGroup*>(p))
            n.layout = n.layout ? n.layout : lg;
        else if (auto* cv = dynamic_cast<Canvas*>(p))
            n.canvas = n.canvas ? n.canvas : cv;
    }
    return n;
}

namespace {
template <class T>
bool live(const T* c) {
    return c && !c->destroyed() && c->enabled();
}

// One walk serves both drawing and hit collection, so the hit list has the same order as the
// picture: a parent before its children and earlier siblings before later ones.
struct Visit {
    UISystem& sys;
    UIBuilder* builder;  // nullptr: only collect raycast targets
    std::vector<std::pair<Graphic*, Button*>>* hits;
    // The inherited state is passed by value, so what one child's groups change does not reach its
    // siblings. An inactive object ends the walk for its whole subtree.
    void Node(GameObject* go, float alpha, bool blocks, bool interactable, Button* nearest) {
        if (!go->activeSelf()) return;
        const UINode& n = sys.node(go);
        for (CanvasGroup* g : n.groups)
            if (live(g)) {
                alpha *= g->alpha;
                blocks = blocks && g->blocksRaycasts;
                interactable = interactable && g->interactable;
            }
        // Groups multiply: nothing below a faded-out group shows, and nothing there can be hit
        // once it stops blocking (the town's hidden station panels).
        if (alpha <= 0 && (!hits || !blocks)) return;
        // A graphic belongs to the closest button at or above it, so a tap on a button's label
        // reaches the button. A disabled Button still counts as closest and is refused later by
        // IsInteractable.
        Button* own = n.button && !n.button->destroyed() ? n.button : nullptr;
        if (own) nearest = own;
        // An object draws one graphic, its first live one.
        Graphic* gr = nullptr;
        for (Graphic* g : n.graphics)
            if (live(g)) {
                gr = g;
                break;
            }
        if (gr && n.rect) {
            if (builder && alpha > 0) {
                Color tint(1, 1, 1, alpha);
                // The state colour goes to a graphic on the button's own object, and when
                // targetGraphic is set, just to that one. Children such as labels get the
                // inherited alpha alone.
                if (own && own->enabled() && (!own->targetGraphic || own->targetGraphic.get() == gr)) {
                    bool on = own->interactable && interactable;
                    tint = mul(tint, !on ? own->disabledColor : own->pressed() ? own->pressedColor : own->normalColor);
                }
                builder->SetTransform(gr->transform()->localToWorldMatrix());
                builder->SetTarget(n.rect);
                // Outlines are four shifted copies, one per diagonal, drawn before the graphic so
                // that it covers them.
                for (Outline* o : n.outlines) {
                    if (!live(o)) continue;
                    Color ec = o->effectColor;
                    // The builder multiplies the override's alpha by the graphic's, so dividing
                    // first cancels that: effect alpha 0.5 on a graphic at 0.5 becomes 1 here and
                    // 0.5 when drawn. The lower bound avoids a division by zero.
                    if (!o->useGraphicAlpha) ec.a /= std::max(1e-3f, gr->color.a * tint.a);
                    builder->SetColorOverride(&ec);
                    const Vector2 d = o->effectDistance;
                    const Vector2 offs[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
                    for (const Vector2& off : offs) {
                        builder->SetOffset(off);
                        gr->Populate(*builder, tint);
                    }
                    // Both settings must be cleared before the graphic itself is drawn, or it
                    // would take the outline's colour and last shift.
                    builder->SetColorOverride(nullptr);
                    builder->SetOffset({});
                }
                gr->Populate(*builder, tint);
                builder->SetTarget(nullptr);
            }
            // Alpha is not asked here, so an invisible graphic catches taps as long as its groups
            // block raycasts.
            if (hits && gr->raycastTarget && blocks) hits->push_back({gr, nearest});
        }
        for (Transform* ch : go->transform()->children())
            if (!ch->gameObject()->destroyed()) Node(ch->gameObject(), alpha, blocks, interactable, nearest);
    }
};
}  // namespace

void UISystem::Collect() {
    hits_.clear();
    std::vector<std::pair<Graphic*, Button*>> found;
    Visit v{*this, nullptr, &found};
    for (Canvas* c : sortedCanvases()) v.Node(c->gameObject(), 1, true, true, nullptr);
    // Stored so that each entry can be checked again later; a handler may destroy a graphic or a
    // button while the list is in use.
    for (auto& [g, b] : found) hits_.push_back({g, b});
}

// Runs after the pointer has been handled, so the picture shows this frame's pressed colours and
// panels.
void UISystem::Build() {
    list_.Clear();
    UIBuilder b(list_);
    Visit v{*this, &b, nullptr};
    for (Canvas* c : sortedCanvases()) v.Node(c->gameObject(), 1, true, true, nullptr);
}

// Goes through the hits from last to first, which is from the topmost down. Activity is tested
// again because objects may have been switched off since the list was collected.
Graphic* UISystem::Raycast(Vector2 p) {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        Graphic* g = it->graphic.get();
        if (!g || !g->isActiveAndEnabled()) continue;
        RectTransform* rt = g->rectTransform();
        if (rt && rt->ContainsScreenPoint(p)) return g;
    }
    return nullptr;
}

// The topmost graphic under the point decides: if it belongs to no button the result is null, so a
// panel shields the buttons behind it.
Button* UISystem::ButtonAt(Vector2 p) {
    for (auto it = hits_.rbegin(); it != hits_.rend(); ++it) {
        Graphic* g = it->graphic.get();
        if (!g || !g->isActiveAndEnabled()) continue;
        RectTransform* rt = g->rectTransform();
        if (rt && rt->ContainsScreenPoint(p)) return it->button.get();
    }
    return nullptr;
}

// Simulates a whole tap without the pointer state or the input blocker. It lays out first so that
// the hits are current, and does not touch the button after Click, which may have destroyed it.
bool UISystem::TapAt(Vector2 p) {
    Layout();
    Button* b = ButtonAt(p);
    if (!b || !b->IsInteractable()) return false;
    b->Click();
    return true;
}

// Returns true when a press or release may have changed the UI, which tells PostLateUpdate to lay
// out again.
bool UISystem::HandlePointer() {
    Vector2 p = xy(Input::mousePosition());
    pointerOverUI_ = Raycast(p) != nullptr;
    // A blocker that comes up in the middle of a press cancels it without a click, and the button
    // goes back to its normal colour.
    if (g_uiInputBlocker && g_uiInputBlocker()) {
        const bool released = pressed_.get() != nullptr;
        if (Button* b = pressed_.get()) b->pressed_ = false;
        pressed_ = nullptr;
        return released;
    }
    bool acted = false;
    // Press and release are tested separately, so a quick tap with both in one frame still clicks.
    if (Input::GetMouseButtonDown(0)) {
        Button* b = ButtonAt(p);
        if (b && b->IsInteractable()) {
            pressed_ = b;
            b->pressed_ = true;
            acted = true;
        }
    }
    if (Input::GetMouseButtonUp(0)) {
        // Null when the button was destroyed while held. The press is cleared here and on the
        // button before Click, because after Click the button may no longer exist.
        Button* b = pressed_.get();
        pressed_ = nullptr;
        if (b) {
            b->pressed_ = false;
            acted = true;
            // A press counts when it is released over the button it started on.
            if (b->IsInteractable() && ButtonAt(p) == b) b->Click();
        }
    }
    return acted;
}

// The order matters: layout gives the pointer current rectangles, the pointer may change the UI,
// and Build draws the final state.
void UISystem::PostLateUpdate() {
    Layout();
    // Handlers open and close panels: lay out again what they left. Without a press or a
    // release nothing has moved since the first pass, which a second one would only repeat.
    if (HandlePointer()) Layout();
    Build();
}

namespace UI {
UISystem& System() { return SceneManager::GetActiveScene().system<UISystem>(); }

// A blocked UI counts as covering the pointer, so game code that asks first leaves the input
// alone. Otherwise this tests the hits of the last layout pass.
bool IsPointerOverUI() {
    if (g_uiInputBlocker && g_uiInputBlocker()) return true;
    UISystem* s = SceneManager::GetActiveScene().findSystem<UISystem>();
    if (!s) return false;
    Vector3 m = Input::mousePosition();
    return s->Raycast({m.x, m.y}) != nullptr;
}

// Passes run in the order they were added and draw over the scene's UI.
void AddOverlayPass(std::function<void(UIBuilder&)> pass) { overlayPasses().push_back(std::move(pass)); }

// Works on a copy of the scene's list, so overlay vertices do not pile up in the UISystem's own.
// The overlays are drawn even when the scene has no UISystem. The reference stays valid, but the
// next call replaces its contents.
const UIDrawList& FrameDrawList() {
    static UIDrawList frame;
    frame.Clear();
    if (UISystem* s = SceneManager::GetActiveScene().findSystem<UISystem>()) frame = s->drawList();
    UIBuilder b(frame);
    for (auto& pass : overlayPasses()) pass(b);
    return frame;
}
}  // namespace UI
