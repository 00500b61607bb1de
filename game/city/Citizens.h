#pragma once
// The citizens' pool: a fixed set of figures under this object, of which as many as the
// stored "citizens" walk the streets and the rest stay hidden. Nothing is created or
// destroyed when the count changes.
#include <vector>

#include "engine/core/behaviour.h"

class Citizens : public Behaviour {
public:
    std::vector<Ref<Transform>> citizens;  // the pool: this object's children, in child order

    // Re-applies the population; the offline collect runs it again.
    void Populate();
    int shown() const;

protected:
    void Start() override { Populate(); }
};
