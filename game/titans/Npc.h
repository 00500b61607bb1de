#pragma once
// A citizen waiting to be rescued; the win lifts it onto the end platform next to the hero.
#include "engine/core/behaviour.h"

class Npc : public Behaviour {};
