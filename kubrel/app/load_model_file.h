#pragma once

// Splits model_filespec at its last '.' into model_base_name and model_extension.
void split_model_filespec();

// Loads model_filespec into the_mesh, turns it as the command line asks,
// fixes its bounding box, normalises it into the unit cube (keeping
// voxel_translate and voxel_scale) and, for VRML models, removes the faces
// of the ignored top-level nodes. Returns the reader's nonzero result, or 0
// after printing why the model cannot be used.
int load_model_file();
