#pragma once
// The UI's built-in pictures, drawn here from signed-distance shapes with anti-aliased
// edges and packed into one atlas so that most panels batch into one draw:
//   white, circle, ring, glow, heart, heart_white, coin, hand, star, lock, check, cross,
//   play, video, arrow, gear, person, titan, house, sword, clock, speaker, badge, panel,
//   button, button_on, button_off, bar, joystick_base, joystick_knob.
// Each is a named Sprite asset (scene files say "sprite": "coin"). White pictures are
// meant to be tinted by the image colour; heart and coin carry their own colours.
// panel, the buttons and bar are nine-slice pictures (see SpriteBorder).
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/render/image.h"

class Font;

namespace UISprites {
// Draws the atlas once and (re-)registers every sprite as an asset; cheap when done.
void EnsureRegistered();
std::shared_ptr<Sprite> Get(const std::string& name);
std::vector<std::string> Names();
const std::shared_ptr<Image2D>& Atlas();
// Copies the font's glyphs into the sprite atlas (the default font does this when it
// loads), so a panel of pictures and texts draws as one batch.
void AdoptFont(const std::shared_ptr<Font>& font);
// Makes the atlas on a thread of its own, with the default font loaded from `fontPath` (its
// file in the content folder the game is to use), while the caller goes on (a window's start:
// the content loads beside it). Every use of the pictures and Font::Default() waits for it;
// the font is registered as an asset then. Before either is used; a build with threads only.
void PrepareInBackground(const std::string& fontPath);
// Font::Default's part: waits for a background atlas and, when it loaded the default font
// from `path`, hands that font over (nullptr when it did not load, with the error line).
// False when there was none, or it loaded another file.
bool TakePreparedFont(const std::string& path, std::shared_ptr<Font>& font, std::string& error);
}  // namespace UISprites

// Nine-slice border of a sprite in its own pixels: x left, y bottom, z right, w top.
// Zero for pictures that stretch whole.
Vector4 SpriteBorder(const Sprite* s);
void SetSpriteBorder(const Sprite* s, const Vector4& border);
