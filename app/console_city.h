#pragma once
// What the city's console commands share with the others.
#include <string>

// The text of the UI text a component's field holds ("CityUI.citizensTxt"): the reply of
// `text Component.field`.
std::string TextOfComponentField(const std::string& spec);
