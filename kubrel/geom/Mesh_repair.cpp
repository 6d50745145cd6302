// Mesh analysis and repair: duplicate vertices, polygon counts, degenerate
// and removed faces, areas and sampling, random edits for test models, normal
// orientation, fan triangulation, the height-field level edit and distances.

#include "geom/Mesh.h"

#include "math/Matrix.h"
#include "math/Timer.h"
#include "math/random.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iostream>
#include <numeric>

// Vertices strictly closer than this are merged by fix_duplicates. It is an absolute distance, so
// the effect depends on the scale of the mesh: in one normalized to the unit cube it is a
// ten-thousandth of the side.
float duplicate_distance = 0.0001f;

namespace {

// Coordinates within this of each other count as equal when sorting.
constexpr float kPositionTolerance = 0.00001f;

// By x, then y, then z, each with the tolerance; -1, 0 or 1.
int compare_vertex_positions(const Vector& a, const Vector& b)
{
    // For a = (0.500001, 0.2, 0) and b = (0.5, 0.9, 0) the x difference lies within the tolerance,
    // so y decides and the result is -1.
    const double components[3][2] = {{a.x, b.x}, {a.y, b.y}, {a.z, b.z}};
    for (const auto& c : components)
        if (std::fabs(c[0] - c[1]) > kPositionTolerance)
            return c[0] < c[1] ? -1 : 1;
    return 0;
}

// Stable bottom-up merge sort of vertex indices by position. A comparison
// with a tolerance is not a strict weak ordering (a ~ b and b ~ c without
// a ~ c), which std::sort may not be given; a merge only ever compares two
// elements and moves them within the arrays, so any comparison is safe and
// the result is determined.
void sort_by_position(std::vector<int>& order, const VertexList& vertices)
{
    const size_t n = order.size();
    std::vector<int> scratch(n);
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            // Both bounds are cut to n, so the last run may be short or have no partner, in which
            // case it is just copied.
            size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                bool right_first = compare_vertex_positions(vertices[order[j]].position,
                                                            vertices[order[i]].position) < 0;
                // The right element goes first only when strictly smaller; on a tie the left one
                // does, which keeps the sort stable.
                scratch[k++] = right_first ? order[j++] : order[i++];
            }
            while (i < mid)
                scratch[k++] = order[i++];
            while (j < hi)
                scratch[k++] = order[j++];
        }
        // After each pass the merged result is back in order, so it ends up there whatever the
        // number of passes.
        order.swap(scratch);
    }
}

// Number of faces a percentage of the current faces stands for.
int percent_of_faces(float percent, size_t nr_faces)
{
    // Adding 0.5 before the cast rounds to the nearest count: 10 percent of 25 faces is 2.5, which
    // gives 3.
    return static_cast<int>(percent / 100.0 * static_cast<double>(nr_faces) + 0.5);
}

// A face index drawn from 0 .. count - 1.
size_t random_index(size_t count)
{
    // Needs count of at least 1, because count - 1 wraps round for 0; both callers check this. A
    // draw of 3.7 out of 4 rounds to 4, and the minimum brings it back to 3.
    auto j = static_cast<size_t>(random_uniform(0, static_cast<double>(count)) + 0.5);
    return std::min(j, count - 1);
}

// Intersection of the ray origin + t direction (t > 0) with triangle a b c.
bool ray_hits_triangle(const Vector& origin, const Vector& direction, const Vector& a,
                       const Vector& b, const Vector& c)
{
    // The Möller-Trumbore test. u and v are the hit's coordinates along the two edges from a, and
    // the last line demands that it lies ahead of the origin. A determinant near 0 means the ray
    // is parallel to the triangle or the triangle has no area. Its sign is not tested, so hits
    // from either side count.
    const double kEpsilon = 1e-12;
    Vector e1 = b - a, e2 = c - a;
    Vector p = direction.cross(e2);
    double det = e1.dot(p);
    if (std::fabs(det) < kEpsilon)
        return false;
    Vector s = origin - a;
    double u = s.dot(p) / det;
    if (u < 0 || u > 1)
        return false;
    Vector q = s.cross(e1);
    double v = direction.dot(q) / det;
    if (v < 0 || u + v > 1)
        return false;
    return e2.dot(q) / det > kEpsilon;
}

}  // namespace

