#include "app/game_boot.h"

#include <sys/stat.h>

#include <cstdlib>

#include "engine/core/engine.h"
#include "engine/loc/loc.h"
#include "game/flow/SavedProgress.h"
#include "game/services/Brevlo.h"

bool GameBoot(const AppOptions& o) {
    // Command line over environment over defaults; analytics land in the save folder.
    Brevlo::Configure(BrevloSettings::ForRun(o.ads, o.cohort, Application::persistentDataPath));
    // The player's language where we have it (LC_ALL, LC_MESSAGES, LANG), else English.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = o.language.empty() ? std::getenv(var) : o.language.c_str();
        if (v && *v) {
            std::string code = Loc::MatchLocale(v);
            if (!code.empty()) Loc::SetLanguage(code);
            break;
        }
    }
    // Whichever scene comes first (a level, the city, the launch), the save is set up before it
    // runs. A window (or the web page) that goes to the city builds it right after this, with
    // nothing written to or read from the save in between: the city's own build sets the save
    // up (the city is built once). Otherwise (a level first, the headless console and tests,
    // --level, a recording, which starts with a copy of the save) it is set up here, from the
    // city's file read as data.
    const bool cityBuildsNext = !o.headless && o.level == 0 && o.campaign == 0 && o.record.empty() &&
                                (o.scene == "Launch" || o.scene == "MENUCITY");
    SavedProgress::FirstLaunchBeforeFirstScene(cityBuildsNext);
    SceneManager::SetFallbackExists([](const std::string& name) {
        struct stat st;
        return stat((Application::contentPath + "/scenes/" + name + ".json").c_str(), &st) == 0;
    });
    return true;
}
