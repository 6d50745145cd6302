#pragma once

#include <string>
#include <vector>

class VrmlNode;

// Reads a VRML 2.0 scene file whole: the header line, then every top-level
// node until the input ends (ROUTE statements and failures give no node).
// The nodes belong to the per-load owner; the caller resets the library's
// state before and after a load. Returns the header's major version, 0 for a
// first line that is not a header (nothing read), -1 when the file is not a
// regular file that can be opened.
int read_scene_file(const std::string& name, std::vector<VrmlNode*>* top_nodes);

// Reads every top-level node of VRML text in memory (no header) through a
// token file of its own; the current token file is restored afterwards.
void read_scene_text(const char* text, std::vector<VrmlNode*>* top_nodes);
