/*
 * Points each block position at the weight chosen by its number of off-centre axes.
 */
#include "voxel/ChamferWeights.h"

ChamferWeights::ChamferWeights() : face(3), edge(4), corner(5), weight_p{}, zero(0)
{
    const int* by_steps[4] = {&zero, &face, &edge, &corner};
    for (int k = 0; k < 27; k++) {
        // k = 14 is off centre only in k % 3, so steps is 1: face.
        const int steps = (k % 3 != 1) + ((k / 3) % 3 != 1) + (k / 9 != 1);
        weight_p[k] = by_steps[steps];
    }
}
