#pragma once
// What the window shows over a stopped game: the line that says why the game cannot
// start, with a Quit button, or the pause card of a level (Escape) with Resume and Quit.
// Drawn as a UI overlay pass over whatever the scene shows; the window loop hands it the
// presses while it is up, so nothing behind it takes them.
#include <string>

#include "engine/ui/ui.h"

namespace NoticeScreen {
enum class Action { None, Resume, Quit };

void ShowError(const std::string& line);
void ShowPause();
void Hide();
bool shown();
bool paused();  // the pause card is up (not the error)

// A press at a pixel (origin bottom-left): the button under it, if any.
Action Press(float x, float y);
// Where a button of the notice now up is (empty when it has none): for tests and tools.
UIRect ButtonRect(Action a);
}  // namespace NoticeScreen
