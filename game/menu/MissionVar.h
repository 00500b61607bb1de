#pragma once
// One mission goal as a row shows it: the filled-in text, the counter's value, the aim
// and the coin reward.
#include <string>

struct MissionVar {
    std::string mission;
    int value = 0;
    int valueAim = 0;
    int reward = 0;
};
