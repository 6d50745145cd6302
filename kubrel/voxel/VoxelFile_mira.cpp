// The "mira" writer: a 256-byte binary header, the coordinates of the voxel
// centres along each axis as big-endian doubles, then the voxel bytes negated
// (set voxels become 255).
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"

#include <bit>
#include <cstring>

namespace {

// Header fields: byte offsets into the 256-byte header.
constexpr int kMiraHeaderBytes = 256;
constexpr int kMiraMagicOfs = 0;        // "VOXEL"
constexpr int kMiraEofMarkOfs = 5;      // 0x1A
constexpr int kMiraVersionOfs = 6;      // 16 bits, 0
constexpr int kMiraDepthOfs = 8;        // 16 bits big-endian
constexpr int kMiraWidthOfs = 10;       // 16 bits big-endian
constexpr int kMiraHeightOfs = 12;      // 16 bits big-endian
constexpr int kMiraHeaderSizeOfs = 16;  // 32 bits little-endian
constexpr int kMiraDataOfs = 20;        // 32 bits little-endian: where the voxel bytes start
constexpr int kMiraCoordBytes = 8;      // one double per coordinate
constexpr double kMiraSpacing = 0.01;   // distance between neighbouring coordinates

void write_coordinates(std::ostream& out, int count)
{
    for (int i = 0; i < count; i++) {
        unsigned char bytes[kMiraCoordBytes];
        voxel_file_internal::put_be64(bytes, std::bit_cast<uint64_t>(i * kMiraSpacing));
        out.write(reinterpret_cast<const char*>(bytes), kMiraCoordBytes);
    }
}

}  // namespace

int VoxelFile::write_mira()
{
    if (!output_open())
        return 0;
    std::ostream& out = *output_stream;
    const Voxels& grid = *voxels;

    unsigned char header[kMiraHeaderBytes] = {};
    std::memcpy(header + kMiraMagicOfs, "VOXEL", 5);
    header[kMiraEofMarkOfs] = 0x1a;
    voxel_file_internal::put_be16(header + kMiraVersionOfs, 0);
    voxel_file_internal::put_be16(header + kMiraDepthOfs, static_cast<uint16_t>(grid.depth));
    voxel_file_internal::put_be16(header + kMiraWidthOfs, static_cast<uint16_t>(grid.width));
    voxel_file_internal::put_be16(header + kMiraHeightOfs, static_cast<uint16_t>(grid.height));
    int64_t data_offset = kMiraHeaderBytes + int64_t{kMiraCoordBytes} *
                                                 (int64_t{grid.depth} + grid.width + grid.height);
    voxel_file_internal::put_le32(header + kMiraHeaderSizeOfs, kMiraHeaderBytes);
    voxel_file_internal::put_le32(header + kMiraDataOfs, static_cast<uint32_t>(data_offset));
    out.write(reinterpret_cast<const char*>(header), kMiraHeaderBytes);

    write_coordinates(out, grid.depth);
    write_coordinates(out, grid.width);
    write_coordinates(out, grid.height);

    unsigned char buffer[65536];
    voxel_file_internal::write_converted(
        out, grid.voxels.get(), grid.size, buffer, sizeof buffer,
        [](unsigned char b) { return static_cast<unsigned char>(-b); });
    return finish_output() ? 1 : 0;
}
