#include "game/flow/scenes.h"

#include "engine/core/engine.h"
#include "game/flow/SavedProgress.h"

// The scene files are the one source of the game's scenes: designers change them without a
// rebuild, and there is no second description in code to drift away from them. The game's
// builder reads them as the loader's own does, and sets the store up on a first launch.
void RegisterGameScenes() { SceneManager::SetFallbackBuilder(SavedProgress::BuildScene); }
