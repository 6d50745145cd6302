/*
 * Loads each libFuzzer input as a temporary file through StlMeshFile.
 */
#include "fuzz_reader.h"

#include "geom/formats/StlMeshFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return load_fuzz_input<StlMeshFile>(data, size, "stl");
}
