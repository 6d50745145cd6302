#pragma once

// The whole run: builds the grid, voxelizes the_mesh by the chosen method,
// post-processes, writes the voxel file and ends the process: status 0
// after "done", 1 when something could not be allocated or the file could
// not be written. On the graphics-card paths it is the GLUT idle callback
// and needs the_window.
[[noreturn]] void voxelize_and_write();
