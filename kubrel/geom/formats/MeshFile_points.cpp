// Point formats: text points as vertices, binary points as small spheres,
// random points on the surface.
#include "geom/MySphere.h"
#include "geom/formats/SmallFormats.h"
#include "math/Matrix.h"
#include "math/Timer.h"

#include <cmath>
#include <cstring>

using namespace small_formats;

int MeshFile::load_vts()
{
    std::cout << "MeshFile::load_vts(" << alt_file_name << ")" << std::endl;
    Tokenfile file;
    if (!file.open(alt_file_name)) {
        std::cout << "  error opening file" << std::endl;
        return 0;
    }
    Timer timer("load_vts", 1);
    mesh->clear();
    // A line end after the last point starts one more pass; it runs to the end of the text and the
    // check below drops it, so no extra vertex is added.
    while (file.current_char != 0) {
        const double x = file.read_double();
        const double y = file.read_double();
        const double z = file.read_double();
        // The last point needs a separator after it.
        if (file.current_char == 0)
            break;
        mesh->add_vertex(Vertex(x, y, z));
    }
    std::cout << "done, read " << mesh->vertices.size() << " vertices" << std::endl;
    return 1;
}

void MeshFile::save_vts()
{
    auto out = start_writer("vts", alt_file_name);
    if (!out)
        return;
    for (size_t i = 0; i < mesh->vertices.size(); i++) {
        const Vector p = mesh->vertices.position(i);
        *out << p.x << " " << p.y << " " << p.z << std::endl;
    }
    end_writer(out);
}

namespace {

// Spheres of fewer triangles for more points: 10 segments up to 31 points,
// then 2 fewer per factor of ten, at least 3.
int sphere_complexity(int64_t points)
{
    // log10 has no finite value for zero or less that could be converted to int, so an empty set
    // is handled first.
    if (points <= 0)
        return 10;
    // Rounds log10 to the nearest whole number: 31 points give 1.49, k = 1 and 10 segments; 32
    // give 1.51, k = 2 and 8 segments; 1000 give 6; 100000 give c = 2, which is raised to 3.
    const int k = static_cast<int>(std::floor(std::log10(double(points)) + 0.5));
    const int c = 12 - 2 * k;
    return c <= 2 ? 3 : c > 10 ? 10 : c;
}

}  // namespace

int MeshFile::load_bpts()
{
    std::cout << "MeshFile::load_bpts(" << alt_file_name << ")" << std::endl;
    std::ifstream in(alt_file_name, std::ios::binary);
    if (!in) {
        std::cout << "Error opening [" << alt_file_name << "]" << std::endl;
        return 0;
    }
    mesh->clear();
    unsigned char record[12];
    // A record is three little-endian floats of four bytes each. A read that gets fewer than 12
    // bytes fails, so an incomplete last record is dropped.
    while (in.read(reinterpret_cast<char*>(record), sizeof record)) {
        mesh->add_vertex(
            Vertex(little_endian_float(record), little_endian_float(record + 4), little_endian_float(record + 8)));
    }
    in.close();
    // Taken before the spheres go into the same mesh, so the loop below runs over the points alone
    // and not over sphere vertices.
    const int nr_points = static_cast<int>(mesh->vertices.size());
    const int duplicates = nr_points ? mesh->fix_duplicates() : 0;

    const int complexity = sphere_complexity(nr_points - duplicates);
    std::cout << "  setting sphere complexity to " << complexity << std::endl;
    // A static member, so it must be set before the sphere is triangulated; it is not put back
    // after the load.
    MySphere::complexity = complexity;
    MySphere sphere(0.75);
    sphere.triangulate(0);

    MeshMaterial* material = new MeshMaterial();
    const float diffuse[3] = {0.364f, 0.635f, 0.83f}, specular[3] = {0.266f, 0.594f, 0.385f};
    for (int i = 0; i < 3; i++) {
        material->diffuse[i] = diffuse[i];
        material->specular[i] = specular[i];
    }
    material->shininess = 0.55f;
    mesh->add_material(material);

    Matrix identity(4);
    Vector offset(0, 0, 0);
    int handled = 0;
    for (int i = 0; i < nr_points; i++) {
        if (mesh->is_duplicate && mesh->is_duplicate[i])
            continue;
        const Vector point = mesh->vertices[i].position;
        // One sphere is reused: it goes back by the last offset, then out to the new point. From
        // (1, 0, 0) to (3, 0, 0) it moves by -1 and then by 3 in x. A skipped duplicate changes
        // neither sphere nor offset, so the two stay in step.
        sphere.translate(-offset);
        sphere.translate(point);
        offset = point;
        sphere.add_to_mesh(mesh, &identity, 0, -1, -1, -1, -1);
        if (++handled % 100 == 0)
            std::cout << "\r" << handled << " spheres added" << std::flush;
    }
    std::cout << "\radded " << nr_points << " spheres" << std::endl;
    std::cout << "\rdone, created " << mesh->get_nr_faces() << " triangles" << std::endl;
    return 1;
}

void MeshFile::save_pts()
{
    auto out = start_writer("pts", alt_file_name);
    if (!out)
        return;
    // The total is tested below as not greater than 0, which also stops on a total that is NaN.
    const double total_area = mesh->compute_cumulative_areas();
    // Cleared before the area test, so a mesh without surface leaves no points of an earlier run
    // here.
    sample_points.clear();
    const int count = sample_thousands * 1000;
    std::cout << "  writing " << count << " points" << std::endl;
    // No face to draw from: the file stays empty.
    if (!(total_area > 0)) {
        std::cout << "  error: the mesh has no surface to sample" << std::endl;
        out->close();
        return;
    }
    for (int i = 0; i < count; i++) {
        const Face& f = mesh->faces[mesh->random_face()];
        const Vector p = mesh->random_point_on_face(f);
        // Keeps the same points in the same order as the lines of the file.
        sample_points.push_back(p);
        *out << p.x << " " << p.y << " " << p.z << std::endl;
        if ((i + 1) % 500 == 0)
            std::cout << "\r  wrote " << i + 1 << "/" << count << " points";
    }
    out->close();
    out.reset();
    std::cout << std::endl << "  done" << std::endl;
}
