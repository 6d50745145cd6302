// The "nrrd" reader: a "NRRD0001" text header of "key: value" lines up to an
// empty line, then the raw voxel bytes of a cubic grid.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileReading.h"
#include "voxel/Voxels.h"

#include <iostream>
#include <sstream>

using namespace voxel_file_reading;

namespace {

// One word of at most 127 characters.
std::string first_word(const std::string& text)
{
    // Extraction skips the blank left after the colon and stops at the next one: " raw" gives
    // "raw", and blank text gives an empty word.
    std::istringstream in(text);
    std::string word;
    in >> word;
    return word.substr(0, 127);
}

}  // namespace

// Accepts what write_nrrd produces when the grid is a cube. Dimension, type and encoding are
// checked where they appear, but only sizes is required. The header checks come before init, so a
// refused header leaves the grid unchanged.
int VoxelFile::read_nrrd()
{
    if (!input_open())
        return 0;
    std::istream& in = *input_stream;
    std::string line;
    std::getline(in, line);
    // The compare is exact, so a first line ending in CR LF fails: getline strips only the LF.
    if (line != "NRRD0001") {
        std::cout << "Error: first line reads [" << line << "] instead of 'NRRD0001'" << std::endl;
        return end_reading(0);
    }
    int sizes[3] = {-1, -1, -1};
    bool have_sizes = false;
    // The empty line must end the loop here, because the voxel bytes start right after it and are
    // not text.
    while (std::getline(in, line) && !line.empty()) {
        const size_t colon = line.find(':');
        // Drops comment lines, such as the one write_nrrd puts second, and lines without a key.
        if (line[0] == '#' || colon == std::string::npos)
            continue;
        const std::string key = line.substr(0, colon);
        const std::string value = line.substr(colon + 1);
        if (key == "dimension") {
            int n = 0;
            std::istringstream(value) >> n;
            if (n != 3) {
                std::cout << "Error: no support for dimension [" << n << "], only for dimension = 3" << std::endl;
                return end_reading(0);
            }
            std::cout << "  dimension: " << n << std::endl;
        } else if (key == "type") {
            const std::string word = first_word(value);
            if (word != "uchar") {
                std::cout << "Error: no support for type [" << word << "], only for type = uchar" << std::endl;
                return end_reading(0);
            }
            std::cout << "  type: " << word << std::endl;
        } else if (key == "encoding") {
            const std::string word = first_word(value);
            if (word != "raw") {
                std::cout << "Error: no support for encoding [" << word << "], only for encoding = raw"
                          << std::endl;
                return end_reading(0);
            }
            std::cout << "  encoding: " << word << std::endl;
        } else if (key == "sizes") {
            // A missing number leaves its -1, so "64 64" is refused as not cubic. With a blank
            // value the three -1 match, and dimensions_ok refuses them below.
            std::istringstream(value) >> sizes[0] >> sizes[1] >> sizes[2];
            std::cout << "  sizes: " << sizes[0] << " " << sizes[1] << " " << sizes[2] << std::endl;
            if (sizes[0] != sizes[1] || sizes[1] != sizes[2]) {
                std::cout << "Error: only support for voxel models with width = height = depth" << std::endl;
                return end_reading(0);
            }
            have_sizes = true;
        } else {
            // The spacings line of write_nrrd ends up here, so the scale is not taken from the
            // file.
            std::cout << "- ignoring parameter [" << key << "]" << std::endl;
        }
    }
    if (!in || !have_sizes) {
        std::cout << "  error: [" << filespec << "] has no sizes before its data" << std::endl;
        return end_reading(0);
    }
    if (!dimensions_ok(sizes[2], sizes[1], sizes[0], filespec))
        return end_reading(0);
    const int64_t needed = int64_t{sizes[0]} * sizes[1] * sizes[2];
    const int64_t left = bytes_left(in);
    if (left >= 0 && left < needed) {
        std::cout << "Error reading [" << filespec << "]" << std::endl;
        return end_reading(0);
    }
    // The last argument is 0 where other readers pass read_types, so that setting has no effect
    // here.
    voxels->init(sizes[0], sizes[1], sizes[2], 0);
    in.unsetf(std::ios::skipws);
    std::cout << "  about to read " << needed << " bytes" << std::endl;
    in.read(reinterpret_cast<char*>(voxels->voxels.get()), std::streamsize(needed));
    // Catches a short file whose length bytes_left could not tell.
    if (in.gcount() != std::streamsize(needed)) {
        std::cout << "Error reading [" << filespec << "]" << std::endl;
        return end_reading(0);
    }
    return end_reading(1);
}
