#pragma once

// Process-wide settings of the mesh file writers and the PLY reader. All are 0
// at start and nothing in kubrel changes them; other programs built on the
// geometry library may.

// Face groups (segments): OBJ, PLY and VRML writers write segments rather than
// the whole mesh; the PLY reader keeps the face segment ids.
extern int segment_mode;
// With segment_mode: each segment goes to a file of its own.
extern int segment_separate_files;
// With segment_mode: the OBJ writer splits a segment of more than 50000 faces.
extern int split_large_segments;
// PLY: the "material" element and the face material ids.
extern int material_mode;
// PLY: the writer also writes the face-group names to a ".part_names" file.
extern int write_part_names;
// PLY: obj_info lines as texture file names, texture transforms and ids.
extern int ply_texture_mode;
// STL: the ASCII writer writes one file per DefNameGroup record.
extern int split_levels;
// STL: faces and DefNameGroup records below this depth stay out of ASCII output.
extern int min_level;
