// Reading voxel files: the dispatch by extension and the run-length readers
// of the own format, "vt" and the "#voxel" text format.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileReading.h"
#include "voxel/Voxels.h"

#include <iostream>

namespace voxel_file_reading {

// Readers call this before they size the grid with Voxels::init. Zero sides pass as an empty grid;
// a negative side fails, which also rejects the -1 some readers preset. The cast makes the product
// 64 bits wide: 2048 x 2048 x 2048 is 8589934592, beyond a 32-bit int.
bool dimensions_ok(int depth, int height, int width, const std::string& filespec)
{
    if (depth >= 0 && height >= 0 && width >= 0 &&
        int64_t{depth} * height * width <= VoxelFile::max_read_voxels)
        return true;
    std::cout << "  error: [" << filespec << "] gives the dimensions " << depth << " x " << height
              << " x " << width << ", not a grid of at most " << VoxelFile::max_read_voxels << " voxels"
              << std::endl;
    return false;
}

// Measures by seeking to the end and back, so the read position is unchanged on success. -1 means
// the length is unknown, as with a stream that cannot seek; callers then go on and rely on the
// byte count of the read itself.
int64_t bytes_left(std::istream& in)
{
    const std::streampos here = in.tellg();
    if (here < 0)
        return -1;
    in.seekg(0, std::ios::end);
    const std::streampos end = in.tellg();
    in.seekg(here);
    return end < 0 ? -1 : int64_t(end - here);
}

}  // namespace voxel_file_reading

using namespace voxel_file_reading;

namespace {

using Reader = int (VoxelFile::*)();

// Types without a reader give null, which read_by_extension reports as unsupported. The numbers
// must agree with those filetype_index returns.
Reader reader_of(int type)
{
    switch (type) {
    case 0: return &VoxelFile::read_kubrel;
    case 1: return &VoxelFile::read_vt;
    case 3: return &VoxelFile::read_mira;
    case 6: return &VoxelFile::read_vtk;
    case 9: return &VoxelFile::read_nrrd;
    default: return nullptr;
    }
}

}  // namespace

// Splits at the last dot, so "a.b.vt" gives the stem "a.b" and the extension "vt". The pieces are
// joined again in read_by_extension, which opens the file.
int VoxelFile::read_file(const std::string& name)
{
    const size_t dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
    std::cout << "  filename: [" << stem << "], extension: [" << extension << "]" << std::endl;
    if (dot == std::string::npos) {
        std::cout << "  error: [" << name << "] has no extension" << std::endl;
        return 0;
    }
    return read_by_extension(stem, extension);
}

int VoxelFile::read_by_extension(const std::string& name, const std::string& extension)
{
    std::string type_name = extension;
    filetype = filetype_index(type_name);
    const Reader reader = reader_of(filetype);
    if (!reader) {
        std::cout << "  error: unsupported filetype " << filetype << std::endl;
        return 0;
    }
    // A stream that is already open is read as it stands, and filespec keeps its value. Binary
    // mode matters because run and voxel bytes must arrive without line-end translation.
    if (!input_stream) {
        filespec = name + "." + extension;
        input_stream = std::make_unique<std::ifstream>(filespec, std::ios::in | std::ios::binary);
        if (!input_stream->good()) {
            std::cout << "Error opening [" << filespec << "]" << std::endl;
            input_stream.reset();
            return 0;
        }
    }
    return (this->*reader)();
}

bool VoxelFile::input_open() const
{
    if (input_stream)
        return true;
    std::cout << "  error: no input file open for [" << filespec << "]" << std::endl;
    return false;
}

// Destroys the stream, which closes the file, and passes result through so that readers can return
// in one step. References to *input_stream dangle afterwards.
int VoxelFile::end_reading(int result)
{
    input_stream.reset();
    return result;
}

// Shared tail of read_kubrel and read_voxel: the header must be consumed and the grid sized before
// the call. The flag changes only the printed total, not what is stored.
int VoxelFile::read_value_runs(bool count_set_voxels)
{
    std::istream& in = *input_stream;
    // Run bytes may equal whitespace codes such as 10 or 32, so skipping must be off; the get then
    // drops the one character that ends the header.
    in.unsetf(std::ios::skipws);
    in.get();
    unsigned char* data = voxels->voxels.get();
    int64_t total = 0;
    RunsEnd end = read_runs(
        in, voxels->size, [data](int64_t i, unsigned char v) { data[i] = v; },
        [&total, count_set_voxels](unsigned char v, int count) {
            if (count_set_voxels && v)
                total += count;
            else if (!count_set_voxels && v == 0)
                total++;
        });
    if (end == RunsEnd::kPastGrid)
        return end_reading(0);
    end_reading(1);
    std::cout << "  read " << total << " voxels" << std::endl;
    voxels->set_types_from_voxels();
    voxels->notify_refs();
    return 1;
}

