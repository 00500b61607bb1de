#pragma once
// A titan's neck: touching it kills the titan. The hook aims in front of a neck sphere;
// the kill sequence itself comes with the titans.
#include "engine/core/behaviour.h"

class TitanNeck : public Behaviour {};
