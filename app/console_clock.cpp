// Console commands for time on the device: the local clock (`clock`, `clock set
// YYYY-MM-DD HH:MM`) and the app's trips to the background (`app pause`, `app resume`) as a
// phone sends them; frames may be stepped in between or not.
#include <cstdio>
#include <string>
#include <vector>

#include "app/console.h"
#include "engine/core/device_clock.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace {
bool parseDigits(const std::string& s, size_t at, size_t n, int& out) {
    if (at + n > s.size()) return false;
    out = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

std::string clockText(const LocalDateTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

std::string clockCmd(const std::vector<std::string>& a) {
    if (a.empty()) return clockText(DeviceClock::Now());
    const char* usage = "error: usage: clock, clock set YYYY-MM-DD HH:MM";
    if (a.size() != 3 || a[0] != "set") return usage;
    const std::string &d = a[1], &hm = a[2];
    LocalDateTime t;
    if (d.size() != 10 || d[4] != '-' || d[7] != '-' || hm.size() != 5 || hm[2] != ':' ||
        !parseDigits(d, 0, 4, t.year) || !parseDigits(d, 5, 2, t.month) || !parseDigits(d, 8, 2, t.day) ||
        !parseDigits(hm, 0, 2, t.hour) || !parseDigits(hm, 3, 2, t.minute))
        return usage;
    if (!DeviceClock::Valid(t)) return "error: no such date or time: " + d + " " + hm;
    DeviceClock::Set(t);
    return "ok";
}

std::string appCmd(const std::vector<std::string>& a) {
    if (a.size() != 1 || (a[0] != "pause" && a[0] != "resume")) return "error: usage: app pause|resume";
    Engine::Pause(a[0] == "pause");
    return "ok";
}

}  // namespace

GF_INSTALL(ConsoleClock) {
    Console::AddCommand("clock", clockCmd);
    Console::AddCommand("app", appCmd);
}
