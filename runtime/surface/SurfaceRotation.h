// The bounding box of a rotated rectangle; the turning operations themselves
// are members of cSurfaceImplementation.
#pragma once

#include "platform/base/Types.h"
#include "runtime/surface/SurfaceImplementation.h"

// rect holds the width and height in right and bottom (a rectangle from 0, 0);
// afterwards the turned bounding size. The hot spot (0, 0 when null) becomes
// its place in the turned box, and the point, when given, moves with it.
// Positive angles (degrees) turn counter-clockwise on the screen.
platform::RECT* GetRotatedRect(platform::RECT* rect, platform::POINT* hot_spot, platform::POINT* point, float angle);
