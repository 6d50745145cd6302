#pragma once

#include "math/Vector.h"

#include <string>
#include <vector>

class GLwindow;
class Mesh;

// The driver's process-wide state. The command-line settings are written by
// parse_args and the grid-size adjustment, the model globals by
// load_model_file; voxelize_and_write reads them all. One process voxelizes
// one model.

inline constexpr int kDefaultVoxelDim = 256;
inline constexpr int kMaxVoxelDim = 1024;      // without "-e"
inline constexpr int kMinWindowDim = 116;      // smaller grids are doubled

// --- command-line settings ---
extern int voxel_dim;                     // voxels per side of the grid
extern int voxel_file_type;               // index in VoxelFile::voxel_filetypes
extern std::string voxel_file_type_name;  // as given to "-t"
extern std::string model_filespec;        // the last argument without a leading '-'
extern std::string program_dir;           // argv[0] up to its last backslash
extern int exact_method;
extern int carving_only;
extern int voting_only;
extern int dilated_carving;
extern int nr_dilations;
extern std::vector<int> ignore_top_nodes;  // VRML top-level nodes not to voxelize
extern int force_bbox;
extern Vector forced_bmin, forced_bmax;    // model coordinates
extern bool center_model;
extern bool remove_internal;
extern bool small_dim;                     // "-d" below kMinWindowDim was seen; never cleared
extern int print_versions;
extern bool use_pbuffer;
extern int nr_downsamplings;
extern int down_min;                       // set source voxels needed per downsampled voxel
extern int nr_rotx, nr_rotz;               // quarter turns
extern float rot_y_degrees;                // degrees; radians once applied
extern bool also_wireframe;
extern int step_mode;
extern bool fit_to_bbox;
extern unsigned char schematic_block_id;
extern GLwindow* the_window;               // null on the exact path

// --- the model ---
extern std::string model_base_name;        // model_filespec before its last '.'
extern std::string model_extension;        // after its last '.'; empty without one
extern Mesh* the_mesh;                     // normalised into the unit cube
extern Vector model_bmin, model_bmax;      // box before normalisation
extern Vector voxel_translate;             // model point = p * voxel_scale + voxel_translate
extern double voxel_scale;

// Version, build number and timestamp of the program and its libraries.
struct VersionEntry {
    const char* version;
    const char* build;
    const char* timestamp;
};
enum VersionIndex { kProgram, kQelLibrary, kUiLibrary, kGeomLibrary, kVrmlLibrary, kVoxelLibrary };
extern const VersionEntry version_table[6];
