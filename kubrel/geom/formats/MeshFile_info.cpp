// DEF names, mesh statistics and the operations that need topology support.
#include "geom/formats/SmallFormats.h"

#include <sstream>

using namespace small_formats;

void MeshFile::save_def()
{
    std::cout << "MeshFile::save_def(" << alt_file_name << ")" << std::endl;
    // Tested before create_file, so a mesh without names does not get as far as making a file.
    if (mesh->def_names.empty()) {
        std::cout << "Error: no DEF names in the mesh" << std::endl;
        return;
    }
    auto out = create_file(alt_file_name);
    if (!out)
        return;
    // The flags may be fewer than the names: with five names and three flags, names 3 and 4 are
    // left out, as is a name whose flag is 0.
    for (size_t i = 0; i < mesh->def_names.size(); i++)
        if (i < mesh->def_name_flags.size() && mesh->def_name_flags[i])
            *out << mesh->def_names[i] << std::endl;
    out->close();
}

void MeshFile::save_info()
{
    auto out = start_writer("info", alt_file_name);
    if (!out)
        return;
    std::ostringstream counts;
    counts << "triangles: " << mesh->nr_triangles << "\n"
           << "quads: " << mesh->nr_quads << "\n"
           << "other polygons: " << mesh->nr_other_polygons << "\n";
    // The face counts are taken before this call and the components, Euler number and genus after
    // it; keep that order. The text is gathered in one string so that file and console get the
    // same.
    mesh->check_consistency();
    counts << "components: " << mesh->nr_components << "\n"
           << "euler number: " << mesh->euler_number << "\n"
           << "genus: " << mesh->genus << "\n";
    *out << counts.str();
    out->close();
    std::cout << counts.str() << std::flush;
}

void MeshFile::save_ray()
{
    std::cout << "MeshFile::save_ray(" << alt_file_name << ")" << std::endl;
    std::cout << "Error: program compiled without topology info" << std::endl;
}

// Leaves the mesh as it is and returns 0, as the other loaders do on failure.
int MeshFile::load_mesh()
{
    std::cout << "MeshFile::load_mesh(" << alt_file_name << ")" << std::endl;
    std::cout << "Error: program compiled without topology support" << std::endl;
    return 0;
}

void MeshFile::save_mesh()
{
    std::cout << "MeshFile::save_mesh(" << alt_file_name << ")" << std::endl;
    std::cout << "Error: program compiled without topology support" << std::endl;
}
