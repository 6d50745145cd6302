#include "app/kubrel_main.h"

#include "app/driver_settings.h"
#include "app/load_model_file.h"
#include "app/parse_args.h"
#include "app/usage.h"
#include "app/voxelize_and_write.h"
#include "geom/Mesh.h"
#include "ui/GLwindow.h"
#include "vrml/register_vrml_mesh_files.h"

#include "process/exit_program.h"
#include "process/heap.h"
#include "process/out_of_memory.h"
#include "process/standard_output.h"
#include "process/work_meter.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <iostream>

namespace {

// Small grids are doubled (with one more downsampling each time) until the
// window is wide enough.
void adjust_small_dim()
{
    if (voxel_dim <= 0)
        voxel_dim = 1;
    while (voxel_dim < kMinWindowDim) {
        voxel_dim *= 2;
        nr_downsamplings++;
    }
    std::cout << "Windows does not allow widths below " << kMinWindowDim
              << ", increasing dimension to " << voxel_dim << " and performing -down as needed"
              << std::endl;
    down_min = 1;
    std::cout << "  Note: setting -dmin to 1" << std::endl;
}

// The software renderer fails inside itself, with a crash, where memory
// runs out: its need is weighed against the address space left before it
// starts. Measured: some 360 MB for its threads and code, about 100 bytes a
// triangle drawn and a few buffers of the window's size; taken with room.
bool renderer_fits()
{
    const int64_t dim = voxel_dim;
    const int64_t need = (int64_t(400) << 20) + 128 * int64_t(the_mesh->get_nr_faces()) + 64 * dim * dim;
    return address_space_left() >= need;
}

void idle_callback()
{
    voxelize_and_write();
}

// GLUT's fatal errors (no display, no suitable visual) end the process here too.
void glut_error(const char* format, va_list args)
{
    std::fflush(stdout);
    std::fprintf(stderr, "freeglut (kubrel): ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    exit_program(1);
}

}  // namespace

int kubrel_main(int argc, char** argv)
{
    buffer_standard_output();
    exit_on_out_of_memory();
    tune_heap();
    print_banner();
    store_program_dir(argv[0]);
    ignore_top_nodes.clear();

    int ok = parse_args(argc, argv);
    if (!ok)
        print_usage();
    if (print_versions)
        print_version_block();
    if (!ok)
        return 1;

    if (small_dim && !exact_method)
        adjust_small_dim();
    if (!exact_method && voxel_dim > kMaxVoxelDim) {
        std::cout << "Error: max voxel grid size is " << kMaxVoxelDim << ", or " << kMaxVoxelDim
                  << " when using pbuffers" << std::endl;
        std::cout << std::endl;
        return 1;
    }

    meter_grid(voxel_dim);
    std::cout << "loading model file..." << std::endl;
    register_vrml_mesh_files();
    if (!load_model_file()) {
        std::cout << std::endl;
        return 1;
    }
    if (exact_method)
        voxelize_and_write();

    if (!renderer_fits()) {
        end_open_line();
        std::cout << "Error: out of memory" << std::endl;
        return 1;
    }
    glutInitErrorFunc(glut_error);
    glutInit(&argc, argv);
    std::cout << std::endl;
    std::cout << "voxel model dimension: " << voxel_dim << std::endl;
    if (use_pbuffer) {
        // Refused only now, after the model was read; no file is written.
        std::cout << "Error: sorry, off-screen buffers can be used under Linux only" << std::endl;
        return 1;
    }
    the_window = new GLwindow("kubrel", 0, 0, voxel_dim, voxel_dim);
    glutIdleFunc(idle_callback);
    glutMainLoop();
    return 0;
}
