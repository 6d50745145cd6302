#pragma once

#include "math/Vector.h"
#include "voxel/ChamferWeights.h"
#include "voxel/VoxelDTData.h"
#include "voxel/VoxelDataStructure.h"

#include <iosfwd>
#include <memory>

// Squared Euclidean distance of every set voxel to the nearest empty one, in
// 16 bits per voxel (arithmetic modulo 65536, exact below it). Only the ends
// of lines along x count as empty beyond the grid; at the y and z faces a
// voxel takes its distance from the empty voxels inside. The grid is not
// owned; the object follows its size changes.
class VoxelDT : public VoxelDataStructure {
public:
    std::unique_ptr<VoxelDTData> dt_p;
    ChamferWeights weights;

    explicit VoxelDT(Voxels* grid);

    void update() override;
    std::string get_class_name() override { return "VoxelDT"; }

    // New storage for the grid's sizes, every value 65535.
    void allocate_distances();
    void clear_distances();
    uint16_t get(int64_t index) const { return dt_p->get(index); }
    uint16_t& ref(int64_t index) { return dt_p->ref(index); }

    // Separable transform: distances along x, then the lower envelope of
    // parabolas along y and along z (n^2 steps per line).
    void compute_squared_edt();
    // Chamfer start values of the set voxels from the values of their empty
    // neighbours inside the grid; 65535 with no empty neighbour.
    void init_boundary_distances();
    // Median value of the set voxels (values above 255 count as 255); -1 for
    // fewer than two set voxels.
    int find_median();
    // A set voxel of largest known value, the one nearest closest_to among
    // equals when closest_to is not (-1, -1, -1); with margin_perc > 0 the one
    // nearest closest_to among those within margin_perc percent of the largest.
    // -1 when none qualifies.
    int64_t find_max_dt_seed(const Vector& closest_to, double margin_perc);
};

// Prints the values slice by slice: "." for 0, blanks for 65535.
std::ostream& operator<<(std::ostream& out, const VoxelDT& dt);
