/*
 * Gives the settings declared extern in the header their single definition.
 */
#include "geom/formats/MeshFileSettings.h"

int segment_mode = 0;
int segment_separate_files = 0;
int split_large_segments = 0;
int material_mode = 0;
int write_part_names = 0;
int ply_texture_mode = 0;
int split_levels = 0;
int min_level = 0;
