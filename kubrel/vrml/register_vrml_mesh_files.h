#pragma once

// Hands the VRML readers to MeshFileIdentifier, which sits below this library
// and cannot name them itself. The driver calls it once before identifying a
// model file; "wrl" and "vrml" files have no reader until then.
void register_vrml_mesh_files();
