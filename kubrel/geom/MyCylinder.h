#pragma once

#include "geom/MyShape.h"

// A cylinder of height along y, centred on the origin; each of its three parts
// is built only when its flag is non-zero. Triangles face outward.
class MyCylinder : public MyShape {
public:
    // Segments around every cylinder triangulated from now on.
    static int complexity;

    double radius;
    double height;
    int top;
    int bottom;
    int side;

    MyCylinder(double radius, double height, int top, int bottom, int side)
        : radius(radius), height(height), top(top), bottom(bottom), side(side) {}
    ~MyCylinder() override = default;

    void triangulate(int flag) override;
};
