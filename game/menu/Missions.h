#pragma once
// The three mission ladders (titan kills; city and levels; days played) as a lookup from
// a line and its current step to the goal, the counter it reads and the reward.
#include "engine/core/behaviour.h"
#include "game/menu/MissionVar.h"

class Missions : public Behaviour {
public:
    // Reads the counters, writes nothing. Past a line's last step: the "Generic.Soon"
    // placeholder with zeros; a line other than 1-3: an empty record.
    static MissionVar LoadMission(int id, int id2);
};
