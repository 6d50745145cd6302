// The mesh as VRML text: one IndexedFaceSet of the used vertices, in the
// VRML 2.0 or 1.0 dialect, or one VRML 1.0 file per face group.

#include "vrml/scene/VrmlMeshFile.h"

#include "geom/Face.h"
#include "geom/FaceGroup.h"
#include "geom/Mesh.h"
#include "geom/Vertex.h"
#include "math/Timer.h"

#include <cstdio>
#include <iostream>

void VrmlMeshFile::save()
{
    std::cout << log_name() << "::save(" << file_name << ")" << std::endl;
    std::cout << "  saving VRML version V" << save_version << ".0" << std::endl;
    Timer timer("save_vrml", 1);
    // Lists all faces, removed ones included, since write_faces leaves those out itself.
    std::vector<int> all_faces;
    for (size_t i = 0; i < mesh->faces.size(); i++)
        all_faces.push_back(static_cast<int>(i));

    // Files per face group exist only for version 1. Any other save_version ignores use_segments
    // and writes the whole mesh in the 2.0 dialect.
    if (save_version == 1 && use_segments) {
        std::string original = file_name;
        int n = static_cast<int>(mesh->face_groups.size());
        std::cout << "  saving segment files, " << n << " segments" << std::endl;
        for (int i = 0; i < n; i++) {
            std::string name = original;
            // The number goes before the extension: "room.wrl" becomes "room_0.wrl" for group 0,
            // and a name without ".wrl", such as "room", also becomes "room_0.wrl".
            size_t at = name.find(".wrl");
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, "_%d.wrl", i);
            if (at != std::string::npos)
                name.replace(at, 4, suffix);
            else
                name += suffix;
            file_name = name;
            std::cout << "  writing to [" << name << "]" << std::endl;
            // Marks every face as removed and then clears the mark for this group, so the file
            // holds only the group's faces. Indices outside the face list are passed over.
            for (Face& face : mesh->faces)
                face.removed = 1;
            const std::vector<int>& group = mesh->face_groups[i]->faces;
            for (int f : group)
                if (f >= 0 && f < static_cast<int>(mesh->faces.size()))
                    mesh->faces[f].removed = 0;
            write_vrml1_file(name, group, 0);
        }
    } else if (save_version == 1) {
        write_vrml1_file(file_name, all_faces, 1);
    } else {
        std::unique_ptr<std::ofstream> out = create_file(file_name);
        if (!out)
            return;
        std::ostream& o = *out;
        // Fixed notation keeps exponents such as 1e-05 out of the coordinates.
        o.setf(std::ios::fixed, std::ios::floatfield);
        o << "#VRML V2.0 utf8" << std::endl;
        o << "Group {\n  children [\n    Shape {\n";
        o << "      appearance Appearance {" << std::endl;
        o << "        material Material {" << std::endl;
        o << "          diffuseColor 0.975 0.486 0.975" << std::endl;
        o << "          specularColor 0.7 0.7 1.0\n";
        o << "        }" << std::endl;
        o << "      }" << std::endl;
        o << "      geometry IndexedFaceSet {" << std::endl;
        // In VRML 2.0, solid FALSE makes a viewer show both sides of each face, whatever its
        // vertex order.
        o << "        solid FALSE" << std::endl;
        o << "        coord ";
        // Has to come before write_faces, which reads the index map this call builds.
        write_vrml_vertices(o, "Coordinate");
        o << "        coordIndex [" << std::endl;
        write_faces(o, all_faces, 0);
        o << std::endl;
        o << "        ]\n" << "      }\n" << "    }\n" << "  ]\n" << "}\n";
    }
    // Both tables describe only the vertices of the file just written, so they are dropped once
    // saving is done.
    used_vertices_.clear();
    vertex_index_map_.clear();
}

// In VRML 1.0 the Coordinate3 node stands before the IndexedFaceSet as a sibling and supplies its
// points, instead of sitting in a coord field. The Separator keeps both together.
void VrmlMeshFile::write_vrml1_file(const std::string& name, const std::vector<int>& faces,
                                    int line_breaks)
{
    std::unique_ptr<std::ofstream> out = create_file(name);
    if (!out)
        return;
    std::ostream& o = *out;
    o.setf(std::ios::fixed, std::ios::floatfield);
    o << "#VRML V1.0 ascii" << std::endl << "Separator {" << std::endl;
    o << "  ";
    write_vrml_vertices(o, "Coordinate3");
    o << "  IndexedFaceSet {" << std::endl << "        coordIndex [" << std::endl;
    write_faces(o, faces, line_breaks);
    o << std::endl << "        ]\n" << "  }\n" << "}" << std::endl;
}

// Writes each kept face as its vertex indices followed by -1, which ends a polygon in coordIndex.
void VrmlMeshFile::write_faces(std::ostream& out, const std::vector<int>& faces, int break_every_fourth)
{
    int written = 0;
    for (int f : faces) {
        if (f < 0 || f >= static_cast<int>(mesh->faces.size()))
            continue;
        const Face& face = mesh->faces[f];
        if (face.removed)
            continue;
        // Unused vertices are not written, so mesh indices are mapped to positions in the point
        // list. If only vertices 0, 2 and 3 are used, the face 0 2 3 is written as "0 1 2 -1".
        for (int v : face.vertex_indices)
            out << vertex_index_map_[v] << " ";
        out << "-1 ";
        // The counter is raised after this test, so a line ends after the first, fifth and ninth
        // face written, and so on.
        if (break_every_fourth && written % 4 == 0)
            out << std::endl;
        written++;
    }
}

void VrmlMeshFile::write_vrml_vertices(std::ostream& out, const char* node_name)
{
    std::cout << log_name() << "::write_vrml_vertices" << std::endl;
    used_vertices_ = find_used_vertices(-1);
    int count = 0;
    vertex_index_map_ = make_vertex_index_map(used_vertices_, &count);
    out << node_name << " {\n" << "          point [" << std::endl;
    for (size_t i = 0; i < mesh->vertices.size(); i++) {
        if (used_vertices_[i]) {
            const Vector& p = mesh->vertices[i].position;
            out << p.x << " " << p.y << " " << p.z << " ";
        }
        // Breaks follow the position in the mesh, not the number of points written, so lines are
        // shorter where vertices are left out.
        if ((i + 1) % 10 == 0)
            out << std::endl;
    }
    out << std::endl << "          ]" << std::endl << "        }" << std::endl;
}
