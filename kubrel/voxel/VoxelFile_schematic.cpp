// The "schematic" writer: the grid as an NBT structure (typed, named,
// big-endian fields), gzip-compressed.
//
// The structure is first written uncompressed to the output file, then
// compressed through zlib's gz interface into a temporary file beside it,
// which replaces the output only once compression has succeeded. On any
// failure both files are removed.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileInternal.h"
#include "voxel/Voxels.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// NBT tag types.
constexpr char kTagEnd = 0x00;
constexpr char kTagShort = 0x02;
constexpr char kTagByteArray = 0x07;
constexpr char kTagString = 0x08;
constexpr char kTagList = 0x09;
constexpr char kTagCompound = 0x0a;

// The uncompressed structure is compressed a block at a time.
constexpr size_t kCompressBlockBytes = 16384;

// A named tag's head: its type byte, then its name.
void begin_tag(VoxelFile& file, char type, const char* name)
{
    file.output_stream->put(type);
    file.write_nbt_string(name);
}

// Creates a new file beside path (path + ".tmp", ".tmp1", ...) that no
// existing file is lost to. Returns its descriptor and name, or -1.
int create_temporary(const std::string& path, std::string& name)
{
    for (int n = 0;; n++) {
        name = path + ".tmp" + (n > 0 ? std::to_string(n) : std::string());
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

// Copies the file in through gzip into out; prints the reason on failure.
bool compress_file(std::FILE* in, gzFile out)
{
    char block[kCompressBlockBytes];
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, in);
        if (std::ferror(in)) {
            std::cout << "could not read from uncompressed schematic file" << std::endl;
            return false;
        }
        if (n == 0)
            return true;
        if (gzwrite(out, block, static_cast<unsigned>(n)) < static_cast<int>(n)) {
            std::cout << "gzip compression failed" << std::endl;
            return false;
        }
    }
}

// Replaces the file path by its gzip stream. On failure prints why, removes
// path and any temporary file, and returns false.
bool gzip_in_place(const std::string& path)
{
    std::string temporary;
    int fd = create_temporary(path, temporary);
    gzFile out = fd >= 0 ? gzdopen(fd, "wb") : nullptr;
    if (!out) {
        std::cout << "could not create compressed file [" << temporary << "]" << std::endl;
        if (fd >= 0) {
            ::close(fd);
            std::remove(temporary.c_str());
        }
        std::remove(path.c_str());
        return false;
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        std::cout << "could not open uncompressed schematic file [" << path << "]" << std::endl;
    bool ok = in && compress_file(in, out);
    if (in)
        std::fclose(in);
    if (gzclose(out) != Z_OK && ok) {
        std::cout << "could not close compressed file" << std::endl;
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::cout << "could not rename [" << temporary << "] to [" << path << "]" << std::endl;
        ok = false;
    }
    if (!ok) {
        std::remove(temporary.c_str());
        std::remove(path.c_str());
    }
    return ok;
}

}  // namespace

void VoxelFile::write_nbt_int(int value)
{
    unsigned char bytes[4];
    voxel_file_internal::put_be32(bytes, static_cast<uint32_t>(value));
    output_stream->write(reinterpret_cast<const char*>(bytes), 4);
}

void VoxelFile::write_nbt_short(int value)
{
    unsigned char bytes[2];
    voxel_file_internal::put_be16(bytes, static_cast<uint16_t>(value));
    output_stream->write(reinterpret_cast<const char*>(bytes), 2);
}

void VoxelFile::write_nbt_string(const char* text)
{
    int length = static_cast<int>(std::strlen(text));
    write_nbt_short(length);
    output_stream->write(text, length);
}

int VoxelFile::write_schematic()
{
    if (!output_open())
        return 0;
    const Voxels& grid = *voxels;
    std::cout << "VoxelFile::write_schematic" << std::endl;
    std::cout << "  width " << grid.width << ", height " << static_cast<int16_t>(grid.height)
              << ", depth " << static_cast<int16_t>(grid.depth) << std::endl;
    // NBT sizes and counts are 16 and 32 bits wide; larger values keep their low bits.
    const int n = static_cast<int>(grid.size);
    const char block = block_id;
    unsigned char buffer[65536];
    std::ostream& out = *output_stream;

    begin_tag(*this, kTagCompound, "Schematic");
    begin_tag(*this, kTagShort, "Width");
    write_nbt_short(grid.width);
    begin_tag(*this, kTagShort, "Length");
    write_nbt_short(grid.height);
    begin_tag(*this, kTagShort, "Height");
    write_nbt_short(grid.depth);
    begin_tag(*this, kTagString, "Materials");
    write_nbt_string("Alpha");

    std::cout << "  writing " << n << " voxels" << std::endl;
    begin_tag(*this, kTagByteArray, "Blocks");
    write_nbt_int(n);
    voxel_file_internal::write_converted(out, grid.voxels.get(), grid.size, buffer, sizeof buffer,
                                         [block](unsigned char b) { return b ? block : 0; });
    begin_tag(*this, kTagByteArray, "Data");
    write_nbt_int(n);
    voxel_file_internal::write_converted(out, grid.voxels.get(), grid.size, buffer, sizeof buffer,
                                         [](unsigned char) { return 0; });

    // Empty lists of compounds.
    begin_tag(*this, kTagList, "Entities");
    out.put(kTagCompound);
    write_nbt_int(0);
    begin_tag(*this, kTagList, "TileEntities");
    out.put(kTagCompound);
    write_nbt_int(0);
    out.put(kTagEnd);

    if (!finish_output()) {
        std::remove(filespec.c_str());
        return 0;
    }
    return gzip_in_place(filespec) ? 1 : 0;
}
