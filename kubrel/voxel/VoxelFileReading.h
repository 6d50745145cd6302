// Internal to kubrel_voxel: checks and run decoding shared by the VoxelFile readers.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

class Voxels;

namespace voxel_file_reading {

// True when depth x height x width is a grid a reader may allocate: no
// negative extent and at most VoxelFile::max_read_voxels voxels. Otherwise
// prints an error naming the file.
bool dimensions_ok(int depth, int height, int width, const std::string& filespec);

// Bytes from the read position to the end of a seekable stream, or -1.
int64_t bytes_left(std::istream& in);

// How a run of (value, count) byte pairs ended.
enum class RunsEnd { kFilled, kDataEnded, kPastGrid };

// Reads (value, count) byte pairs from the start of the grid until it is full
// or the stream ends; each run sets count voxels to store(value) through put.
// A run that would pass the end of the grid stops before it is applied.
// per_run(value, count) is called for every applied run.
template <class Put, class PerRun>
RunsEnd read_runs(std::istream& in, int64_t size, Put put, PerRun per_run)
{
    int64_t filled = 0;
    while (filled < size) {
        int value = in.get();
        int count = in.get();
        if (!in)
            return RunsEnd::kDataEnded;
        if (filled + count > size)
            return RunsEnd::kPastGrid;
        for (int i = 0; i < count; i++)
            put(filled + i, static_cast<unsigned char>(value));
        per_run(static_cast<unsigned char>(value), count);
        filled += count;
    }
    return RunsEnd::kFilled;
}

}  // namespace voxel_file_reading
