/*
 * Builds the lab screen from saved unlock flags and paints the busts shown on it. SelectTitan
 * refreshes all texts and pictures through UpdateLanguage before it reads a description, so a
 * changed flag or language shows up on the next selection. Which button is chosen is not stored:
 * each selection moves the whole row into place again. LabPortrait works separately, painting a
 * bust the first time its kind is needed and sharing that sprite afterwards.
 */
#include "game/menu/Titanlab.h"

#include <cmath>

#include "engine/assets/fields.h"
#include "engine/haptics/haptics.h"
#include "engine/loc/loc.h"
#include "engine/prefs/prefs.h"
#include "engine/render/image.h"
#include "engine/ui/ui.h"
#include "engine/ui/ui_tweens.h"
#include "game/titans/Face.h"

GF_INSTALL(Titanlab) {
    GF_COMPONENT(Titanlab);
    GF_FIELDS(Titanlab, infoTxt, titanData, buttonsSelect);
    GF_OPERATION(Titanlab, UpdateLanguage);
    GF_OPERATION(Titanlab, SelectTitan);
    GF_COMPONENT(LabPortrait);
    GF_FIELDS(LabPortrait, kind);
}

namespace {
// The button's own image and its picture (the second image in its subtree).
Image* faceOf(RectTransform* b) { return b ? b->GetComponent<Image>() : nullptr; }
// Index 1 assumes the button carries an image itself, which then comes first in the list. With
// fewer than two images the result is null, and UpdateLanguage skips the tint.
Image* pictureOf(RectTransform* b) {
    if (!b) return nullptr;
    std::vector<Image*> images = b->GetComponentsInChildren<Image>(true);
    return images.size() > 1 ? images[1] : nullptr;
}
}  // namespace

void Titanlab::Start() {
    UpdateLanguage();
    SelectTitan(0);
}

void Titanlab::UpdateLanguage() {
    // Guarantees the four writes below stay in bounds when the authored list is shorter; a longer
    // list keeps its extra entries.
    if (titanData.size() < 4) titanData.resize(4);
    const char* terms[] = {"Lab.Titan01", "Lab.Titan02", "Lab.Titan03", "Lab.Titan04"};
    for (int i = 0; i < 4; ++i) titanData[(size_t)i] = Loc::Get(terms[i]);
    // The fourth button's own sprite serves as the shared locked face. With fewer than four
    // buttons it is null and locked buttons keep the sprite they have.
    Image* lockedFace = buttonsSelect.size() > 3 ? faceOf(buttonsSelect[3].get()) : nullptr;
    for (size_t j = 0; j < buttonsSelect.size(); ++j) {
        RectTransform* b = buttonsSelect[j].get();
        Image* picture = pictureOf(b);
        // Keys count from 1 while the list counts from 0, so j = 0 reads "titan1". A missing key
        // reads as 0, which means locked.
        if (PlayerPrefs::GetInt("titan" + std::to_string(j + 1), 0) == 1) {
            if (picture) picture->color = Color::white();
        } else {
            if (Image* face = faceOf(b))
                if (lockedFace) face->sprite = lockedFace->sprite;
            // Black tint with full alpha leaves just the picture's outline visible.
            if (picture) picture->color = Color{0, 0, 0, 1};
            // Replaces the description written by the first loop, so this has to run after it.
            if (j < titanData.size()) titanData[j] = Loc::Get("Lab.Titan04");
        }
    }
}

void Titanlab::SelectTitan(int id) {
    UpdateLanguage();
    Haptics::LightImpact();
    // An id outside the list clears the text; the range check that follows then returns before any
    // button is indexed.
    if (infoTxt) infoTxt->text = id >= 0 && (size_t)id < titanData.size() ? titanData[(size_t)id] : "";
    if (id < 0 || (size_t)id >= buttonsSelect.size()) return;
    RectTransform* chosen = buttonsSelect[(size_t)id].get();
    if (!chosen) return;
    TweenPtr punch = Tweens::PunchScale(chosen->transform(), {0.1f, 0.1f, 0.1f}, 0.2f, 1, 1);
    StartCoroutine(PunchScaleCor(punch, chosen->transform()));
    // The chosen button slides out to 72 and the others go to 50, which also brings back the
    // previously chosen one.
    for (size_t j = 0; j < buttonsSelect.size(); ++j)
        if (RectTransform* b = buttonsSelect[j].get()) Tweens::AnchorPosX(b, j == (size_t)id ? 72.0f : 50.0f, 0.1f);
}

// Waits for the punch to end, then forces the scale to exactly one, so a punch started over an
// unfinished one leaves no lasting size error. The Ref is resolved after the wait because the
// button may be gone by then.
Routine Titanlab::PunchScaleCor(TweenPtr tween, Ref<Transform> obj) {
    co_await WaitFor(tween);
    if (Transform* t = obj.get()) t->SetLocalScale(Vector3::one());
}

// ---- the pictures ----------------------------------------------------------------------

