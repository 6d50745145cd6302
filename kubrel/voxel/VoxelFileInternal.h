// Internal to kubrel_voxel: byte helpers shared by the VoxelFile writers.
#pragma once

#include <cstdint>
#include <ostream>

namespace voxel_file_internal {

// Big-endian stores into a byte buffer of at least 2, 4 or 8 bytes.
inline void put_be16(unsigned char* p, uint16_t v)
{
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}

inline void put_be32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

inline void put_be64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        p[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
}

inline void put_le32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Run-length codes count bytes as pairs (code, length): a run is the longest
// sequence of bytes with equal key(b), at most 255 long; code(first byte)
// names it. Returns the number of bytes written (twice the number of runs).
template <class Key, class Code>
int64_t write_byte_runs(std::ostream& out, const unsigned char* bytes, int64_t count, Key key,
                        Code code)
{
    constexpr int64_t kMaxRun = 255;
    int64_t written = 0;
    int64_t i = 0;
    while (i < count) {
        int64_t run = 1;
        while (i + run < count && run < kMaxRun && key(bytes[i + run]) == key(bytes[i]))
            run++;
        out.put(static_cast<char>(code(bytes[i])));
        out.put(static_cast<char>(run));
        written += 2;
        i += run;
    }
    return written;
}

// Writes convert(b) for each of count bytes, going through buffer
// (buffer_bytes > 0 long) a buffer-full at a time.
template <class Convert>
void write_converted(std::ostream& out, const unsigned char* bytes, int64_t count,
                     unsigned char* buffer, int64_t buffer_bytes, Convert convert)
{
    while (count > 0) {
        int64_t n = count < buffer_bytes ? count : buffer_bytes;
        for (int64_t i = 0; i < n; i++)
            buffer[i] = convert(bytes[i]);
        out.write(reinterpret_cast<const char*>(buffer), n);
        bytes += n;
        count -= n;
    }
}

}  // namespace voxel_file_internal
