#pragma once
// The root component of a titan: what the level counts and replaces. Walking, turning and
// attacks come with the titans; until then a titan is a body the level can count and kill.
#include "engine/core/behaviour.h"

class TitanManager : public Behaviour {};
