// A libFuzzer target of the voxel file readers. The first input byte picks
// the reader (modulo the number of readers); the rest is the file, written to
// a file of this process that is removed at exit. Where the program would end
// (exit_program), fuzz_exit.cpp throws instead: a stop counts as a refusal.
#include "fuzz_reader.h"

#include "voxel/VoxelFile.h"
#include "voxel/Voxels.h"

#include <cstdlib>
#include <fstream>

namespace {

// "voxel" is the "#voxel" text format, which no extension reaches.
const char* const kExtensions[] = {"kubrel", "vt", "mira", "vtk", "nrrd", "voxel"};
constexpr size_t kNrReaders = sizeof kExtensions / sizeof kExtensions[0];

// Kept for the whole run: the exit handler that removes the files needs it
// after static objects are gone.
const std::string& base_path()
{
    static const std::string* base = [] {
        auto* b = new std::string("/tmp/kubrel-fuzz-voxel-" + std::to_string(getpid()));
        std::atexit([] {
            for (const char* extension : kExtensions)
                std::remove((base_path() + "." + extension).c_str());
        });
        return b;
    }();
    return *base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t reader = data[0] % kNrReaders;
    const std::string path = base_path() + "." + kExtensions[reader];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    Voxels grid;
    VoxelFile file(&grid, base_path());
    try {
        if (kExtensions[reader] == std::string("voxel")) {
            file.input_stream = std::make_unique<std::ifstream>(path, std::ios::binary);
            file.read_voxel();
        } else {
            file.read_file(path);
        }
    } catch (const FuzzStop&) {
    }
    return 0;
}
