#include "game/flow/scenes.h"

#include "engine/assets/loader.h"

// The scene files are the one source of the game's scenes: designers change them without a
// rebuild, and there is no second description in code to drift away from them.
void RegisterGameScenes() { InstallSceneFileLoader(); }
