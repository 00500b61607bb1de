// The console's commands beyond its built-in ones: each app/console_<area>.cpp has one
// GF_INSTALL(Console<Area>) block of Console::AddCommand lines, and is named here once.
#include "app/console.h"
#include "engine/core/registry.h"

void InstallConsole() {
    static bool done = false;
    if (done) return;
    done = true;
    GF_RUN_INSTALL(ConsoleAds);
    GF_RUN_INSTALL(ConsoleAutoplay);
    GF_RUN_INSTALL(ConsoleCity);
    GF_RUN_INSTALL(ConsoleClock);
    GF_RUN_INSTALL(ConsoleLevel);
    GF_RUN_INSTALL(ConsoleSound);
    GF_RUN_INSTALL(ConsoleTitans);
}