// Takes keywords in any order until "data". All header checks come before init, so a bad header
// leaves the grid as it was.
int VoxelFile::read_kubrel()
{
    if (!input_open())
        return 0;
    std::istream& in = *input_stream;
    std::string word;
    in >> word;
    if (word != "#kubrel") {
        std::cout << "Error: first line reads [" << word << "] instead of [#kubrel]" << std::endl;
        return end_reading(0);
    }
    int version = 0;
    in >> version;
    std::cout << "reading kubrel version " << version << std::endl;

    bool have_dim = false;
    int depth = 0, height = 0, width = 0;
    Vector translation(0, 0, 0);
    double scale = 1.0;
    for (;;) {
        // Catches a value or keyword that failed to parse in the previous pass, and the end of a
        // file without "data".
        if (!in) {
            std::cout << "  error reading header" << std::endl;
            return end_reading(0);
        }
        in >> word;
        if (word == "data")
            break;
        if (word == "dim") {
            in >> depth >> height >> width;
            have_dim = true;
        } else if (word == "translate") {
            in >> translation.x >> translation.y >> translation.z;
        } else if (word == "scale") {
            in >> scale;
        } else if (in) {
            std::cout << "  unrecognized keyword [" << word << "], skipping" << std::endl;
            while (in && in.get() != '\n') {
            }
        }
    }
    if (!have_dim) {
        std::cout << "  missing dimension in header" << std::endl;
        return end_reading(0);
    }
    if (!dimensions_ok(depth, height, width, filespec))
        return end_reading(0);
    // The header names depth first, but init takes width first.
    voxels->init(width, height, depth, read_types);
    voxels->translation = translation;
    voxels->scale = scale;
    return read_value_runs(true);
}

// The file holds two run sequences over the same grid, voxels and then types. The second starts
// where the first stopped, so it is read only if the first filled the grid.
int VoxelFile::read_vt()
{
    if (!input_open())
        return 0;
    std::istream& in = *input_stream;
    std::string word;
    in >> word;
    if (word != "#vt") {
        std::cout << "Error: first line reads [" << word << "] instead of '#voxel'" << std::endl;
        return end_reading(0);
    }
    int depth = -1, height = -1, width = -1;
    in >> depth >> height >> width;
    std::cout << "d x h x w = [" << depth << " x " << height << " x " << width << "]" << std::endl;
    if (!in || !dimensions_ok(depth, height, width, filespec))
        return end_reading(0);
    voxels->init(width, height, depth, read_types);

    in.unsetf(std::ios::skipws);
    in.get();
    unsigned char* data = voxels->voxels.get();
    unsigned char* types = voxels->types.get();
    int64_t voxel_total = 0, type_total = 0;
    // The file stores 0 for a set voxel: 1 - v turns 0 into 1 and 1 into 0, and the total adds up
    // the lengths of the runs of 0.
    RunsEnd end = read_runs(
        in, voxels->size, [data](int64_t i, unsigned char v) { data[i] = static_cast<unsigned char>(1 - v); },
        [&voxel_total](unsigned char v, int count) {
            if (v == 0)
                voxel_total += count;
        });
    if (end == RunsEnd::kPastGrid)
        return end_reading(0);
    // A grid read without types skips them.
    if (end == RunsEnd::kFilled && types) {
        // The top bit of each type byte is kept and the file's value added to it: 0x80 with v = 5
        // becomes 0x85.
        end = read_runs(
            in, voxels->size,
            [types](int64_t i, unsigned char v) { types[i] = static_cast<unsigned char>((types[i] & 0x80) + v); },
            [&type_total](unsigned char v, int count) {
                if (v == 0)
                    type_total += count;
            });
        if (end == RunsEnd::kPastGrid)
            return end_reading(0);
    }
    end_reading(1);
    std::cout << "  read " << voxel_total << " voxels, " << type_total << " types" << std::endl;
    voxels->notify_refs();
    return 1;
}

int VoxelFile::read_voxel()
{
    if (!input_open())
        return 0;
    std::istream& in = *input_stream;
    std::string word;
    in >> word;
    if (word != "#voxel") {
        std::cout << "Error: first line reads [" << word << "] instead of [#voxel]" << std::endl;
        return end_reading(0);
    }
    // bbox [a,b][c,d][e,f]  dim [d,h,w]  type <name>
    float box[6] = {};
    char c;
    in >> word;
    // Each pass takes one "[a,b]", with c swallowing the bracket, the comma and the closing
    // bracket. The box is only printed.
    for (int i = 0; i < 6; i += 2)
        in >> c >> box[i] >> c >> box[i + 1] >> c;
    int depth = -1, height = -1, width = -1;
    in >> word >> c >> depth >> c >> height >> c >> width >> c;
    std::string type_name;
    in >> word >> type_name;
    std::cout << "bbox [" << box[0] << "," << box[1] << "][" << box[2] << "," << box[3] << "]["
              << box[4] << ", " << box[5] << "]\n";
    std::cout << "dim [" << depth << "," << height << "," << width << "]\n";
    std::cout << "type " << type_name << std::endl;
    if (!in) {
        std::cout << "  error reading header" << std::endl;
        return end_reading(0);
    }
    if (!dimensions_ok(depth, height, width, filespec))
        return end_reading(0);
    voxels->init(width, height, depth, read_types);
    return read_value_runs(false);
}
