// The "mira" reader: the 256-byte header of the writer, the coordinate arrays
// skipped, then one byte per voxel (255 for a set voxel).
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileReading.h"
#include "voxel/Voxels.h"

#include <cstring>
#include <iostream>

using namespace voxel_file_reading;

namespace {

// The offsets count from the start of the header, and byte order differs by field. The sides lie
// in the order depth, width, height.
constexpr int kMiraHeaderBytes = 256;
constexpr int kMiraVersionOfs = 6;      // 16 bits little-endian
constexpr int kMiraDepthOfs = 8;        // 16 bits big-endian
constexpr int kMiraWidthOfs = 10;       // 16 bits big-endian
constexpr int kMiraHeightOfs = 12;      // 16 bits big-endian
constexpr int kMiraHeaderSizeOfs = 16;  // 32 bits little-endian
constexpr int kMiraDataOfs = 20;        // 32 bits little-endian

// The bytes 01 00 give 256 here and 1 in le16. Both return 0 to 65535, so sides read this way are
// never negative.
int be16(const unsigned char* p)
{
    return p[0] << 8 | p[1];
}

int le16(const unsigned char* p)
{
    return p[1] << 8 | p[0];
}

// Each byte is widened to unsigned before shifting; as an int, a last byte of 0x80 or more would
// shift into the sign bit.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

int VoxelFile::read_mira()
{
    std::cout << "VoxelFile::read_mira" << std::endl;
    if (!input_open())
        return 0;
    std::istream& in = *input_stream;
    unsigned char header[kMiraHeaderBytes] = {};
    in.read(reinterpret_cast<char*>(header), kMiraHeaderBytes);
    // The header array was zeroed first, so this compare is defined even when the file is shorter
    // than five bytes.
    if (std::memcmp(header, "VOXEL", 5) != 0) {
        std::cout << "  error: expected VOXEL at the start of the file" << std::endl;
        return end_reading(0);
    }
    if (!in) {
        std::cout << "  error: [" << filespec << "] ends inside its header" << std::endl;
        return end_reading(0);
    }
    std::cout << "  version: " << le16(header + kMiraVersionOfs) << std::endl;
    const int depth = be16(header + kMiraDepthOfs);
    const int width = be16(header + kMiraWidthOfs);
    const int height = be16(header + kMiraHeightOfs);
    std::cout << "  dimensions (d x h x w): " << depth << " x " << height << " x " << width << std::endl;
    const uint32_t header_size = le32(header + kMiraHeaderSizeOfs);
    const uint32_t data_offset = le32(header + kMiraDataOfs);
    // The skip below subtracts these unsigned values, and 100 - 256 would wrap to 4294967140.
    if (data_offset < header_size) {
        std::cout << "  error: [" << filespec << "] puts its data at " << data_offset
                  << ", before the end of its header at " << header_size << std::endl;
        return end_reading(0);
    }
    if (!dimensions_ok(depth, height, width, filespec))
        return end_reading(0);
    // The skip counts from the end of the 256 bytes already read: a header size of 256 and a data
    // offset of 1024 skip 768.
    in.ignore(std::streamsize(data_offset - header_size));
    // Refuse a short file before allocating the grid it names.
    const int64_t needed = int64_t{depth} * height * width;
    const int64_t left = bytes_left(in);
    // Running out of bytes in the skip makes the position query in bytes_left fail, which !in
    // catches. An unknown length, -1, passes here and is left to the gcount test after the read.
    if (!in || (left >= 0 && left < needed)) {
        std::cout << "  error: [" << filespec << "] ends before its " << needed << " voxel bytes"
                  << std::endl;
        return end_reading(0);
    }
    voxels->init(width, height, depth, read_types);
    unsigned char* data = voxels->voxels.get();
    in.read(reinterpret_cast<char*>(data), std::streamsize(needed));
    if (in.gcount() != std::streamsize(needed)) {
        std::cout << "  error: [" << filespec << "] ends before its " << needed << " voxel bytes"
                  << std::endl;
        return end_reading(0);
    }
    int64_t count = 0;
    // Set voxels go from 255 to 1; other nonzero bytes are counted but kept. This comes before
    // set_types_from_voxels so that it sees the final values.
    for (int64_t i = 0; i < needed; i++) {
        if (data[i])
            count++;
        if (data[i] == 255)
            data[i] = 1;
    }
    std::cout << "  read " << count << " voxels" << std::endl;
    voxels->set_types_from_voxels();
    voxels->notify_refs();
    return end_reading(1);
}
