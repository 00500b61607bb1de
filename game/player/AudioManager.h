#pragma once
// The level's clip bank (attack, death and slash sounds); filled with the weapon props.
#include "engine/core/behaviour.h"

class AudioManager : public Behaviour {};
