// The bot from the console:
//   autoplay on|off       let the bot play the open level (and the ones after it)
//   autoplay              the bot's last report: "level 3 attempt 1 won seconds 41.2 kills 3 ..."
//   autoplay reports      every report so far, separated by "; "
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/console.h"
#include "engine/core/registry.h"

namespace {
std::string autoplay(const std::vector<std::string>& a) {
    if (a.empty()) return Autoplay::reports().empty() ? "none" : Autoplay::reports().back().Line();
    if (a.size() == 1 && (a[0] == "on" || a[0] == "off")) {
        Autoplay::SetEnabled(a[0] == "on");
        return "ok";
    }
    if (a.size() == 1 && a[0] == "reports") {
        std::string out;
        for (const AutoplayReport& r : Autoplay::reports()) out += (out.empty() ? "" : "; ") + r.Line();
        return out.empty() ? "none" : out;
    }
    return "error: usage: autoplay [on|off|reports]";
}
}  // namespace

GF_INSTALL(ConsoleAutoplay) { Console::AddCommand("autoplay", autoplay); }
