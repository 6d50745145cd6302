/*
 * Gives the driver's shared globals their storage and start values, so the process begins with no
 * mesh and no window. Code elsewhere changes them in place, and some do not keep what they were
 * given: loading the model counts the quarter turns down to zero.
 */
#include "app/driver_settings.h"

int voxel_dim = kDefaultVoxelDim;
int voxel_file_type = 0;
std::string voxel_file_type_name;
std::string model_filespec;
std::string program_dir;
int exact_method = 0;
int carving_only = 0;
int voting_only = 0;
int dilated_carving = 0;
int nr_dilations = 0;
std::vector<int> ignore_top_nodes;
int force_bbox = 0;
Vector forced_bmin(0, 0, 0), forced_bmax(0, 0, 0);
bool center_model = false;
bool remove_internal = false;
bool small_dim = false;
int print_versions = 0;
bool use_pbuffer = false;
int nr_downsamplings = 0;
// Stands only for grids that were not enlarged: adjust_small_dim sets it to 1 after its doublings.
int down_min = 4;
int nr_rotx = 0, nr_rotz = 0;
float rot_y_degrees = 0;
bool also_wireframe = false;
int step_mode = 0;
bool fit_to_bbox = false;
unsigned char schematic_block_id = 1;
GLwindow* the_window = nullptr;

std::string model_base_name;
std::string model_extension;
Mesh* the_mesh = nullptr;
Vector model_bmin(0, 0, 0), model_bmax(0, 0, 0);
Vector voxel_translate(0, 0, 0);
double voxel_scale = 1;

// Rows must stay in VersionIndex order; kGeomLibrary is 3 and so picks build 917.
const VersionEntry version_table[6] = {
    {"1.17", "586", "2012/11/11 18:48:05"},  // program
    {"1.0", "666", "2012/10/28 15:36:16"},   // Qel library
    {"0.5", "420", "2012/05/13 19:19:22"},   // UI library
    {"1.0", "917", "2012/10/28 15:36:57"},   // GEOM library
    {"1.0", "566", "2012/10/28 15:36:17"},   // VRML library
    {"0.8", "838", "2012/11/11 18:46:09"},   // VOXEL library
};
