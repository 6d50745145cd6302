#include "app/voxelize_and_write.h"

#include "app/driver_settings.h"
#include "geom/Mesh.h"
#include "geom/SimpleMeshView.h"
#include "math/Matrix.h"
#include "process/exit_program.h"
#include "ui/GLwindow.h"
#include "voxel/VoxelFile.h"
#include "voxel/Voxelizer.h"
#include "voxel/Voxels.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <iostream>
#include <new>

namespace {

// Parity voting counts surfaces in the blue channel, one per fragment.
const int kMinBlueBits = 8;

void check_blue_bits()
{
    the_window->make_current();
    GLint blue_bits = 0;
    glGetIntegerv(GL_BLUE_BITS, &blue_bits);
    if (blue_bits < kMinBlueBits) {
        std::cout << "Error: the window has " << blue_bits << " blue bits, at least "
                  << kMinBlueBits << " are needed" << std::endl;
        exit_program(1);
    }
}

// A negative size (possible with "-e") names no grid: it fails as the
// allocation of its voxel count would, with the count in millions.
void refuse_negative_dim()
{
    if (voxel_dim >= 0)
        return;
    __int128 millions = __int128(voxel_dim) * voxel_dim * voxel_dim / 1000000;
    std::string digits;
    for (__int128 rest = -millions; rest > 0; rest /= 10)
        digits.insert(digits.begin(), char('0' + int(rest % 10)));
    std::cout << "  Error: could not allocate memory for " << (digits.empty() ? "0" : "-" + digits)
              << " million voxels" << std::endl;
    exit_program(1);
}

void set_up_voxelizer(Voxelizer* voxelizer)
{
    voxelizer->dilated = dilated_carving;
    voxelizer->step = step_mode;
    SimpleMeshView* view = voxelizer->view;
    if (view) {
        view->wireframe = also_wireframe ? 1 : 0;
        view->double_pass = also_wireframe ? 1 : 0;
    }
    if (force_bbox && view) {
        std::cout << "calling set clip box" << std::endl;
        // The box is given in model coordinates; the mesh is drawn normalised.
        const Matrix& to_unit_cube = the_mesh->normalization_transform;
        view->set_clip_box(to_unit_cube * forced_bmin, to_unit_cube * forced_bmax);
    }
}

void voxelize(Voxelizer* voxelizer)
{
    if (exact_method)
        voxelizer->exact_voxelize();
    else if (carving_only)
        voxelizer->carve_voxelize();
    else
        voxelizer->voxelize(voting_only);
}

// Dilation works at full size; translation and scale are handed over before
// downsampling and cropping, which leave them as they are.
void post_process(Voxels* grid)
{
    for (int i = 1; i <= nr_dilations; i++) {
        std::cout << "  dilation step " << i << std::endl;
        // A pass that adds nothing leaves the grid as the next one finds it.
        if (grid->dilate() == 0 && i < nr_dilations) {
            std::cout << "  dilation step " << i << " set no new voxel, stopping after " << i
                      << " of " << nr_dilations << " steps" << std::endl;
            break;
        }
    }
    grid->translation = voxel_translate;
    grid->scale = voxel_scale;
    for (int i = 0; i < nr_downsamplings; i++)
        grid->downsample(down_min);
    if (remove_internal)
        grid->remove_internal_voxels();
    grid->print_count(grid->print_filled_area());
    if (fit_to_bbox)
        grid->crop();
}

// Writes the grid; a file that cannot be created or written ends the run
// with status 1, and whatever was created of it is removed.
void write_voxel_file(Voxels* grid)
{
    std::cout << std::endl << "writing voxel file..." << std::endl;
    VoxelFile* file = new VoxelFile(grid, model_base_name);
    file->block_id = char(schematic_block_id);
    if (!file->open_for_writing(voxel_file_type))
        exit_program(1);
    if (!file->write_file()) {
        file->close();
        std::remove(file->filespec.c_str());
        exit_program(1);
    }
}

}  // namespace

void voxelize_and_write()
{
    if (!exact_method)
        check_blue_bits();
    refuse_negative_dim();
    Voxels* grid = new Voxels(voxel_dim, voxel_dim, voxel_dim, 0);
    Voxelizer* voxelizer = new (std::nothrow) Voxelizer(grid, the_mesh, the_window);
    if (!voxelizer) {
        std::cout << "Error: not enough memory to allocate Voxelizer" << std::endl;
        exit_program(1);
    }
    // The graphics-card methods draw through the view; its constructor said why it is missing.
    if (!exact_method && !voxelizer->view)
        exit_program(1);
    set_up_voxelizer(voxelizer);

    std::cout << "starting voxelization..." << std::endl;
    voxelize(voxelizer);
    post_process(grid);
    write_voxel_file(grid);

    std::cout << "done" << std::endl << std::endl;
    exit_program(0);
}
