#pragma once

class Vector;

// Separating-axis triangle/box overlap test (Akenine-Moeller, "Fast 3D
// Triangle-Box Overlap Testing", 2001) in 32-bit floats. box_center and
// half_size are three floats each; the triangle's vertices are moved to the
// box centre in double precision and then stored as floats. Returns 1 when
// the triangle and the box overlap (touching counts), else 0.
int tri_box_overlap(const float box_center[3], const float half_size[3], const Vector triangle[3]);

// The last test of tri_box_overlap: 1 when the plane through vertex with the
// given normal touches the box of the given half sizes centred on the origin.
int plane_box_overlap(const float normal[3], const float vertex[3], const float half_size[3]);
