/*
 * Turns a file name into a new reader object. The text after the last dot is looked up in a table,
 * and the row found picks the class in a switch. The two VRML rows take a detour through the
 * file's first line, which chooses between two maker pointers shared by the whole program. Those
 * pointers start out null, so they must be installed before a VRML name is passed in.
 */
#include "geom/MeshFileIdentifier.h"
#include "file/printable_text.h"

#include "geom/formats/DxfMeshFile.h"
#include "geom/formats/ObjMeshFile.h"
#include "geom/formats/OffMeshFile.h"
#include "geom/formats/PlyMeshFile.h"
#include "geom/formats/StlMeshFile.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

const std::array<std::string, MeshFileIdentifier::kNrExtensions> MeshFileIdentifier::mesh_file_extensions = {
    "ug",   "off", "raw",  "dxf", "xgl", "tri",  "mesh", "info", "obj", "pov", "vts", "wrl", "vrml",
    "brep", "ply", "pts",  "jot", "poly", "ray", "def",  "tgl",  "bpts", "gts", "vtk", "stl",
};

namespace {

// These constants are row positions in mesh_file_extensions, as are kWrl and kVrml in the header.
// A row inserted or moved there shifts the meaning of the switch in create_mesh_file without a
// compile error.
constexpr int kOff = 1;
constexpr int kDxf = 3;
constexpr int kObj = 8;
constexpr int kPly = 14;
constexpr int kStl = 24;

MeshFileIdentifier::MeshFileMaker vrml1_maker = nullptr;
MeshFileIdentifier::MeshFileMaker vrml2_maker = nullptr;

// The first line of a VRML file as fgets reads it into 128 bytes (the line end
// kept when it fits); empty when the file is empty.
bool read_first_line(const std::string& file_name, char (&line)[128])
{
    std::FILE* file = std::fopen(file_name.c_str(), "r");
    if (!file)
        return false;
    if (!std::fgets(line, sizeof line, file))
        line[0] = 0;
    std::fclose(file);
    return true;
}

// The line as read, for the terminal; a line end read with the line stays
// a line end.
std::string printable_line(const char* line)
{
    std::string_view text(line);
    bool line_end = !text.empty() && text.back() == '\n';
    if (line_end)
        text.remove_suffix(1);
    return printable_text(text) + (line_end ? "\n" : "");
}

}  // namespace

void MeshFileIdentifier::set_vrml_makers(MeshFileMaker vrml1, MeshFileMaker vrml2)
{
    vrml1_maker = vrml1;
    vrml2_maker = vrml2;
}

int MeshFileIdentifier::identify(std::string extension)
{
    extension_index = -1;
    // Setting bit 0x20 lowers an ASCII letter ('O', 0x4F, becomes 'o', 0x6F) and leaves lower-case
    // letters and digits as they are, since they already carry the bit.
    for (char& c : extension)
        c = static_cast<char>(c | 0x20);
    for (int i = 0; i < kNrExtensions; i++) {
        if (extension == mesh_file_extensions[i]) {
            extension_index = i;
            break;
        }
    }
    return extension_index;
}

MeshFile* MeshFileIdentifier::create_mesh_file(const std::string& file_name, bool force_vrml2)
{
    std::cout << "MeshFileIdentifier::*create_mesh_file(" << printable_text(file_name) << ")" << std::endl;
    size_t dot = file_name.rfind('.');
    // A name without a dot is looked up whole, so a file called just "off" is taken as an OFF
    // file.
    identify(dot == std::string::npos ? file_name : file_name.substr(dot + 1));

    MeshFile* result = nullptr;
    switch (extension_index) {
    case kOff:
        result = new OffMeshFile(mesh, file_name);
        break;
    case kDxf:
        result = new DxfMeshFile(mesh, file_name);
        break;
    case kObj:
        result = new ObjMeshFile(mesh, file_name);
        break;
    case kPly:
        result = new PlyMeshFile(mesh, file_name);
        break;
    case kStl:
        result = new StlMeshFile(mesh, file_name);
        break;
    // Returned directly because the VRML path prints its own messages; falling through would add
    // the general one below.
    case kWrl:
    case kVrml:
        return create_vrml_mesh_file(file_name, force_vrml2);
    }
    // Reached with index -1 and also for table rows that have no case, such as "gts".
    if (!result)
        std::cout << "error: cannot load this filetype" << std::endl;
    return result;
}

MeshFile* MeshFileIdentifier::create_vrml_mesh_file(const std::string& file_name, bool force_vrml2)
{
    MeshFileMaker maker = vrml2_maker;
    if (!force_vrml2) {
        char line[128];
        if (!read_first_line(file_name, line)) {
            std::cout << "error: cannot open VRML file [" << printable_text(file_name) << "]" << std::endl;
            return nullptr;
        }
        // Ten characters are compared, so whatever follows the version on the line is ignored. An
        // empty file gives an empty line, which fails both tests and is reported as unrecognized.
        if (std::strncmp(line, "#VRML V1.0", 10) == 0) {
            maker = vrml1_maker;
        } else if (std::strncmp(line, "#VRML V2.0", 10) != 0) {
            std::cout << "error: unrecognized first line in VRML file [" << printable_line(line) << "]"
                      << std::endl;
            return nullptr;
        }
    }
    if (!maker) {
        std::cout << "error: cannot load this filetype" << std::endl;
        return nullptr;
    }
    return maker(mesh, file_name);
}
