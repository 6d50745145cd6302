#pragma once

// Weights of one chamfer step to a neighbour in the 3x3x3 block: 3 across a
// face, 4 across an edge, 5 across a corner, 0 to the voxel itself.
class ChamferWeights {
public:
    int face;
    int edge;
    int corner;
    // Per block position k = 9 (dz + 1) + 3 (dx + 1) + (dy + 1): the weight of
    // its step; points at the members above, so the object is not copied.
    const int* weight_p[27];
    int zero;

    ChamferWeights();
    ChamferWeights(const ChamferWeights&) = delete;
    ChamferWeights& operator=(const ChamferWeights&) = delete;

    int get(int k) const { return *weight_p[k]; }
};
