#pragma once
// A node of the town's street graph: where a citizen walking here may go on to.
#include <vector>

#include "engine/core/behaviour.h"

class Road : public Behaviour {
public:
    std::vector<Ref<Road>> connects;  // at least one; the graph may be one-way
};
