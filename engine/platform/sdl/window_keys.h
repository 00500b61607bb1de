#pragma once
// What one window event does in the desktop game: the window's own keys (F11 full screen;
// Escape quits, or pauses first in a level as a phone's back button does), the buttons of a
// notice that is up (the pause card, a start-up error), or plain game input.
#include "engine/platform/sdl/window.h"

enum class WindowAction { Game, None, Fullscreen, Pause, Resume, Quit };

// `inLevel`: the active scene is a level (a pause makes sense there).
WindowAction RouteWindowEvent(const PlatformEvent& e, bool inLevel);
