// A libFuzzer target of the voxel file readers. The first input byte picks
// the reader (modulo the number of readers); the rest is the file, written to
// a file of this process that is removed after each input. Where the program
// would end (exit_program), fuzz_exit.cpp throws instead: a stop counts as a
// refusal. Grids are held to 16 million voxels: a short file may declare a
// legal grid of two billion, whose zeroed bytes take the sanitizers past the
// time limit.
#include "fuzz_reader.h"

#include "voxel/VoxelFile.h"
#include "voxel/Voxels.h"

#include <fstream>

namespace {

// "voxel" is the "#voxel" text format, which no extension reaches.
const char* const kExtensions[] = {"kubrel", "vt", "mira", "vtk", "nrrd", "voxel"};
constexpr size_t kNrReaders = sizeof kExtensions / sizeof kExtensions[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool limited = (VoxelFile::max_read_voxels = int64_t(1) << 24, true);
    (void)limited;
    if (size == 0)
        return 0;
    const size_t reader = data[0] % kNrReaders;
    const std::string base = "/tmp/kubrel-fuzz-voxel-" + std::to_string(getpid());
    const std::string path = base + "." + kExtensions[reader];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    {
        Voxels grid;
        VoxelFile file(&grid, base);
        try {
            if (kExtensions[reader] == std::string("voxel")) {
                file.input_stream = std::make_unique<std::ifstream>(path, std::ios::binary);
                file.read_voxel();
            } else {
                file.read_file(path);
            }
        } catch (const FuzzStop&) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
