#pragma once

// Fetches one pending OpenGL error. Returns 0 when there was none; otherwise
// writes the tag (when not null), a blank and the error's line to standard
// error and returns 1. A second pending error needs a second call.
int check_gl_error(const char* tag);
