// Console commands that switch the simulated publisher services at run time:
//   ads video available|unavailable    is a rewarded video there to show
//   ads outcome watched|closed         does the next video run to its end
#include "app/console.h"
#include "engine/core/registry.h"
#include "game/services/Brevlo.h"

GF_INSTALL(ConsoleAds) {
    Console::AddCommand("ads", [](const std::vector<std::string>& a) -> std::string {
        if (a.size() != 2 || (a[0] != "video" && a[0] != "outcome"))
            return "error: usage: ads video available|unavailable, ads outcome watched|closed";
        BrevloSettings s = Brevlo::settings();
        if (s.provider != "simulated")
            return "error: the ads provider is " + s.provider + " (run with --ads simulated)";
        if (a[0] == "video") {
            if (a[1] != "available" && a[1] != "unavailable") return "error: ads video available|unavailable";
            s.videoAvailable = a[1] == "available";
        } else {
            if (a[1] != "watched" && a[1] != "closed") return "error: ads outcome watched|closed";
            s.videoRewarded = a[1] == "watched";
        }
        Brevlo::Configure(s);
        return "ok";
    });
}
