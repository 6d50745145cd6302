#pragma once

#include <cstdint>
#include <string>

// One meter for the work of a whole run: every loop over model data whose
// length a file can multiply (nodes visited, instances made, values copied
// or walked, lines printed, triangles and vertices made, grid columns the
// voxelizer tests) draws from it before it starts. The budget grows with
// the bytes of model files actually read, and for work on the grid also
// with the grid asked for, so an honest file loads whatever its size, while
// a small file that multiplies its work is refused at once. One unit is
// about a nanosecond of work.
struct WorkBudget {
    // Every run may do this much: about 3 s of the costliest work.
    static inline int64_t free_units = 300000000;
    // A byte read yields this much: far beyond what any format makes of
    // one byte written out (a triangle of binary STL is 50 bytes).
    static inline int64_t units_per_byte = 1000;
    // Work on the grid itself (the columns the exact method tests) may draw
    // more, growing with the grid: units_per_column for each grid column
    // (a column tested costs some 32 units, and the triangles of a coarse
    // closed model cover each column many times over), and
    // grid_units_per_byte_column for each byte read and grid column (a face
    // may cover the whole grid and the fan of a polygon that is not convex
    // covers it many times over, but a face takes a few bytes of its file at
    // the least). Loading does not depend on the grid and may draw neither.
    static inline int64_t units_per_column = 2048;
    static inline int64_t grid_units_per_byte_column = 4;
};

// Adds to the budget what bytes read from model files yield.
void meter_bytes_read(int64_t bytes);
// Adds to the budget of work on the grid what a grid of dim x dim x dim
// yields.
void meter_grid(int64_t dim);

// Draws units of work from the meter; false, with nothing printed, when
// they pass the budget (a reader then refuses its model in its own words).
bool draw_work(int64_t units);
// "more work (" kind ") than " the budget " units for " bytes " bytes of
// model files and a grid of " dim.
std::string work_refusal(const char* kind);
// Draws units of work of the named kind from the meter; past the budget,
// prints "Error: " work_refusal ", the run is stopped" on a line of its own
// and ends the run with status 1.
void charge_work(int64_t units, const char* kind);
// charge_work for work on the grid, whose budget adds what the grid yields;
// the message names that budget.
void charge_grid_work(int64_t units, const char* kind);

// Units left before the meter refuses.
int64_t work_left();
// Back to an empty meter (for tests that run several loads in one process).
void reset_work_meter();
