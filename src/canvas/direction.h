#pragma once

#include <utility>

// The unit direction (cos, sin) of an angle in degrees. The quarter turns are
// exact (no residue from the trigonometric functions), so lines turned by
// them stay exactly axis-parallel.
std::pair<double, double> directionFromAngle(double degrees);
