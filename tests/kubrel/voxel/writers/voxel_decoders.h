// Small decoders of every voxel file type, each written from the format's own
// description, so tests can check what a writer wrote without its code.
#pragma once

#include "test_files.h"

#include <ostream>
#include <string>

namespace voxel_decoders {

// A decoded grid: sizes, and one byte 0/1 per voxel in the voxel order (x
// below depth slowest, then z below height, then y below width fastest).
struct DecodedGrid {
    int width = -1, height = -1, depth = -1;
    std::string set;
    bool operator==(const DecodedGrid&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DecodedGrid& grid);

// Sizes of a grid and where it lies: voxel (x, y, z) starts at translation +
// scale * (x / depth, y / width, z / height).
struct GridPlacement {
    int width = 0, height = 0, depth = 0;
    double translation[3] = {0, 0, 0};
    double scale = 1;
};

// The sizes, translation and scale in the header of a "#kubrel 1" file.
GridPlacement kubrel_placement(const std::string& bytes);

using ::read_file;
// The decompressed contents of a gzip file, or "<not gzip>".
std::string gunzip_file(const std::string& path);

// Decodes the voxel file at path of the type named as "-t" names it
// ("kubrel", "vt", ...). A raw file holds no sizes and an msh file only
// corner positions: those take sizes and placement from grid, which the other
// types ignore. An unknown type or a malformed file gives a grid that equals
// no real one.
DecodedGrid decode_voxel_file(const std::string& type, const std::string& path,
                              const GridPlacement& grid);

}  // namespace voxel_decoders
