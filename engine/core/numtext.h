#pragma once
// Number text as counters show it: integers in decimal, floats in general format with up
// to 7 significant digits (exponent form "1.234568E+07" beyond that).
#include <string>

std::string NumberText(int v);
std::string NumberText(long long v);
std::string NumberText(float v);
// Two-digit zero padding for clock texts: 5 -> "05".
std::string Pad2(int v);
// Nearest whole number with halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
float RoundHalfEven(float v);
// Parses a counter's own text back; false when it is not a plain number.
bool ParseNumber(const std::string& text, float& out);
// Shortest text that reads back as the same float.
std::string ShortestFloatText(float v);
