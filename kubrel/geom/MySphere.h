#pragma once

#include "geom/MyShape.h"

// A sphere of complexity latitude bands by complexity longitude segments, one
// unshared quad per cell; its triangles face the centre.
class MySphere : public MyShape {
public:
    // Bands and segments of every sphere triangulated from now on; the
    // sphere-point loader is the only writer.
    static int complexity;

    double radius;

    explicit MySphere(double radius) : radius(radius) {}
    ~MySphere() override = default;

    void triangulate(int flag) override;
};