// Sorting brings close vertices next to each other; each run of them is then folded onto its first
// member by redirecting the face indices. The duplicate vertices stay in the list, marked in
// is_duplicate, so vertex numbers do not change.
int Mesh::fix_duplicates()
{
    std::cout << "Mesh::fix_duplicates" << std::endl;
    Timer timer("find duplicates", 1);

    // Signed on purpose: for an empty mesh n - 1 is -1 and the loops below do not run, where an
    // unsigned value would wrap round.
    const int n = static_cast<int>(vertices.size());
    std::vector<int> sorted(static_cast<size_t>(n));
    std::iota(sorted.begin(), sorted.end(), 0);
    sort_by_position(sorted, vertices);

    is_duplicate.reset(new char[static_cast<size_t>(n)]());
    std::vector<int> dst_v_id(static_cast<size_t>(n), 0);

    // Each vertex is compared with the anchor of its run, not its neighbour.
    int merged = 0;
    int j = 0;
    while (j < n - 1) {
        int anchor = sorted[j];
        const Vector anchor_position = vertices.position(anchor);
        // With x at 0, 0.00008 and 0.00016, the second vertex joins the first, but the third is
        // 0.00016 from the anchor and starts a run of its own. Comparing neighbours would let a
        // long chain collapse into one point.
        while (j < n - 1 &&
               vertices.position(sorted[j + 1]).distance(anchor_position) < duplicate_distance) {
            is_duplicate[sorted[j + 1]] = 1;
            dst_v_id[sorted[j + 1]] = anchor;
            merged++;
            j++;
        }
        j++;
        if (j % 100 == 0)
            std::cout << "\r  " << j << " done, " << merged << " duplicates so far  " << std::flush;
    }
    remap_duplicate_vertices(dst_v_id);
    std::cout << "\r  " << n << " done, found " << merged << " duplicates  " << std::endl;
    return merged;
}

void Mesh::remap_duplicate_vertices(const std::vector<int>& dst_v_id)
{
    // One lookup is enough, because an anchor is never marked as a duplicate itself. Every face
    // index must be a valid vertex number.
    for (Face& face : faces)
        for (int& index : face.vertex_indices)
            if (is_duplicate[index] == 1)
                index = dst_v_id[index];
}

void Mesh::count_polygon_types()
{
    std::cout << "Mesh::count_polygon_types" << std::endl;
    // Faces marked as removed are counted too, and faces with fewer than two corners fall under
    // other polygons.
    nr_triangles = nr_quads = nr_other_polygons = 0;
    int nr_line_segments = 0;
    for (const Face& face : faces) {
        switch (face.nr_vertices()) {
        case 2: nr_line_segments++; break;
        case 3: nr_triangles++; break;
        case 4: nr_quads++; break;
        default: nr_other_polygons++; break;
        }
    }
    std::cout << "  line segments: " << nr_line_segments << std::endl;
    std::cout << "  triangles: " << nr_triangles << std::endl;
    std::cout << "  quads: " << nr_quads << std::endl;
    std::cout << "  other polygons: " << nr_other_polygons << std::endl;
}

void Mesh::check_consistency()
{
    std::cout << "Mesh::check_consistency" << std::endl;
    count_polygon_types();
    std::cout << "Done." << std::endl;
}

// Faces are only marked here, so face numbers stay valid; purge_removed_faces takes them out. The
// area must be exactly 0, so thin slivers remain.
void Mesh::remove_zero_area_faces()
{
    std::cout << "Mesh::remove_zero_area_faces" << std::endl;
    int removed_count = 0;
    for (size_t i = 0; i < faces.size(); i++) {
        faces[i].compute_area(vertices);
        if (faces[i].area == 0) {
            faces[i].removed = 1;
            removed_count++;
        }
        if (i % 10000 == 0)
            std::cout << "\r  checked " << i << " faces" << std::flush;
    }
    std::cout << "\r  checked " << faces.size() << " faces, removed " << removed_count << " faces"
              << std::endl;
}

