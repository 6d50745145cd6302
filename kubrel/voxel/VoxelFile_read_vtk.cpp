// The "vtk" reader: legacy VTK structured points, one value per voxel, with
// DIMENSIONS in the order the data runs (width, height, depth). The ASCII form
// holds whitespace-separated integers; the binary form, as the writer makes
// it, one unsigned char per voxel.
#include "voxel/VoxelFile.h"
#include "voxel/VoxelFileReading.h"
#include "voxel/Voxels.h"

#include <iostream>
#include <limits>

using namespace voxel_file_reading;

int VoxelFile::read_vtk()
{
    std::cout << "VoxelFile::read_vtk" << std::endl;
    if (!input_open())
        return 0;
    std::istream& in = *input_stream;
    std::string word;
    while (in >> word && word != "vtk") {
    }
    // The form is the first word of the third line: after the version line's
    // rest and the title line.
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::string form;
    in >> form;
    if (!in) {
        std::cout << "  error: [" << filespec << "] has no vtk header" << std::endl;
        return end_reading(0);
    }
    const bool binary = form == "BINARY";
    if (form != "ASCII" && !binary) {
        std::cout << "Error: only support for VTK ASCII for now" << std::endl;
        return end_reading(0);
    }

    bool have_dim = false;
    std::string scalar_type;
    while (in >> word && word != "LOOKUP_TABLE") {
        if (word == "DIMENSIONS") {
            int width = -1, height = -1, depth = -1;
            in >> width >> height >> depth;
            std::cout << "d x h x w = [" << depth << " x " << height << " x " << width << "]" << std::endl;
            if (!in || !dimensions_ok(depth, height, width, filespec))
                return end_reading(0);
            voxels->init(width, height, depth, 0);
            have_dim = true;
        } else if (word == "SCALARS") {
            in >> word >> scalar_type;
        }
    }
    if (!in) {
        std::cout << "  error: [" << filespec << "] ends before its LOOKUP_TABLE" << std::endl;
        return end_reading(0);
    }
    if (!have_dim) {
        std::cout << "  error: [" << filespec << "] has no DIMENSIONS before its data" << std::endl;
        return end_reading(0);
    }
    in >> word;  // the table's name

    unsigned char* data = voxels->voxels.get();
    int64_t count = 0;
    if (binary) {
        if (scalar_type != "unsigned_char") {
            std::cout << "Error: only support for VTK ASCII for now" << std::endl;
            return end_reading(0);
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
        for (int c; count < voxels->size && (c = in.get()) != std::char_traits<char>::eof(); count++)
            data[count] = c != 0;
    } else {
        for (long long value; count < voxels->size && in >> value; count++)
            data[count] = value != 0;
    }
    std::cout << "  done, read " << count << " voxels" << std::endl;
    return end_reading(1);
}
