#pragma once
// The game's start-up: its layer names, every component of game/ and the services' reset.
// Called once by AppInit after the engine's facilities are installed; a second call does
// nothing.
void InstallGame();