void Mesh::purge_removed_faces()
{
    std::cout << "Mesh::purge_removed_faces" << std::endl;
    size_t i = 0;
    while (i < faces.size()) {
        if (faces[i].removed) {
            std::cout << "  removing face " << i << std::endl;
            // The next face moves into position i, which is why i advances only when a face is
            // kept. Later faces get new numbers, so face numbers and cumulative areas held from
            // before no longer fit.
            faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            i++;
        }
    }
}

// Builds the running sums that random_face searches: areas 2, 3 and 5 give 2, 5 and 10. Run it
// again after faces or vertices change. Faces that are not triangles are reported but still
// included.
double Mesh::compute_cumulative_areas()
{
    std::cout << "Mesh::compute_cumulative_areas" << std::endl;
    total_area = 0;
    cumulative_areas.clear();
    if (faces.empty())
        return 0;
    for (size_t i = 0; i < faces.size(); i++) {
        Face& face = faces[i];
        if (face.nr_vertices() != 3)
            std::cout << "  face " << i << " has " << face.nr_vertices() << " vertices"
                      << std::endl;
        face.compute_area(vertices);
        total_area += face.area;
        cumulative_areas.push_back(total_area);
    }
    return total_area;
}

int Mesh::random_face()
{
    assert(!cumulative_areas.empty());
    double x = random_uniform(0, total_area);
    // Picks a face with a chance in proportion to its area. With sums 2, 5 and 10, a draw of 4
    // finds 5 and so face 1. The step back from the end covers a draw above the last sum.
    auto it = std::lower_bound(cumulative_areas.begin(), cumulative_areas.end(), x);
    if (it == cumulative_areas.end())
        --it;
    return static_cast<int>(it - cumulative_areas.begin());
}

Vector Mesh::random_point_on_face(const Face& face)
{
    double r1 = random_uniform(0, 1);
    double r2 = random_uniform(0, 1);
    // The square root spreads the points evenly over the triangle; using r1 itself would crowd
    // them near the first corner. With r1 = 0.25 and r2 = 0.5 the weights are 0.5, 0.25 and 0.25,
    // which add up to 1. The face needs at least three corners, and further ones are ignored.
    double c = std::sqrt(r1);
    const Vector& a = vertices[face.vertex_indices[0]].position;
    const Vector& b = vertices[face.vertex_indices[1]].position;
    const Vector& p = vertices[face.vertex_indices[2]].position;
    return a * (1 - c) + b * (c * (1 - r2)) + p * (c * r2);
}

void Mesh::random_insert(float percent)
{
    int count = percent_of_faces(percent, faces.size());
    std::cout << "Mesh::random_insert, will insert " << percent << " % of all polygons = " << count
              << std::endl;
    // Fixed before the loop, so copies are drawn from the original faces and not from earlier
    // copies. A copy uses the same vertex numbers and lies exactly on its source.
    const size_t n = faces.size();
    for (int k = 0; k < count && n > 0; k++) {
        Face copy(faces[random_index(n)]);
        faces.push_back(std::move(copy));
    }
}

void Mesh::random_remove(float percent)
{
    int count = percent_of_faces(percent, faces.size());
    std::cout << "Mesh::random_remove, will remove " << percent << " % of all polygons = " << count
              << std::endl;
    // Above 100 percent the faces run out before the count does.
    for (int k = 0; k < count && !faces.empty(); k++) {
        // The range shrinks with the list, so each draw is among the faces still there. They are
        // erased at once, not marked.
        size_t j = random_index(faces.size());
        faces.erase(faces.begin() + static_cast<std::ptrdiff_t>(j));
    }
}

