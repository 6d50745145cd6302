#include "app/kubrel_main.h"

#include <iostream>

namespace {

const int kDefaultVoxelDim = 256;
const int kMaxVoxelDim = 1024;

void print_usage()
{
    std::cout << std::endl;
    std::cout << "Usage: kubrel [-d <voxel dimension>] [-t <voxel file type>] [-c] [-v] <model filespec>" << std::endl;
    std::cout << "  -d: specify voxel grid size (default " << kDefaultVoxelDim << ", max " << kMaxVoxelDim
              << ")(no max when using -e)" << std::endl;
    std::cout << "  -t: specify voxel file type (default kubrel, also supported: hips, mira, vtk, raw, schematic, msh)" << std::endl;
    std::cout << "  -c: z-buffer based carving method only" << std::endl;
    std::cout << "  -dc: dilated carving, stop carving 1 voxel before intersection" << std::endl;
    std::cout << "  -v: z-buffer based parity voting method only (default is both -c and -v)" << std::endl;
    std::cout << "  -e: exact voxelization (any voxel with part of a triangle gets set)(does not use graphics card)" << std::endl;
    std::cout << "Additional parameters:" << std::endl;
    std::cout << "  -bb <minx> <miny> <minz> <maxx> <maxy> <maxz>: force a different input model bounding box" << std::endl;
    std::cout << "  -ri: remove internal voxels" << std::endl;
    std::cout << "  -cb: center model inside unit cube" << std::endl;
    std::cout << "  -rotx: rotate object 90 degrees ccw around x-axis before voxelizing" << std::endl;
    std::cout << "  -rotz: rotate object 90 degrees cw around z-axis before voxelizing" << std::endl;
    std::cout << "    both -rotx and -rotz can be used multiple times" << std::endl;
    std::cout << "  -aw: _also_ render the model in wireframe (helps with thin parts)" << std::endl;
    std::cout << "  -fit: only write the voxels in the voxel bounding box" << std::endl;
    std::cout << "  -bi <id>: when converting to schematic, use block ID <id>" << std::endl;
    std::cout << "  -down: downsample voxels by a factor of 2 in each dimension (can be used multiple times)" << std::endl;
    std::cout << "  -dmin <nr>: when downsampling, destination voxel is on if >= <nr> source voxels are (default 4)" << std::endl;
    std::cout << "Supported 3D model file formats:" << std::endl;
    std::cout << "  VRML V2.0: almost fully supported" << std::endl;
    std::cout << "  UG, OBJ, OFF, DXF, XGL, POV, BREP, PLY, JOT: only polygons supported" << std::endl;
    std::cout << "Example:" << std::endl;
    std::cout << "kubrel -c -d 200 -t mira plane.wrl" << std::endl;
    std::cout << std::endl;
}

}  // namespace

// Stand-in until the command line is built: prints the usage and fails.
int kubrel_main(int, char**)
{
    print_usage();
    return 1;
}
