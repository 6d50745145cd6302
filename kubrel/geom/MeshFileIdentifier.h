#pragma once

#include "geom/MeshRef.h"

#include <array>
#include <string>

class Mesh;
class MeshFile;

// Maps a model file name to its MeshFile by the extension, out of a table of
// 25; a VRML file's first line tells VRML 1.0 from 2.0.
//
// The VRML readers live in a library above this one, which hands its makers
// over with set_vrml_makers before any file is identified. Until then a VRML
// file ends like a file without a reader.
class MeshFileIdentifier : public MeshRef {
public:
    static constexpr int kNrExtensions = 25;
    // Indices of the rows that select a VRML reader.
    static constexpr int kWrl = 11;
    static constexpr int kVrml = 12;

    // Lower-case extensions; the index of a row is what identify returns.
    static const std::array<std::string, kNrExtensions> mesh_file_extensions;

    // Makes the MeshFile of one format for (mesh, file name); the caller owns it.
    using MeshFileMaker = MeshFile* (*)(Mesh* mesh, const std::string& file_name);
    // Installs the makers of the VRML 1.0 and 2.0 readers (null = none).
    static void set_vrml_makers(MeshFileMaker vrml1, MeshFileMaker vrml2);

    // Index in mesh_file_extensions of the last name identified, -1 for none.
    int extension_index = -1;

    explicit MeshFileIdentifier(Mesh* mesh) : MeshRef(mesh) {}

    // Index of the extension in the table (ASCII letters taken in lower
    // case), -1 when none matches; also stored in extension_index.
    int identify(std::string extension);
    // A new MeshFile for the name (the caller owns it), or null after a
    // message when the name has no reader. The file is opened only for the
    // first line of a VRML file, and not at all with force_vrml2.
    MeshFile* create_mesh_file(const std::string& file_name, bool force_vrml2);

private:
    MeshFile* create_vrml_mesh_file(const std::string& file_name, bool force_vrml2);
};
