#include "canvas/direction.h"

#include <cmath>

std::pair<double, double> directionFromAngle(double degrees)
{
    if (degrees == 90.0 || degrees == -270.0)
        return { 0.0, 1.0 };
    if (degrees == 270.0 || degrees == -90.0)
        return { 0.0, -1.0 };
    if (degrees == 180.0)
        return { -1.0, 0.0 };
    const double radians = degrees * 0.017453292519943295;
    return { std::cos(radians), std::sin(radians) };
}
