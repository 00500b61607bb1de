#include "app/game_boot.h"

#include <sys/stat.h>

#include "engine/core/engine.h"
#include "game/services/Brevlo.h"

bool GameBoot(const AppOptions& o) {
    // Command line over environment over defaults; analytics land in the save folder.
    Brevlo::Configure(BrevloSettings::ForRun(o.ads, o.cohort, Application::persistentDataPath));
    SceneManager::SetFallbackExists([](const std::string& name) {
        struct stat st;
        return stat((Application::contentPath + "/scenes/" + name + ".json").c_str(), &st) == 0;
    });
    return true;
}
