/*
 * Turns a mission line and a step into the goal a row displays. LoadMission picks one of three
 * tables by id, takes the entry for the step, builds the localized text and reads the progress
 * from the preference that the entry names. It writes nothing; moving to the next step is up to
 * the caller.
 */
#include "game/menu/Missions.h"

#include <string>

#include "engine/assets/fields.h"
#include "engine/loc/loc.h"
#include "engine/prefs/prefs.h"

GF_INSTALL(Missions) { GF_COMPONENT(Missions); }

namespace {
struct Step {
    const char* term;
    int count;           // the number put in for "{0}"; 0: the term has no "{0}"
    const char* suffix;  // a second term after the number, or nullptr
    const char* counter;
    int aim;
    int reward;
};

// A step is a position in its table, so inserting or reordering entries would move existing saves
// to another goal. New goals belong at the end.
const Step kLine1[] = {
    {"Missions.1", 50, nullptr, "titanskilled", 50, 1000},
    {"Missions.1", 5, "Missions.angry", "angrytitanskilled", 5, 500},
    {"Missions.1", 200, nullptr, "titanskilled", 200, 1000},
    {"Missions.1", 100, "Missions.female", "femaletitanskilled", 100, 1000},
    {"Missions.1", 30, "Missions.angry", "angrytitanskilled", 30, 1000},
    {"Missions.1", 1000, nullptr, "titanskilled", 1000, 5000},
};
const Step kLine2[] = {
    {"Missions.6", 0, nullptr, "houses", 1, 500},        {"Missions.2", 10, nullptr, "citizens", 10, 200},
    {"Missions.3", 30, nullptr, "level", 30, 500},       {"Missions.4", 5, nullptr, "houses", 5, 1000},
    {"Missions.3", 50, nullptr, "level", 50, 500},       {"Missions.4", 10, nullptr, "houses", 10, 1000},
    {"Missions.3", 100, nullptr, "level", 100, 2000},    {"Missions.2", 200, nullptr, "citizens", 200, 1000},
    {"Missions.3", 1000, nullptr, "level", 1000, 10000},
};
const Step kLine3[] = {
    {"Missions.5", 2, nullptr, "days", 2, 5000},        {"Missions.5", 7, nullptr, "days", 7, 10000},
    {"Missions.5", 15, nullptr, "days", 15, 30000},     {"Missions.5", 30, nullptr, "days", 30, 50000},
    {"Missions.5", 365, nullptr, "days", 365, 1000000},
};

template <size_t N>
const Step* stepOf(const Step (&line)[N], int step) {
    // Steps count from 1 and N comes from the table itself. In the first table step 1 is entry 0,
    // step 6 is the last, and 0 or 7 gives null.
    return step >= 1 && step <= (int)N ? &line[step - 1] : nullptr;
}
}  // namespace

MissionVar Missions::LoadMission(int id, int id2) {
    const Step* s = nullptr;
    if (id == 1)
        s = stepOf(kLine1, id2);
    else if (id == 2)
        s = stepOf(kLine2, id2);
    else if (id == 3)
        s = stepOf(kLine3, id2);
    else
        return {};
    MissionVar r;
    if (!s) {
        // Value, aim and reward stay 0 here. An unknown id differs: it returns above with an empty
        // text too.
        r.mission = Loc::Get("Generic.Soon");
        return r;
    }
    std::string text = ToUpperText(Loc::Get(s->term));
    if (s->count != 0) {
        std::string fill = std::to_string(s->count);
        // Joined after the upper-casing, so the second term keeps its own case. A count of 5 with
        // a suffix puts "5", a space and that term in place of "{0}".
        if (s->suffix) fill += " " + Loc::Get(s->suffix);
        text = ReplaceAll(text, "{0}", fill);
    }
    r.mission = text;
    // The saved total is passed on uncapped: 60 kills against an aim of 50 reads 60/50.
    r.value = PlayerPrefs::GetInt(s->counter, 0);
    r.valueAim = s->aim;
    r.reward = s->reward;
    return r;
}