void Mesh::random_noise(float percent)
{
    std::cout << "Mesh::random_noise(" << percent << " %)" << std::endl;
    // Measured afresh, because the displacement is a share of the longest side: 2 percent of a
    // side of 1 is 0.02. Each vertex is moved once, so faces that share it stay joined.
    compute_bounding_box(0);
    Vector d = bmax - bmin;
    std::cout << "Bounding box: [" << bmin << " - " << bmax << "]" << std::endl;
    const double axes[3] = {d.x, d.y, d.z};
    auto longest = static_cast<float>(axes[d.max_axis()]);
    std::cout << "Diagonal: " << d << std::endl;
    std::cout << "Longest length: " << longest << std::endl;
    auto displacement = static_cast<float>(percent / 100.0 * longest);
    std::cout << "displacement: " << displacement << std::endl;
    for (auto vertex : vertices) {
        Vector p = vertex.position;
        for (double* coordinate : {&p.x, &p.y, &p.z}) {
            double r = random_uniform(0, 1);
            *coordinate += std::pow(2.0, -r * r) * displacement;
        }
        vertex.position = p;
    }
}

void Mesh::random_reorient()
{
    std::cout << "Mesh::random_reorient" << std::endl;
    double a = random_uniform(0, M_PI);
    double b = random_uniform(0, M_PI);
    double c = random_uniform(0, M_PI);
    Matrix rotation(4);
    rotation.set_rotation(a, b, c);
    transform_about_center(rotation);
    normalize(0, 0.95);
}

void Mesh::flip_normals()
{
    std::cout << "Mesh::flip_normals" << std::endl;
    // Only the stored face normals change; the corner order and the vertex normals stay as they
    // are.
    for (Face& face : faces)
        face.normal = -face.normal;
}

// Takes a normal as outward when it points away from the centroid, so face centres, normals and
// the centroid must be up to date. All normals are flipped together or not at all, and faces that
// disagree with each other still do so afterwards.
void Mesh::check_normals()
{
    std::cout << "Mesh::check_normals" << std::endl;
    int outward = 0;
    for (const Face& face : faces) {
        Vector direction = face.center - centroid;
        direction.normalize();
        if (direction.dot(face.normal) > 0)
            outward++;
    }
    int nr_faces = static_cast<int>(faces.size());
    std::cout << outward << " outward normals out of " << nr_faces << std::endl;
    // The division drops the remainder: of 7 faces, 2 outward normals cause a flip and 3 do not.
    if (outward < nr_faces / 2)
        flip_normals();
}

void Mesh::face_centers_and_normals()
{
    std::cout << "Mesh::face_centers_and_normals" << std::endl;
    for (size_t i = 0; i < faces.size(); i++)
        std::cout << i << ": c:" << faces[i].center << " n:" << faces[i].normal << std::endl;
}

void Mesh::print_vertices(int count)
{
    int n = static_cast<int>(vertices.size());
    // A negative count, or one that is too large, prints all vertices.
    if (count < 0 || count > n)
        count = n;
    for (int i = 0; i < count; i++)
        std::cout << i << ":" << vertices[i].position << std::endl;
}

int Mesh::triangulate()
{
    std::cout << "Mesh::triangulate" << std::endl;
    // Taken before the loop, so triangles added on the way are not visited. Faces with fewer than
    // four corners, line segments included, are left alone.
    const size_t n = faces.size();
    for (size_t i = 0; i < n; i++) {
        if (faces[i].nr_vertices() < 4)
            continue;
        // Taken out of the list, which the fan's faces may move.
        const Face old_face = std::move(faces[i]);
        const IndexList& l = old_face.vertex_indices;
        // Every triangle of the fan stays what its polygon was: removed or
        // not, of the same material, group and scene node.
        auto make_triangle = [&](size_t t) {
            Face triangle;
            triangle.add_triangle(l[0], l[t + 1], l[t + 2]);
            triangle.removed = old_face.removed;
            triangle.material = old_face.material;
            triangle.def_group = old_face.def_group;
            triangle.top_node = old_face.top_node;
            triangle.depth = old_face.depth;
            return triangle;
        };
        // The first triangle takes the polygon's place and the others are added to the list. Five
        // corners give (0, 1, 2), (0, 2, 3) and (0, 3, 4).
        faces[i] = make_triangle(0);
        for (size_t t = 1; t + 2 < l.size(); t++)
            add_face(make_triangle(t));
    }
    compute_face_normals();
    // Must come before the return, as it sets nr_triangles; the result is the total in the mesh,
    // not the number made here.
    count_polygon_types();
    return nr_triangles;
}

