#pragma once
// The game's four scenes, "Launch", "MENUCITY", "GAME" and "GAME_HARD", built in code.
// They register themselves at program start; calling this again is harmless.
void RegisterGameScenes();
