#pragma once

#include "geom/MyShape.h"

// A box centred on the origin: eight shared corners, twelve triangles wound
// counter-clockwise seen from outside.
class MyBox : public MyShape {
public:
    Vector size;  // full extent along x, y and z

    explicit MyBox(const Vector& size) : size(size) {}
    ~MyBox() override;

    void triangulate(int flag) override;
};
