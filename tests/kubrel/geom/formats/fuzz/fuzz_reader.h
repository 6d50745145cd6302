#pragma once
// A libFuzzer target that loads its input through one MeshFile reader.
//
// The input is written to a file of this process (readers take a file name)
// and loaded into a fresh Mesh. Where the program would end (exit_program),
// fuzz_exit.cpp throws instead, so a stop on bad input counts as a clean
// refusal, not as a crash.

#include "geom/Mesh.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

struct FuzzStop {
    int status;
};

template <typename Reader>
int load_fuzz_input(const uint8_t* data, size_t size, const char* extension)
{
    static const std::string path =
        "/tmp/kubrel-fuzz-" + std::to_string(getpid()) + "." + extension;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        Mesh mesh("fuzz");
        Reader reader(&mesh, path);
        try {
            reader.load();
        } catch (const FuzzStop&) {
        }
    }
    std::remove(path.c_str());
    return 0;
}
