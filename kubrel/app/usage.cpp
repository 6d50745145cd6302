/*
 * Prints the program's fixed texts on standard output: the banner, the usage and the library
 * versions. Version numbers, builds and timestamps come from version_table and the grid size
 * limits from constants, while the rest is literal text. The three functions change no settings
 * and do not depend on each other.
 */
#include "app/usage.h"

#include "app/driver_settings.h"

#include <iostream>

void print_banner()
{
    // kProgram is the program's own row; the libraries' rows are read by print_version_block.
    const VersionEntry& program = version_table[kProgram];
    std::cout << std::endl;
    std::cout << "--- [kubrel] mesh voxelizer, version " << program.version << ", build #"
              << program.build << " on " << program.timestamp << std::endl;
    std::cout << std::endl;
}

// Written by hand, not generated from kOptions in parse_args.cpp, so a new or changed option has
// to be entered here as well. The same goes for the list of file types and the default given for
// -dmin; only the two voxel sizes follow their constants.
void print_usage()
{
    std::cout << std::endl
              << "Usage: kubrel [-d <voxel dimension>] [-t <voxel file type>] [-c] [-v] <model filespec>"
              << std::endl
              << "  -d: specify voxel grid size (default " << kDefaultVoxelDim << ", max "
              << kMaxVoxelDim << ")(no max when using -e)" << std::endl
              << "  -t: specify voxel file type (default kubrel, also supported: hips, mira, vtk, raw, schematic, msh)"
              << std::endl
              << "  -c: z-buffer based carving method only" << std::endl
              << "  -dc: dilated carving, stop carving 1 voxel before intersection" << std::endl
              << "  -v: z-buffer based parity voting method only (default is both -c and -v)"
              << std::endl
              << "  -e: exact voxelization (any voxel with part of a triangle gets set)(does not use graphics card)"
              << std::endl
              << "Additional parameters:" << std::endl
              << "  -bb <minx> <miny> <minz> <maxx> <maxy> <maxz>: force a different input model bounding box"
              << std::endl
              << "  -ri: remove internal voxels" << std::endl
              << "  -cb: center model inside unit cube" << std::endl
              << "  -rotx: rotate object 90 degrees ccw around x-axis before voxelizing" << std::endl
              << "  -rotz: rotate object 90 degrees cw around z-axis before voxelizing" << std::endl
              << "    both -rotx and -rotz can be used multiple times" << std::endl
              << "  -aw: _also_ render the model in wireframe (helps with thin parts)" << std::endl
              << "  -fit: only write the voxels in the voxel bounding box" << std::endl
              << "  -bi <id>: when converting to schematic, use block ID <id>" << std::endl
              << "  -down: downsample voxels by a factor of 2 in each dimension (can be used multiple times)"
              << std::endl
              << "  -dmin <nr>: when downsampling, destination voxel is on if >= <nr> source voxels are (default 4)"
              << std::endl
              << "Supported 3D model file formats:" << std::endl
              << "  VRML V2.0: almost fully supported" << std::endl
              << "  UG, OBJ, OFF, DXF, XGL, POV, BREP, PLY, JOT: only polygons supported"
              << std::endl
              << "Example:" << std::endl
              << "kubrel -c -d 200 -t mira plane.wrl" << std::endl
              << std::endl;
}

void print_version_block()
{
    // The order must match the rows of version_table from kQelLibrary on, since a prefix and its
    // row are paired by index alone.
    static const char* const kPrefixes[5] = {
        "   Qel library version ", "   UI library version ", " GEOM library version ",
        " VRML library version ", "VOXEL library version ",
    };
    std::cout << "--- version info:" << std::endl;
    // The bound equals the size of kPrefixes; a further library needs a prefix, a row and a higher
    // count in both places.
    for (int i = 0; i < 5; i++) {
        // For i = 4 this is the row four after kQelLibrary, printed behind the VOXEL prefix.
        const VersionEntry& entry = version_table[kQelLibrary + i];
        std::cout << kPrefixes[i] << entry.version << ", build #" << entry.build
                  << ", timestamp " << entry.timestamp << std::endl;
    }
    std::cout << std::endl;
}
