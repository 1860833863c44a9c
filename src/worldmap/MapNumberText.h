#pragma once
#include <string>

// A number as the map labels show it: up to 7 significant digits with
// trailing zeros dropped and '.' as the decimal point; the exponent form
// ("1.5E+07", "1E-06": sign and at least two digits) from 10,000,000 up and
// below 0.00001; "NaN", "Infinity" and "-Infinity".
std::string MapNumberText(float value);
