#pragma once

#include "geom/MyShape.h"

#include <vector>

// A 2D cross-section swept along a spine: at each spine point the section is
// scaled, placed in the spine-aligned cross-section plane, rotated by the
// point's orientation and moved to the point. Consecutive layers are joined
// by triangles and the first and last layers closed by fans.
class MyExtrusion : public MyShape {
public:
    std::vector<Vector> cross_section;  // x and y hold the 2D point
    std::vector<Vector> spine;
    std::vector<Vector> scale;          // x and y hold the 2D scale, per spine point
    std::vector<Vector> orientation_axes;
    std::vector<double> orientation_angles;  // radians, parallel to orientation_axes

    MyExtrusion() = default;
    ~MyExtrusion() override = default;

    // A spine or cross-section of fewer than two points is refused with a
    // message and adds nothing.
    void triangulate(int flag) override;

private:
    // The spine-aligned cross-section plane of every spine point.
    struct Axes {
        std::vector<Vector> x, y, z;
    };
    Axes compute_axes() const;
    void add_layer(size_t i, const Axes& axes, std::vector<int>& layer);
};
