#pragma once

// Runs the voxelizer on a command line; returns the process exit status.
int kubrel_main(int argc, char** argv);