std::shared_ptr<Sprite> LabPortrait::Drawn(int kind) {
    static std::shared_ptr<Sprite> cache[3];
    // Kinds outside 0 to 2 become 0 before they index the cache and the colour tables.
    kind = kind < 0 || kind > 2 ? 0 : kind;
    if (cache[kind]) return cache[kind];
    const int n = 128;
    auto img = std::make_shared<Image2D>(n, n);
    const Color skins[] = {{0.93f, 0.7f, 0.55f, 1}, {0.96f, 0.78f, 0.66f, 1}, {0.86f, 0.42f, 0.36f, 1}};
    const Color hairs[] = {{0.3f, 0.2f, 0.12f, 1}, {0.95f, 0.78f, 0.36f, 1}, {0.15f, 0.1f, 0.1f, 1}};
    Color skin = skins[kind], hair = hairs[kind], shade{skin.r * 0.8f, skin.g * 0.75f, skin.b * 0.75f, 1};
    // Blends a colour over the pixel by coverage a: red 200 under a colour without red at a = 0.5
    // becomes 100. Alpha takes the larger value instead of blending, so a soft edge drawn over an
    // opaque area leaves it opaque.
    auto put = [&](int x, int y, Color c, float a) {
        uint8_t* p = img->at(x, y);
        float inv = 1 - a;
        p[0] = (uint8_t)(p[0] * inv + c.r * 255 * a);
        p[1] = (uint8_t)(p[1] * inv + c.g * 255 * a);
        p[2] = (uint8_t)(p[2] * inv + c.b * 255 * a);
        p[3] = (uint8_t)std::fmax((float)p[3], a * 255);
    };
    auto around = [&](float c, float r) { return PixelsAround(c, r, n); };
    auto ellipse = [&](float cx, float cy, float rx, float ry, Color c) {
        // Its soft edge reaches half a pixel past the rim, measured along the shorter radius.
        const float grow = 1 + 0.5f / std::fmin(rx, ry);
        const PixelSpan xs = around(cx, rx * grow), ys = around(cy, ry * grow);
        for (int y = ys.lo; y <= ys.hi; ++y)
            for (int x = xs.lo; x <= xs.hi; ++x) {
                float u = ((float)x + 0.5f - cx) / rx, v = ((float)y + 0.5f - cy) / ry;
                // Approximate distance to the rim in pixels, negative inside. On the rim d is 0
                // and coverage 0.5; half a pixel further in it reaches 1, half a pixel out it
                // reaches 0.
                float d = (std::sqrt(u * u + v * v) - 1) * std::fmin(rx, ry);
                float a = Mathf::Clamp01(0.5f - d);
                if (a > 0) put(x, y, c, a);
            }
    };
    // Shoulders and neck, then the head: the broad, heavy build of the titans.
    ellipse(64, 6, 58, 30, shade);
    ellipse(64, 30, 17, 20, shade);
    // Has to be painted before the head: it is 40 wide to each side against the head's 34, so
    // about 6 pixels of hair stay visible on both sides.
    if (kind == 1) ellipse(64, 62, 40, 46, hair);  // long hair falls behind the head
    ellipse(64, 66, 34, 40, skin);
    ellipse(29, 66, 6, 10, shade);
    ellipse(99, 66, 6, 10, shade);
    if (kind == 0) ellipse(64, 100, 33, 14, hair);
    if (kind == 1) ellipse(64, 100, 36, 16, hair);
    if (kind == 2) {
        // Bare muscle where the skin has torn: stripes across the cheeks.
        const PixelSpan xs = around(64, 34), ys = around(66, 40);
        for (int y = ys.lo; y <= ys.hi; ++y)
            for (int x = xs.lo; x <= xs.hi; ++x) {
                float u = ((float)x + 0.5f - 64) / 34, v = ((float)y + 0.5f - 66) / 40;
                // Slanted stripes 2 pixels wide, repeating every 12, kept inside the head's
                // ellipse and below row 56. On row 50 the slant adds 15, so x = 45 gives 60,
                // remainder 0, and is painted; x = 47 gives remainder 2 and is not.
                if (u * u + v * v < 1 && std::fabs(std::fmod((float)x + (float)y * 0.3f, 12.0f)) < 2 && y < 56)
                    put(x, y, {0.6f, 0.12f, 0.12f, 1}, 0.8f);
            }
    }
    // The kind's own face on top, scaled from its 64 px drawing.
    std::shared_ptr<Sprite> face = Face::Drawn(kind)[0];
    const Image2D& f = *face->texture;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint8_t* s = f.at(x, y);
            if (s[3] == 0) continue;
            Color c{s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, 1};
            // The face is copied pixel for pixel, covering columns 32 to 95 and rows 34 to 97 of
            // the bust.
            int px = 32 + x, py = 34 + y;
            if (px >= 0 && py >= 0 && px < n && py < n) put(px, py, c, s[3] / 255.0f);
        }
    auto sp = std::make_shared<Sprite>();
    sp->name = "lab_titan" + std::to_string(kind);
    sp->texture = img;
    cache[kind] = sp;
    return sp;
}

// A sprite already set on the image wins; the drawn bust just fills an empty one.
void LabPortrait::Awake() {
    if (Image* img = GetComponent<Image>())
        if (!img->sprite) img->sprite = Drawn(kind);
}
