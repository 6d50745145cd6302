// The system's own voxel format:
//   #kubrel 1
//   dim <depth> <height> <width>
//   translate <x> <y> <z>
//   scale <scale>
//   data
// then the voxel bytes in index order as (value, run length) byte pairs, each
// run at most 255 voxels long. Lines end with a single line feed; doubles are
// printed in the stream's default format.
#include "voxel/VoxelFile.h"

#include "voxel/Voxels.h"

#include <cstring>
#include <iostream>
#include <vector>

namespace {

constexpr int64_t kMaxRun = 255;
// Pairs are gathered and written in blocks of this many bytes.
constexpr size_t kBlockBytes = 1 << 16;

}  // namespace

int VoxelFile::write_kubrel()
{
    if (!output_open())
        return 0;
    std::ostream& out = *output_stream;
    out << "#kubrel 1\n";
    out << "dim " << voxels->depth << " " << voxels->height << " " << voxels->width << "\n";
    out << "translate " << voxels->translation.x << " " << voxels->translation.y << " "
        << voxels->translation.z << "\n";
    out << "scale " << voxels->scale << "\n";
    out << "data\n";

    const unsigned char* data = voxels->voxels.get();
    const int64_t total = voxels->size;
    int64_t set = 0;
    int64_t bytes = 0;
    std::vector<char> block;
    block.reserve(kBlockBytes);
    for (int64_t i = 0; i < total;) {
        const unsigned char value = data[i];
        int64_t run = 1;
        // Four words of the value at a time, then words, then bytes.
        const uint64_t pattern = 0x0101010101010101ULL * value;
        while (run + 32 <= kMaxRun && i + run + 32 <= total) {
            uint64_t words[4];
            std::memcpy(words, data + i + run, 32);
            if ((words[0] ^ pattern) | (words[1] ^ pattern) | (words[2] ^ pattern) |
                (words[3] ^ pattern))
                break;
            run += 32;
        }
        while (run + 8 <= kMaxRun && i + run + 8 <= total) {
            uint64_t word;
            std::memcpy(&word, data + i + run, 8);
            if (word != pattern)
                break;
            run += 8;
        }
        while (run < kMaxRun && i + run < total && data[i + run] == value)
            run++;
        block.push_back(char(value));
        block.push_back(char(run));
        if (value)
            set += run;
        i += run;
        if (block.size() >= kBlockBytes) {
            out.write(block.data(), std::streamsize(block.size()));
            bytes += int64_t(block.size());
            block.clear();
        }
    }
    out.write(block.data(), std::streamsize(block.size()));
    bytes += int64_t(block.size());

    if (!finish_output())
        return 0;
    std::cout << "Wrote " << set << " set voxels out of " << total << ", in " << bytes << " bytes"
              << std::endl;
    return 1;
}
