#pragma once
// What the city's console commands share with the others.
#include <string>

#include "engine/math/math.h"

// The text of the UI text a component's field holds ("CityUI.citizensTxt"): the reply of
// `text Component.field`.
std::string TextOfComponentField(const std::string& componentField);

// A free spot for a finger that works the joystick: the lower middle of the screen, away
// from the buttons. False when every candidate spot is covered.
bool FreeFingerSpot(Vector2& at);
