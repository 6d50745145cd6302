/*
 * Turns the file named by model_filespec into the_mesh, fitted to the unit cube, and records the
 * scale and translation that lead back to model coordinates. Rotations come before the bounding
 * box, because the box has to enclose the turned model, and the box comes before normalisation.
 * Each check that fails ends the load with 0, on which kubrel_main exits with status 1.
 */
#include "app/load_model_file.h"
#include "file/printable_text.h"

#include "app/driver_settings.h"
#include "app/usage.h"
#include "geom/Mesh.h"
#include "geom/MeshFile.h"
#include "geom/MeshFileIdentifier.h"
#include "math/Matrix.h"
#include "ui/get_free_memory.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <iostream>

namespace {

void print_location_hint()
{
    // A name with a slash of either kind already says which directory is meant, so no hint is
    // given.
    if (model_filespec.find_first_of("/\\") != std::string::npos)
        return;
    std::cout << "  Is the model file in the same directory as kubrel?" << std::endl;
    if (!program_dir.empty()) {
        std::cout << "NOTE that if kubrel complains it cannot find the model file, make sure you "
                     "first 'cd' (change directory) to the directory that kubrel.exe is in, "
                     "which probably is:"
                  << std::endl;
        std::cout << program_dir << std::endl;
    }
}

// Quarter turns, then the turn about the vertical axis through the centroid.
void apply_rotations()
{
    // The x turns are done before the z turns; rotations do not commute, so swapping the loops
    // would change the result when both are asked for.
    for (; nr_rotx > 0; nr_rotx--)
        the_mesh->rot_yz();
    for (; nr_rotz > 0; nr_rotz--)
        the_mesh->rot_xy();
    if (rot_y_degrees != 0) {
        // Computed after the quarter turns, which can move the centroid.
        the_mesh->compute_centroid();
        Vector c = the_mesh->centroid;
        // The setting is overwritten in radians, 90 becoming about 1.5708, so this block must run
        // only once per process.
        rot_y_degrees = float(rot_y_degrees / 180.0 * M_PI);
        Matrix rotation(4), to_origin(4), back(4);
        rotation.set_rotation(Vector(0, 1, 0), rot_y_degrees);
        to_origin.set_translation(-c);
        back.set_translation(c);
        // The product applies from right to left: centroid to the origin, turn, then back, which
        // leaves the centroid where it was.
        the_mesh->transform(back * rotation * to_origin);
    }
}

void remove_ignored_faces(int nr_top_nodes)
{
    // One flag per top-level node; a count of zero or less gives an empty table. With 3 nodes and
    // an ignore list of 1 and 7, node 1 is flagged and 7 is passed over silently.
    std::vector<int> ignored(nr_top_nodes > 0 ? nr_top_nodes : 0, 0);
    for (int node : ignore_top_nodes)
        if (node >= 0 && node < nr_top_nodes)
            ignored[node] = 1;
    int removed = 0;
    for (Face& face : the_mesh->faces) {
        int node = face.top_node;
        if (node >= 0 && node < nr_top_nodes && ignored[node]) {
            // The face is only marked and stays in the list, so face indices do not shift.
            face.removed = 1;
            removed++;
        }
    }
    std::cout << "  removed " << removed << " faces before rendering" << std::endl;
}

bool finite(const Vector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A degenerate or overflowing box gives an infinite scale, and every vertex
// then becomes NaN: nothing sensible can be voxelized from that.
bool finite_normalization()
{
    // voxel_scale is one over the factor from normalize: a factor of 0 shows up here as infinity,
    // and an infinite factor as 0.
    if (!std::isfinite(voxel_scale) || voxel_scale == 0 || !finite(model_bmin) ||
        !finite(model_bmax))
        return false;
    for (auto vertex : the_mesh->vertices)
        if (!finite(vertex.position))
            return false;
    return true;
}

}  // namespace

void split_model_filespec()
{
    // Splits at the last dot, so "a.b.wrl" gives "a.b" and "wrl". A name ending in a dot gets an
    // empty extension, which load_model_file refuses just like a name without one.
    std::string::size_type dot = model_filespec.rfind('.');
    if (dot == std::string::npos) {
        model_base_name = model_filespec;
        model_extension.clear();
    } else {
        model_base_name = model_filespec.substr(0, dot);
        model_extension = model_filespec.substr(dot + 1);
    }
}

int load_model_file()
{
    split_model_filespec();
    if (model_extension.empty()) {
        std::cout << "load_model_file error: missing extension in [" << printable_text(model_filespec) << "]"
                  << std::endl;
        return 0;
    }
    struct stat status;
    // Stops directories and devices before they are opened. A path that stat cannot examine passes
    // on to the loading code below.
    if (stat(model_filespec.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        std::cout << "Error: [" << printable_text(model_filespec) << "] is not a regular file" << std::endl;
        return 0;
    }
    uint32_t free_before = get_free_memory();
    the_mesh = new Mesh("noname");
    the_mesh->clear();
    the_mesh->clear_statistics();
    the_mesh->name = model_base_name;

    MeshFileIdentifier identifier(the_mesh);
    MeshFile* mesh_file = identifier.create_mesh_file(model_filespec, false);
    // No reader for the file counts as a failed load, the same as a reader that returns 0.
    int result = mesh_file ? mesh_file->load() : 0;
    if (!result) {
        print_location_hint();
        return 0;
    }
    // The size is estimated from the drop in free memory. Both divisions round down: 5000000 bytes
    // print as 4882 KB (4 MB).
    uint32_t used = free_before - get_free_memory();
    std::cout << "Mesh memory use is " << used / 1024 << " KB (" << used / 1048576 << " MB)"
              << std::endl;

    if (the_mesh->get_nr_faces() == 0) {
        std::cout << "Error: mesh has no polygons" << std::endl;
        return 0;
    }
    apply_rotations();
    the_mesh->delete_materials();
    // A box that fell back to -1 .. 1 on an axis holds only part of the model
    // (or none of it): what would be voxelized is not the model. A box given
    // on the command line takes its place and stands.
    if (!the_mesh->compute_bounding_box(0) || (the_mesh->box_out_of_range && !force_bbox)) {
        std::cout << "Error: could not compute bounding box (coordinates out of range)"
                  << std::endl;
        return 0;
    }
    if (force_bbox) {
        std::cout << "  setting bounding box to " << forced_bmin << " - " << forced_bmax
                  << std::endl;
        the_mesh->set_bounding_box(forced_bmin, forced_bmax);
    }
    // The inverse leads from the unit cube back to model size: a factor of 0.02 gives a
    // voxel_scale of 50.
    voxel_scale = 1 / the_mesh->normalize(center_model, 1.0);
    the_mesh->get_bounding_box(model_bmin, model_bmax);
    voxel_translate = model_bmin;
    if (!finite_normalization()) {
        std::cout << "Error: the model cannot be fitted into the unit cube (scale " << voxel_scale
                  << ", bounding box " << model_bmin << " - " << model_bmax << ")" << std::endl;
        print_usage();
        return 0;
    }

    // Only VRML models have top-level nodes to ignore. As this runs after normalisation, ignored
    // faces have still counted towards a computed bounding box, and leaving them out does not
    // change the scale.
    if (identifier.extension_index == MeshFileIdentifier::kWrl ||
        identifier.extension_index == MeshFileIdentifier::kVrml)
        remove_ignored_faces(mesh_file->get_nr_top_nodes());
    return result;
}
