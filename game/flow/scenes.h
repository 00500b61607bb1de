#pragma once
// The game's four scenes, "Launch", "MENUCITY", "GAME" and "GAME_HARD", are the files
// content/scenes/<NAME>.json. This makes sure SceneManager builds them from there (it is
// done by InstallGame; call it again after the scene manager was reset).
void RegisterGameScenes();
