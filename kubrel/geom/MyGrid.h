#pragma once

#include "geom/MyShape.h"

#include <vector>

// An elevation grid: x_dimension by z_dimension shared points spaced along x
// and z, heights in row order (x runs fastest); two triangles per cell,
// counter-clockwise seen from +y.
class MyGrid : public MyShape {
public:
    int x_dimension = 0;
    int z_dimension = 0;
    double x_spacing = 0;
    double z_spacing = 0;
    std::vector<double> heights;

    MyGrid() = default;
    ~MyGrid() override = default;

    // A grid whose point count passes the int range, or that has fewer heights
    // than points, is refused with a message and adds nothing.
    void triangulate(int flag) override;
};
