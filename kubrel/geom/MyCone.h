#pragma once

#include "geom/MyShape.h"

// A cone with its apex on +y and its base disk on -y, centred on the origin.
// The side and bottom flags are kept for the caller; both parts are always
// built. Triangles face outward.
class MyCone : public MyShape {
public:
    // Segments around every cone triangulated from now on.
    static int complexity;

    double bottom_radius;
    double height;
    int side;
    int bottom;

    MyCone(double bottom_radius, double height, int side, int bottom)
        : bottom_radius(bottom_radius), height(height), side(side), bottom(bottom) {}
    ~MyCone() override = default;

    void triangulate(int flag) override;
};