void Mesh::find_riverbank_faces(double level)
{
    std::cout << "Mesh::find_riverbank_faces" << std::endl;
    int nr_bank = 0;
    std::vector<const Face*> sunken;
    for (const Face& face : faces) {
        bool above = false, below = false;
        int nr_below = 0;
        // At most the first three corners are judged, and a corner exactly at the level is neither
        // above nor below. At level 0.5, heights 0.2, 0.3 and 0.7 make a bank face, while 0.2, 0.3
        // and 0.4 make a sunken one.
        int corners = std::min(face.nr_vertices(), 3);
        for (int k = 0; k < corners; k++) {
            double y = vertices.position(face.vertex_indices[k]).y;
            above = above || y > level;
            if (y < level) {
                below = true;
                nr_below++;
            }
        }
        if (above && below)
            nr_bank++;
        if (nr_below == 3)
            sunken.push_back(&face);
    }
    // Lifting waits until every face has been judged; raising shared corners earlier would change
    // the verdict on their neighbours. The pointers hold because the face list is not altered in
    // between.
    for (const Face* face : sunken)
        for (int index : face->vertex_indices) {
            Vector p = vertices.position(index);
            p.y = level;
            vertices.set_position(index, p);
        }
    std::cout << "  done, changed colour of " << nr_bank << " faces, moved " << sunken.size()
              << " faces up" << std::endl;
}

void Mesh::fill_river(double level)
{
    std::cout << "Mesh::fill_river(" << level << ")" << std::endl;
}

double Mesh::mean_edge_length()
{
    double sum = 0;
    for (const Edge* edge : edges)
        sum += edge->length(vertices);
    // The edge list must be filled first: without edges this is 0 / 0, which is NaN.
    return sum / static_cast<double>(edges.size());
}

double Mesh::min_mean_vertex_distance(const Vector& point)
{
    // Also the result when there are no faces or all of them lie farther away. Corners at
    // distances 1, 2 and 3 give a face the value 2, which is not its distance to the surface.
    double smallest = 1000000;
    for (const Face& face : faces) {
        double sum = 0;
        for (int index : face.vertex_indices)
            sum += point.distance(vertices[index].position);
        double mean = sum / face.nr_vertices();
        if (mean < smallest)
            smallest = mean;
    }
    return smallest;
}

int Mesh::count_ray_hits(const Vector& point, const Vector& direction)
{
    int hits = 0;
    for (const Face& face : faces) {
        if (face.removed || face.nr_vertices() < 3)
            continue;
        const IndexList& l = face.vertex_indices;
        // Polygons are split into a fan on the fly without changing the mesh: a quad is tested as
        // (0, 1, 2) and (0, 2, 3).
        for (size_t t = 1; t + 1 < l.size(); t++)
            if (ray_hits_triangle(point, direction, vertices[l[0]].position,
                                  vertices[l[t]].position, vertices[l[t + 1]].position))
                hits++;
    }
    return hits;
}

// In a closed mesh a ray from an inside point crosses the surface an odd number of times. Three
// random rays vote, so one miscounted ray, such as one that grazes an edge, does not decide the
// result.
int Mesh::is_inside(const Vector& point)
{
    // A ray that meets nothing is drawn again, up to a bound; past it, such a
    // ray counts with an even (zero) number of hits, as a point outside gives.
    const int kMaxDraws = 30;
    int nr_rays = 0, nr_even = 0, draws = 0;
    while (nr_rays < 3) {
        Vector direction(0, 0, 0);
        direction.random_direction();
        int hits = count_ray_hits(point, direction);
        // The count of empty draws is shared by all three rays. If nothing is ever hit, 29 draws
        // are repeated and the next three count as even, so the loop ends after 32 and returns 0.
        if (hits == 0 && ++draws < kMaxDraws)
            continue;
        nr_rays++;
        if (hits % 2 == 0)
            nr_even++;
    }
    return nr_even <= 1 ? 1 : 0;
}
